#pragma once

#include <QHash>
#include <QList>
#include <QMultiHash>
#include <QSet>
#include <QString>

#include <functional>

class IndexBase;
class LocationFolders;

// The data files of one folder on disk by the stored rows: each document's data file name (its
// name made safe for the folder) and the name of the attachments folder beside it, with the GUID
// of the document that has them. Copies are cheap (shared until changed).
struct FolderDataFiles
{
    QMultiHash<QString, QString> dataFiles;
    QMultiHash<QString, QString> attachmentsFolders;
    // Of the rows without a GUID, which only count when a document is left out (as a query that
    // leaves out an empty GUID leaves them out, and one that leaves out another keeps them).
    QSet<QString> unnamedDataFiles;
    QSet<QString> unnamedAttachmentsFolders;

    // Whether a document but exceptGuid (none when it is empty) has the name, as its data file or
    // its attachments folder.
    bool HasDataFile(const QString& name, const QString& exceptGuid = {}) const;
    bool HasAttachmentsFolder(const QString& name, const QString& exceptGuid = {}) const;
};

// The data file names of the stored documents by the folder on disk of their location. Each
// document placed is checked against every other file of its folder; reading and making safe all
// of a folder's names for each one would make a first sync into one large folder quadratic. So a
// folder's names are read when it is first asked for and then kept up to date, as LocationFolders
// keeps the locations: the connection notes the GUID of each document its own statements insert,
// delete, rename or move (temporary triggers), and only those rows are read again. Everything is
// read again once another connection has written to the file (SQLite's data_version), or once a
// transaction was rolled back here, since the notes roll back with it but what was read of them
// stays.
class DataFileNames
{
public:
    // folderOf gives the folder on disk of a location text (empty when it has none), fileNameOf
    // the data file name of a document name in a folder.
    DataFileNames(LocationFolders& locations, std::function<QString(const QString& location)> folderOf,
        std::function<QString(const QString& folder, const QString& name)> fileNameOf);

    // Sets the freshly opened connection up to note the documents it changes, and forgets what was
    // known of an earlier one. False (logged) when the connection refuses.
    bool Attach(IndexBase& database);

    // The data files of every stored document whose location leads to the folder. False (logged)
    // when the rows cannot be read.
    bool FilesIn(IndexBase& database, const QString& folder, FolderDataFiles& files);

private:
    struct Place
    {
        QString folder;
        QString fileName;
    };

    bool Refresh(IndexBase& database);
    bool Load(IndexBase& database, const QString& folder);
    void Add(const QString& folder, const QString& guid, const QString& name);
    void Forget(const QString& guid);
    void Clear();

    LocationFolders& locations_;
    std::function<QString(const QString&)> folderOf_;
    std::function<QString(const QString&, const QString&)> fileNameOf_;
    // data_version and the transactions rolled back when the names were last read whole.
    QString dataVersion_;
    int rollbacks_ = -1;
    // The folders read so far, and where in them each document's files are.
    QHash<QString, FolderDataFiles> folders_;
    QHash<QString, QList<Place>> placesOf_;
};
