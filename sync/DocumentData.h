#pragma once

#include "database/AccountDatabase.h"
#include "database/Records.h"
#include "sync/DocumentFiles.h"
#include "sync/DocumentPartFlags.h"
#include "sync/DocumentParts.h"

class KbServer;
class SyncEvents;
template <typename Bundle> class DataPrefetch;

// Applying the server's documents and attachments during a sync: which parts to fetch, fetching
// them, and writing rows, tag links, params and files.

// Brings the parts of one server object that are the server's to give (DocumentParts.h) into the
// database and the account folder. With downloadAll off the data part is not fetched, and an
// outdated local data file is deleted instead. False when a part cannot be decided (the server's
// time for a part changed on both sides cannot be read), or a fetch (a reply for another object,
// data that is not strict Base64 or no zip archive included), a database write or a file write
// fails; nothing of the object is stored then. The parts come from the prefetch when it fetched
// exactly those; may be null.
bool UpdateLocalDocument(const DocumentBundle& bundle, SyncEvents& events, AccountDatabase& database, KbServer& server,
    bool downloadAll, DataPrefetch<DocumentBundle>* prefetch = nullptr);
bool UpdateLocalAttachment(const AttachmentBundle& bundle, SyncEvents& events, AccountDatabase& database,
    KbServer& server, bool downloadAll, DataPrefetch<AttachmentBundle>* prefetch = nullptr);

// The parts of the server's object that UpdateLocalDocument and UpdateLocalAttachment fetch.
DocumentPartFlags PartsToFetch(IndexBase& database, const DocumentBundle& bundle, bool downloadAll);
DocumentPartFlags PartsToFetch(IndexBase& database, const AttachmentBundle& bundle, bool downloadAll);

// Asks the server for the parts and replaces the bundle with what it sent; no parts, no call.
bool DownloadDocumentParts(KbServer& server, DocumentBundle& bundle, DocumentPartFlags parts);
// Only the data part is ever asked for: the list already carries an attachment's info.
bool DownloadAttachmentParts(KbServer& server, AttachmentBundle& bundle, DocumentPartFlags parts);

// Store the parts of the bundle that `parts` names, and drop those `dropped` names (the data part
// when not all data is wanted: the older file is deleted). Only the parts that are still the
// server's to give, against the row as it is when they are stored, are taken: a local change made
// meanwhile stays. The row takes the stamps of every part taken or dropped and the server's
// version, the other columns staying as stored unless the info part is taken. A document changed
// here (version -1) keeps that version, so the local change is still uploaded, and notes the
// server's parts as seen (IndexBase::SetServerPartsSeen). The files are placed first
// (PlaceDocumentFiles, PlaceAttachmentFile): when the server's change cannot be carried out on
// disk, nothing of the object is stored and the files moved for it go back, so its row and files
// stay as they were and the change is tried again next time.
bool SaveDownloadedDocument(
    AccountDatabase& database, const DocumentBundle& bundle, DocumentPartFlags parts, DocumentPartFlags dropped);
bool SaveDownloadedAttachment(
    AccountDatabase& database, const AttachmentBundle& bundle, DocumentPartFlags parts, DocumentPartFlags dropped);

// Whether the server's current data may become the file of a row: always for one that is no local
// change (the server's is its data, and a later state of the server's brings the row up to it at the
// next sync); for a local change (version -1), which may hold an edit not uploaded yet, only the data
// its row names, never anything that would go up under the edit's MD5. Logged when not.
bool MayWriteServerData(const QString& guid, qint64 version, const QString& dataMD5, const QByteArray& data);
