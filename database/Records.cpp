/*
 * Turns stored integers into GuidType kinds and gives four record kinds their name order.
 */
#include "database/Records.h"

namespace {

bool NameLess(const QString& left, const QString& right)
{
    // The comparison ignores case, so "apple" sorts before "Banana", and names differing only in
    // case count as equal.
    return QString::compare(left, right, Qt::CaseInsensitive) < 0;
}

} // namespace

GuidType GuidTypeFromInt(int value)
{
    // The range runs from TagGroup (0) to Document (4), so -1, 5 or any larger value give Unknown.
    if (value < static_cast<int>(GuidType::TagGroup) || value > static_cast<int>(GuidType::Document))
        return GuidType::Unknown;
    return static_cast<GuidType>(value);
}

bool TagGroupRecord::operator<(const TagGroupRecord& other) const
{
    return NameLess(name, other.name);
}

bool TagRecord::operator<(const TagRecord& other) const
{
    return NameLess(name, other.name);
}

bool StyleRecord::operator<(const StyleRecord& other) const
{
    return NameLess(name, other.name);
}

bool AttachmentRecord::operator<(const AttachmentRecord& other) const
{
    return NameLess(name, other.name);
}
