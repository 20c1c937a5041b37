#pragma once

#include "common/MemoryStream.h"
#include "common/StringUtils.h"
#include "database/AccountDatabase.h"
#include "database/Records.h"
#include "sync/FileMoves.h"
#include "sync/WholeFileWrite.h"

#include <QString>

// The files of documents and attachments in the account folder: a document's zip data file, and
// its attachments folder "<data file title>_Attachments/" beside it. Every path is made by the
// account database's path rules; an empty path means the object has no place here, and nothing is
// written, created, moved or emptied for it.

// Writes the stream to the document's data file (FileMoves::Save), creating its folder; false for
// a null stream or a document without a data file path.
bool SaveDocumentStream(
    AccountDatabase& database, const DocumentRecord& document, const MemoryStreamPtr& stream, FileMoves& moves);
// The same to the attachment's file.
bool SaveAttachmentStream(
    AccountDatabase& database, const AttachmentRecord& attachment, const MemoryStreamPtr& stream, FileMoves& moves);

// "<data file folder><data file title>_Attachments/"; empty when the document has no data file path.
QString GetAttachmentsFolder(AccountDatabase& database, const DocumentRecord& document);
// The attachments folder of the attachment's document (created here) followed by the attachment's
// name made safe. Empty, creating nothing, when the document is not stored, has no path, or the
// name cannot be made a file name.
QString GetAttachmentFilePath(AccountDatabase& database, const AttachmentRecord& attachment);
// The same, creating nothing: the attachment's file as its row names it.
QString AttachmentFileOf(AccountDatabase& database, const AttachmentRecord& attachment);

// Deletes the data file; false when there is none or it cannot be deleted.
bool DeleteDocumentFile(AccountDatabase& database, const DocumentRecord& document);
bool DeleteAttachmentFile(AccountDatabase& database, const AttachmentRecord& attachment);

// The paths of the document's own attachment files (from its attachment rows) in its attachments
// folder; nothing is created. False when the rows cannot be read.
bool GetDocumentAttachmentFiles(AccountDatabase& database, const DocumentRecord& document, StringArray& paths);
// Notes the data file and the document's own attachment files to be deleted once the changes are
// kept (with the rows that name them), and its attachments folder to be removed when nothing else
// is left in it: the folder may also be a location's, holding other documents' files. Called
// before the attachment rows go. False when the rows cannot be read or the note not written.
bool DeleteDocumentFilesWhenKept(AccountDatabase& database, const DocumentRecord& document, FileMoves& moves);

// Moves the data file and the document's own attachment files (those its attachment rows name) of
// a document whose location's folder changed. The data file keeps its name unless another
// document's file or folder or anything else has that name, or that of its attachments folder, in
// the new folder (AccountDatabase::MakeUniqueDocumentName); newRecord gets the name it has there,
// also when there is no file to move. Nothing is ever replaced. False (logged) when a file cannot
// be moved; the moves made so far are in moves, to be taken back.
bool MoveDocumentFiles(
    AccountDatabase& database, const DocumentRecord& oldRecord, DocumentRecord& newRecord, FileMoves& moves);

// Gives the record of an attachment about to be stored the name of its file, one that no other
// row's file has and no file left behind holds (AccountDatabase::MakeUniqueAttachmentName); a
// stored attachment of the same document keeps the name its row has while it can. The record keeps
// the server's name unless it had to be numbered, or can be no file name ("", ".", ".."): then
// it takes one made of its GUID. The stored attachment's file follows: renamed
// when the name changed, into the other document's attachments folder when the server moved it
// there (into moves). False (logged) when the other rows cannot be read, the file cannot be moved,
// or a stored attachment moved to a document that is not stored here.
bool PlaceAttachmentFile(
    AccountDatabase& database, const AttachmentRecord* stored, AttachmentRecord& record, FileMoves& moves);

// Gives the record of a document about to be stored its location and the name of its data file.
// A location the record lacks is the stored row's, or "/" for a new document. A stored document
// keeps the name its row has, and when its location's folder changed its files move there
// (MoveDocumentFiles, into moves). A new one takes its own name, or one made of its title when it
// has none, made unique (never a file that is already there). The name is not part of the info
// MD5, so the server sees no change. False (logged with the title and why) when the new place
// cannot be had: its location leads to no folder here (a "." or ".." name, too deep), something
// that is not a folder stands where its folder would be, or a file cannot be moved. The row and
// files then stay as they were.
bool PlaceDocumentFiles(
    AccountDatabase& database, const DocumentRecord* stored, DocumentRecord& record, FileMoves& moves);
