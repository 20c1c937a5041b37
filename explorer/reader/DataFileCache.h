#pragma once

#include "explorer/reader/DocumentDataFile.h"
#include "explorer/reader/ServedEntry.h"

#include <QByteArray>
#include <QMutex>
#include <QString>

#include <atomic>
#include <map>
#include <memory>

// The data files the reader has open, so that a page and its pictures and style sheets are served
// without reading the file again, and the entries it serves from them, so that a page asking for
// one entry many times (under spellings the web view takes for different addresses) gets one copy.
// One lock covers every lookup, load and extraction, so no two threads use one archive at once and
// none is dropped while another thread reads from it. Any thread may read.
class DataFileCache final
{
public:
    explicit DataFileCache(qint64 servedBudget = kServedBytesBudget);
    DataFileCache(const DataFileCache&) = delete;
    DataFileCache& operator=(const DataFileCache&) = delete;

    // The data file's index page, or one of its entries, in the form asked for. A data file that
    // cannot be had is logged, and so is an entry beyond kMaxServedEntryBytes or beyond what the
    // budget still leaves; a missing entry is not, and leaves the file cached.
    bool ReadIndexPage(const QString& path, const EntryForm& form, ServedEntryPtr& served);
    bool ReadEntry(const QString& path, const QString& entryPath, const EntryForm& form, ServedEntryPtr& served);
    // The same, as the entry's own bytes.
    bool ReadIndexPage(const QString& path, QByteArray& data);
    bool ReadEntry(const QString& path, const QString& entryPath, QByteArray& data);

    void Clear();

    // The bytes of the entries served from this cache that are held now, by the cache or by
    // requests: at most the budget.
    qint64 HeldBytes() const { return *held_; }

private:
    // Finds the entry in the path's data file and serves it, under the lock.
    template <typename Find> bool Serve(const QString& path, const EntryForm& form, ServedEntryPtr& served, Find find);
    bool Serve(DocumentDataFile& file, const ZipEntryInfo& entry, const EntryForm& form, ServedEntryPtr& served);
    // Lets go of what no request holds until the bytes fit in the budget; logged when they do not.
    bool MakeRoom(const QString& entryName, qint64 bytes);
    // Called with the lock held; null when the file cannot be loaded.
    DocumentDataFile* GetDataFile(const QString& path);
    void TrimIfFull();

    // At most this many files are held; a further one empties the cache first.
    static constexpr std::size_t kCapacity = 3;

    const qint64 servedBudget_;
    // Shared with every served entry, which may outlive the cache in a request's hands.
    const std::shared_ptr<std::atomic<qint64>> held_ = std::make_shared<std::atomic<qint64>>(0);
    QMutex mutex_;
    // Keyed by the path as given: file names are case-sensitive, so two paths that differ only in
    // case are two documents.
    std::map<QString, std::unique_ptr<DocumentDataFile>> files_;
};

// The explorer's one cache, made on first use.
DataFileCache& GetDataFileCache();

bool ReadDocumentIndexPage(const QString& path, QByteArray& data);
bool ReadDocumentEntry(const QString& path, const QString& entryPath, QByteArray& data);
