#pragma once

#include "common/MemoryStream.h"
#include "common/StringUtils.h"
#include "database/AccountDatabase.h"
#include "database/Records.h"

#include <QIODevice>
#include <QString>

// The files of documents and attachments in the account folder: a document's zip data file, and
// its attachments folder "<data file title>_Attachments/" beside it. Every path is made by the
// account database's path rules; an empty path means the object has no place here, and nothing is
// written, created, moved or emptied for it.

// Writes the whole stream to the path with kTempFileSuffix beside the target and renames it over the target, so the
// target holds the old or the new bytes, never a part. False (the old file untouched, no temporary
// file left) when the path is empty or a read, write or close fails.
bool SaveStreamToFile(QIODevice& stream, const QString& path);

// SaveStreamToFile to the document's data file, creating its folder; false for a null stream.
bool SaveDocumentStream(AccountDatabase& database, const DocumentRecord& document, const MemoryStreamPtr& stream);
// The same to the attachment's file.
bool SaveAttachmentStream(AccountDatabase& database, const AttachmentRecord& attachment, const MemoryStreamPtr& stream);

// "<data file folder><data file title>_Attachments/"; empty when the document has no data file path.
QString GetAttachmentsFolder(AccountDatabase& database, const DocumentRecord& document);
// The attachments folder of the attachment's document (created here) followed by the attachment's
// name made safe. Empty, creating nothing, when the document is not stored, has no path, or the
// name cannot be made a file name.
QString GetAttachmentFilePath(AccountDatabase& database, const AttachmentRecord& attachment);

// Deletes the data file; false when there is none or it cannot be deleted.
bool DeleteDocumentFile(AccountDatabase& database, const DocumentRecord& document);
bool DeleteAttachmentFile(AccountDatabase& database, const AttachmentRecord& attachment);

// The paths of the document's own attachment files (from its attachment rows) in its attachments
// folder; nothing is created. False when the rows cannot be read.
bool GetDocumentAttachmentFiles(AccountDatabase& database, const DocumentRecord& document, StringArray& paths);
// Deletes the files, then the attachments folder when nothing else is left in it: the folder may
// also be a location's, holding other documents' files.
void DeleteDocumentAttachmentFiles(const QString& attachmentsFolder, const StringArray& paths);

// Moves the data file and the document's own attachment files of a document whose location changed.
// The file keeps its name unless another document's file or anything else has that path in the new
// folder (AccountDatabase::MakeUniqueDocumentName); newRecord gets the name it has there. The old
// attachments folder goes when nothing else is left in it. Nothing is ever replaced. True when
// there is no data file.
bool MoveDocumentFiles(AccountDatabase& database, const DocumentRecord& oldRecord, DocumentRecord& newRecord);

// Gives the record of an attachment about to be stored the name of its file, one that no other
// row's file has (AccountDatabase::MakeUniqueAttachmentName); a stored attachment of the same
// document keeps the name its row has while it can. The record keeps the server's name unless it
// had to be numbered. False when the other rows cannot be read.
bool PlaceAttachmentFile(AccountDatabase& database, const AttachmentRecord* stored, AttachmentRecord& record);

// Gives the record of a document about to be stored the name of its data file, one that no other
// document's file has. A new document (no stored row) takes its own name made unique; a stored one
// keeps the name its row has, and when its location's folder changed its files move there
// (MoveDocumentFiles). The name is not part of the info MD5, so the server sees no change. False
// when the other documents cannot be read.
bool PlaceDocumentFiles(AccountDatabase& database, const DocumentRecord* stored, DocumentRecord& record);
