#pragma once

#include <QString>

class AccountDatabase;
class KbServer;
class SyncEvents;

// One object whose data file the explorer needs now: its type ("document" or "attachment", in any
// letter case) and its GUID.
struct ObjectDownloadRequest
{
    QString type;
    QString guid;
};

// Fetches the current data of a document or attachment the local database knows and writes its
// file over any older one, but never over an edit made here: the file of a row changed here
// (version -1) is written only with the data that row names. The database itself is not changed.
// Returns the exit code: 0 when the file was written, or at once, without a server call, for any
// other type; -9 when the object is not stored here, the server sent no data, the data is not a
// changed row's own or the file could not be written.
int DownloadOneObject(
    SyncEvents& events, KbServer& server, AccountDatabase& database, const ObjectDownloadRequest& request);
