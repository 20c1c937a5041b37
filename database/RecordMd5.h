#pragma once

#include "database/Records.h"

#include <QString>

// The MD5 texts (common/Md5.h, CalcStringMD5) that tell whether a part of an object changed. Each
// is taken over its parts joined without separators, in a fixed order that the server and the
// stored rows depend on; an empty join gives the empty text.

// Title, author, seo, keywords, type, owner, file type, URL, location, icon index, protect flag,
// attachment count (decimal), style GUID, then the document's tag text (its tag GUIDs in
// code-unit order joined with ';').
QString DocumentInfoMD5(const DocumentRecord& document, const QString& tagGuidsText);
// The name and value of each parameter in the order given.
QString DocumentParamMD5(const DocumentParamList& params);
// Document GUID, name, URL, description.
QString AttachmentInfoMD5(const AttachmentRecord& attachment);
