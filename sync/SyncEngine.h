#pragma once

#include <QString>

class AccountDatabase;
class KbServer;
class SyncEvents;

// A full sync of the account with its knowledge-base server. Six kinds of objects come down in
// turn (deleted GUIDs, tag groups, tags, styles, documents, attachments), each from the version
// after the highest one applied last time, page by page; after a kind's objects are all applied
// its highest version is kept in META ("NuoPadSync", "<kind>_version"). Local changes of
// documents are uploaded after their download; a local change of any other kind fails that kind.
// An object that cannot be applied fails alone: the kind applies the others, keeps the version
// just below the failed one (which is tried again next time) and fails, and the kinds after it
// still run. Returns the exit code: 0, -9 when a kind failed, -10 when a cancel was seen after one
// of the first five kinds. A cancel seen inside a kind ends the kind without storing its version.
// A server that stops answering ends the run at once with -9: the kind under way keeps its version
// below the objects not applied, and the kinds after it are not asked for. So does damage a
// statement meets in the index (IndexBase::Fault), after the kind it was met in. A kind whose kept
// version cannot be read fails without asking the server.
int SyncAll(SyncEvents& events, KbServer& server, AccountDatabase& database, bool downloadAll);

// The integer of the key in the section of the ini file; the default when the file cannot be read
// or holds no such number.
int ReadIniInt(const QString& section, const QString& key, int defaultValue, const QString& iniPath);

// The page size of the server's lists from the ini file: "CountPerPage" of section "Common", 200
// when it is missing or below 1, so that every page can fall short and the paging ends.
int ReadCountPerPage(const QString& iniPath);

// ReadCountPerPage of "NuoPadSync.ini" (the home's copy first), read on the first call and kept.
int GetCountPerPage();
