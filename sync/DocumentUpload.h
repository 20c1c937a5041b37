#pragma once

#include "common/StringResources.h"
#include "common/StringUtils.h"
#include "database/AccountDatabase.h"
#include "database/Records.h"

#include <QHash>
#include <QString>
#include <QStringView>

class KbServer;
class SyncEvents;

// The status line of each uploaded document, a string of the sync program's table, filled with the
// title, its position from 1 and the count; translated before it is filled.
inline constexpr StringId kUploadDocumentStringId = 142;
inline constexpr QStringView kUploadDocumentText = u"Upload  %1 to server (%2/%3)";

// The server's record of each document it knows, by GUID.
using ServerDocumentMap = QHash<QString, DocumentBundle>;

// The documents kind's step towards the server: every local document with version -1 is posted
// with the parts that are this side's to give (DocumentParts.h: those changed here only, and those
// changed on both sides later here), then marked as sent (version 0) unless it changed again while
// it was posted, or a part changed here lost to a later change on the server, which the download
// has yet to take in its place. One whose parts the server already holds is marked sent unposted.
// Before each post the index notes what it sends (IndexBase::NoteDocumentPost), and nothing is sent
// when it cannot: a post the server took counts as sent even when the row cannot be marked so.
bool SyncDocumentsToServer(SyncEvents& events, AccountDatabase& database, KbServer& server, const QString& kindName);
// A document that fails fails alone: the others are posted, and the result is false. It fails when
// a part cannot be decided (the server's time for a part changed on both sides cannot be read),
// its data file cannot be read, holds other data than its row says, or is too large for its
// getData reply to come back within the data reply limit, when its post cannot be noted, when the
// server refuses it, or when the server took it and the row cannot be marked sent (logged naming
// the document). A cancel
// stops the upload, also one that ends a request under way, and a server that stopped answering
// ends it with false.
bool UploadDocuments(SyncEvents& events, AccountDatabase& database, KbServer& server, const DocumentList& documents);

// The server's record of every document marked sent (version 0), asked for by GUID
// (document.downloadList, a page of GUIDs at a time): a row whose parts are the server's takes its
// version (IndexBase::TakeServerVersion). One whose parts differ is left as it is, never replaced
// by the server's: the server may list the state the post replaced (a replica behind, a write it
// lost), and a later change there comes with the list. So a document uploaded by this run holds
// the server's version when the run ends, and so does one an earlier run uploaded whose listing at
// that version the kind's stored version has already passed. The kind's stored version is not
// touched: these objects come by GUID, not by version. An object that fails fails alone, and the
// result is false; a cancel ends it with true.
bool TakeServerVersionsOfSentDocuments(SyncEvents& events, AccountDatabase& database, KbServer& server, int countPerPage);

// One document.downloadList call for all the documents' GUIDs.
bool GetServerDocumentInfos(KbServer& server, const DocumentList& documents, ServerDocumentMap& map);
bool GetServerDocumentMap(KbServer& server, const StringArray& guids, ServerDocumentMap& map);
