#pragma once

#include "database/IndexBase.h"
#include "database/Records.h"
#include "sync/DocumentPartFlags.h"

// Which parts of a document or an attachment one side should take from the other. A part is taken
// when its MD5 text differs and the giving side's time for it is the same or later, so a part that
// changed on both sides goes to the side that changed it last.

// The parts of `self` that are newer than those of `other`: info, data and params for documents.
DocumentPartFlags CompareDocumentParts(const DocumentRecord& self, const DocumentRecord& other);
// True when the info, data and param MD5 texts are all equal, whatever the times say.
bool DocumentPartsEqual(const DocumentRecord& a, const DocumentRecord& b);
// The same for attachments, which know info and data.
DocumentPartFlags CompareAttachmentParts(const AttachmentRecord& self, const AttachmentRecord& other);
bool AttachmentPartsEqual(const AttachmentRecord& a, const AttachmentRecord& b);

// The parts of the server's object to bring in: all of them for an object not stored here, none
// when the MD5 texts agree, else the parts the server holds newer.
DocumentPartFlags CompareWithLocalDocument(IndexBase& database, const DocumentRecord& server);
DocumentPartFlags CompareWithLocalAttachment(IndexBase& database, const AttachmentRecord& server);
