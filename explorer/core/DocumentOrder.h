#pragma once

#include "database/Records.h"

// The document list's order: by creation time, newest first.

// Column 0 compares the creation times: 1 when a is later, -1 when earlier, 0 when equal; any
// other column gives 0.
int CompareDocumentDates(const DocumentRecord& a, const DocumentRecord& b, int column);

// Newest first; documents created in the same second keep their order.
void SortNewestFirst(DocumentList& documents);
