#pragma once

#include <QString>
#include <QtGlobal>

class AccountDatabase;
class BackgroundFetch;
class KbServer;
class SyncEvents;

// With "Download all data" on, every document and attachment stored here has its data file, not
// only those whose data the server changed since the last sync: a row whose file is missing (it
// came while the option was off, or its file was removed) gets the server's data, asked for by its
// GUID. The lists by version would bring such an object only once the server changes it again, and
// listing the whole knowledge base from version 0 on every run would cost far more: here the rows
// are read (three columns of every document), their paths looked at on disk, and only the missing
// ones fetched, the next ones on the run's other connections while one is written. At most `limit`
// files are fetched in one run (logged; the next run goes on). Each object fails alone, logged:
// the others are fetched and the result is false. A cancel stops the fetching with true; a server
// that stopped answering ends it with false. Rows are never changed here: a file goes where its row
// names it, only while nothing is there, and its write is noted like every change of the sync's to
// the account folder, so that a run killed meanwhile leaves no file half written.
bool FetchMissingDocumentData(
    SyncEvents& events, AccountDatabase& database, KbServer& server, BackgroundFetch& fetch, qsizetype limit);
bool FetchMissingAttachmentData(
    SyncEvents& events, AccountDatabase& database, KbServer& server, BackgroundFetch& fetch, qsizetype limit);
