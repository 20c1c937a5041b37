/*
 * Keeps a view of the program's table and finds a text by linear search; among duplicate ids the
 * first entry wins.
 */
#include "common/StringResources.h"

#include <algorithm>

namespace {

std::span<const StringResource> g_table;

} // namespace

void SetStringResources(std::span<const StringResource> table)
{
    g_table = table;
}

bool LoadStringResource(StringId id, QString& text)
{
    const auto found
        = std::find_if(g_table.begin(), g_table.end(), [id](const StringResource& r) { return r.id == id; });
    if (found == g_table.end())
        return false;
    text = found->text.toString();
    return true;
}
