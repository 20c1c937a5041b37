#pragma once

#include "explorer/reader/DocumentDataFile.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <map>
#include <memory>

// The data files the reader has open, so that a page and its pictures and style sheets are served
// without reading the file again. One lock covers every lookup, load and extraction, so no two
// threads use one archive at once and none is dropped while another thread reads from it.
class DataFileCache final
{
public:
    DataFileCache() = default;
    DataFileCache(const DataFileCache&) = delete;
    DataFileCache& operator=(const DataFileCache&) = delete;

    // The bytes of the data file's index page, or of one of its entries. A data file that cannot
    // be had is logged; a missing entry is not, and leaves the file cached.
    bool ReadIndexPage(const QString& path, QByteArray& data);
    bool ReadEntry(const QString& path, const QString& entryPath, QByteArray& data);

    void Clear();

private:
    // Reads from the path's data file under the lock.
    template <typename Read> bool ReadFrom(const QString& path, QByteArray& data, Read read);
    // Called with the lock held; null when the file cannot be loaded.
    DocumentDataFile* GetDataFile(const QString& path);
    void TrimIfFull();

    // At most this many files are held; a further one empties the cache first.
    static constexpr std::size_t kCapacity = 3;

    QMutex mutex_;
    // Keyed by the path as given: file names are case-sensitive, so two paths that differ only in
    // case are two documents.
    std::map<QString, std::unique_ptr<DocumentDataFile>> files_;
};

// The explorer's one cache, made on first use.
DataFileCache& GetDataFileCache();

bool ReadDocumentIndexPage(const QString& path, QByteArray& data);
bool ReadDocumentEntry(const QString& path, const QString& entryPath, QByteArray& data);
