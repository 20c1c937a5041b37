#pragma once

#include "database/Records.h"
#include "database/SqlStatement.h"

#include <vector>

// A record's values in its table's column order (database/IndexTables.h), the key first: the
// slots of an insert as they stand, and of an update once the key is moved last. Writing each list
// once keeps the inserts and the updates from pairing a field with different columns.
std::vector<SqlValue> TagGroupValues(const TagGroupRecord& record);
std::vector<SqlValue> TagValues(const TagRecord& record);
// Bold is stored as 1 or 0.
std::vector<SqlValue> StyleValues(const StyleRecord& record);
// The table keeps the location third, right after the title.
std::vector<SqlValue> DocumentValues(const DocumentRecord& record);
std::vector<SqlValue> AttachmentValues(const AttachmentRecord& record);
