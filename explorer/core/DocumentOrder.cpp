/*
 * Orders documents by creation time through one comparator, which the sort also uses.
 */
#include "explorer/core/DocumentOrder.h"

#include <algorithm>

int CompareDocumentDates(const DocumentRecord& a, const DocumentRecord& b, int column)
{
    if (column != 0 || a.created == b.created)
        return 0;
    return a.created > b.created ? 1 : -1;
}

void SortNewestFirst(DocumentList& documents)
{
    // The test is "a strictly later", so equal times keep their input order.
    std::stable_sort(documents.begin(), documents.end(),
        [](const DocumentRecord& a, const DocumentRecord& b) { return CompareDocumentDates(a, b, 0) > 0; });
}
