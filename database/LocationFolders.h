#pragma once

#include "common/StringUtils.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <functional>

class IndexBase;

// The location texts of the stored documents by the folder on disk that each leads to. Many texts
// lead to one folder ("/A/", "\A\" and "A"; folder names that differ only past the cut to the file
// system's length, or in a reserved name made safe, such as "index.db" and "index_db"), and a data
// file's name must be unique among the files of its folder, whichever text led there.
//
// Reading every location for every document placed would make a first sync quadratic, so the
// texts are read once and then kept up to date: the connection notes each location its own
// statements store (temporary triggers, which live and fire on this connection alone), and every
// text is read again only when another connection has written to the file since (SQLite's
// data_version), which during a sync is rare.
class LocationFolders
{
public:
    // folderOf gives the folder on disk of a location text, or the empty text when it has none.
    explicit LocationFolders(std::function<QString(const QString&)> folderOf);

    // Sets the freshly opened connection up to note the locations it stores, and forgets what was
    // known of an earlier one. False (logged) when the connection refuses.
    bool Attach(IndexBase& database);

    // The location texts of the stored documents (and perhaps of a few that are gone) that lead to
    // the folder. False (logged) when they cannot be read.
    bool LocationsIn(IndexBase& database, const QString& folder, StringArray& locations);
    // The name of every folder right below the folder (with its trailing '/') that a stored
    // location leads to or through, whether it is on disk yet or not. False (logged) when the
    // locations cannot be read.
    bool SubfolderNames(IndexBase& database, const QString& folder, QSet<QString>& names);

private:
    bool Refresh(IndexBase& database);
    void Add(const QString& location);

    std::function<QString(const QString&)> folderOf_;
    // data_version when every text was last read; empty until then.
    QString dataVersion_;
    QSet<QString> known_;
    QHash<QString, StringArray> byFolder_;
    // The names right below each folder above (or at) one of byFolder_'s.
    QHash<QString, QSet<QString>> subfolders_;
};
