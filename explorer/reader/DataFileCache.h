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
// without opening the file again, and the entries requests hold, so that a page asking for one
// entry many times (under spellings the web view takes for different addresses) gets one copy.
// Each file has a lock of its own, under which one thread at a time finds and extracts its entries:
// a document whose entries take long to extract holds up no other. Any thread may read.
class DataFileCache final
{
public:
    explicit DataFileCache(qint64 servedBudget = kServedBytesBudget);
    DataFileCache(const DataFileCache&) = delete;
    DataFileCache& operator=(const DataFileCache&) = delete;

    // The data file's index page, or one of its entries, in the form asked for. A data file that
    // cannot be had is logged, and so is an entry beyond kMaxServedEntryBytes or beyond what the
    // budget still leaves, and one the reader cannot undo (Encrypted, UnknownMethod: storedAs is
    // then given the encryption's or the method's name); a missing entry is not, and leaves the
    // file cached. Once the stop flag is set, the request ends as soon as it can: an entry is not
    // extracted further.
    ReadResult ReadIndexPage(const QString& path, const EntryForm& form, ServedEntryPtr& served,
        const std::atomic<bool>* stop = nullptr, QString* storedAs = nullptr);
    ReadResult ReadEntry(const QString& path, const QString& entryPath, const EntryForm& form, ServedEntryPtr& served,
        const std::atomic<bool>* stop = nullptr, QString* storedAs = nullptr);
    // The same, as the entry's own bytes.
    bool ReadIndexPage(const QString& path, QByteArray& data);
    bool ReadEntry(const QString& path, const QString& entryPath, QByteArray& data);

    // True when the file at the path could not be read as a document the last time it was loaded,
    // and is still as it was then.
    bool FoundUnreadable(const QString& path) const;

    void Clear();

    // The bytes of the entries served from this cache that requests hold now, and of those being
    // extracted: at most the budget.
    qint64 HeldBytes() const { return *held_; }

private:
    // A data file and the lock under which it is read.
    struct OpenFile
    {
        QMutex mutex;
        DocumentDataFile file;
    };

    // Finds the entry in the path's data file and serves it, under the file's lock.
    template <typename Find>
    ReadResult Serve(const QString& path, const EntryForm& form, ServedEntryPtr& served, const std::atomic<bool>* stop,
        QString* storedAs, Find find);
    ReadResult Serve(DocumentDataFile& file, const ZipEntryInfo& entry, const EntryForm& form, ServedEntryPtr& served,
        const std::atomic<bool>* stop, QString* storedAs);
    // Null when the file cannot be had, and why.
    std::shared_ptr<OpenFile> GetDataFile(const QString& path, ReadResult& failure);

    // At most this many files are held; a further one empties the cache first.
    static constexpr std::size_t kCapacity = 3;

    const qint64 servedBudget_;
    // Shared with every served entry, which may outlive the cache in a request's hands.
    const std::shared_ptr<std::atomic<qint64>> held_ = std::make_shared<std::atomic<qint64>>(0);
    // Covers the files held and their loads; a file dropped while a thread reads it stays until
    // the read is done.
    QMutex mutex_;
    // Keyed by the path as given: file names are case-sensitive, so two paths that differ only in
    // case are two documents.
    std::map<QString, std::shared_ptr<OpenFile>> files_;
    // The files found unreadable, as they were then. A lock of its own, so that the window's
    // thread asking never waits for a load.
    mutable QMutex unreadableMutex_;
    std::map<QString, FileStamp> unreadable_;
};

// The explorer's one cache, made on first use.
DataFileCache& GetDataFileCache();

bool ReadDocumentIndexPage(const QString& path, QByteArray& data);
bool ReadDocumentEntry(const QString& path, const QString& entryPath, QByteArray& data);
