/*
 * Serves entries of zip document data files from a small cache of open files, and counts the bytes
 * that served entries hold against a budget. A request goes from ReadIndexPage or ReadEntry into
 * the template Serve. That Serve gets the OpenFile from GetDataFile under the cache lock, takes
 * the file's own lock and finds the entry. The second Serve then reuses a served entry still
 * alive, or extracts, converts and records a new one. Reservation raises the shared count before
 * extraction and lowers it again on every failure. GetDataFile also remembers files that failed to
 * load, with their stamp, for FoundUnreadable.
 */
#include "DataFileCache.h"

#include "archive/ZipReading.h"
#include "common/AppEnvironment.h"
#include "common/FileUtils.h"
#include "common/MessageText.h"

#include <QMutexLocker>

using namespace Qt::StringLiterals;

namespace {

void LogFailure(const QString& pattern, const QString& path)
{
    GetAppEnvironment()->WriteLog(FormatMessageText(pattern, path));
}

bool IsStopped(const std::atomic<bool>* stop)
{
    return stop && *stop;
}

// Bytes of the budget set aside for an entry while it is extracted: given back unless handed to
// the served entry made of them.
class Reservation final
{
public:
    // Nothing is reserved yet: bytes_ starts at zero.
    Reservation(std::atomic<qint64>& held, qint64 budget)
        : held_(held)
        , budget_(budget)
    { }
    // Gives back whatever is still reserved; after HandOver that is zero.
    ~Reservation() { held_ -= bytes_; }
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;

    // Makes the reservation exactly the bytes; false, and logged, when more do not fit.
    bool Fit(const QString& entryName, qint64 bytes)
    {
        // The compare-exchange retries whenever another thread changed held_ meanwhile, with now
        // refreshed to its current value.
        qint64 now = held_;
        do {
            // Only growth is checked. With budget 100 and held 70, of which 10 are this
            // reservation's, asking 40 gives 100 and fits, but 41 gives 101 and fails. Shrinking
            // always succeeds.
            if (bytes > bytes_ && now - bytes_ + bytes > budget_) {
                GetAppEnvironment()->WriteLog(FormatMessageText(
                    u"Too much of the documents is held to serve %1 (%2 bytes)"_s, entryName, QString::number(bytes)));
                return false;
            }
        } while (!held_.compare_exchange_weak(now, now - bytes_ + bytes));
        bytes_ = bytes;
        return true;
    }
    // The served entry counts them from now on.
    void HandOver() { bytes_ = 0; }

private:
    std::atomic<qint64>& held_;
    const qint64 budget_;
    qint64 bytes_ = 0;
};

} // namespace

DataFileCache::DataFileCache(qint64 servedBudget)
    : servedBudget_(servedBudget)
{ }

template <typename Find>
ReadResult DataFileCache::Serve(const QString& path, const EntryForm& form, ServedEntryPtr& served,
    const std::atomic<bool>* stop, QString* storedAs, Find find)
{
    // Every failure leaves served null; callers dereference it only on Served.
    served.reset();
    // A request given up while it waited costs nothing more.
    if (IsStopped(stop))
        return ReadResult::Stopped;
    // GetDataFile and Load overwrite this on the paths where they fail.
    ReadResult failure = ReadResult::NotFound;
    const std::shared_ptr<OpenFile> file = GetDataFile(path, failure);
    if (!file) {
        LogFailure(u"Failed to get data file: %1"_s, path);
        return failure;
    }
    // The lock is held across the find and the extraction. The shared_ptr keeps the file alive
    // even if files_ drops it meanwhile.
    const QMutexLocker lock(&file->mutex);
    // Checked again, since waiting for another thread's extraction may be long.
    if (IsStopped(stop))
        return ReadResult::Stopped;
    ZipEntryInfo entry;
    return find(file->file, entry) ? Serve(file->file, entry, form, served, stop, storedAs) : ReadResult::NotFound;
}

ReadResult DataFileCache::Serve(DocumentDataFile& file, const ZipEntryInfo& entry, const EntryForm& form,
    ServedEntryPtr& served, const std::atomic<bool>* stop, QString* storedAs)
{
    // The same entry in the same form, still held by some request, is given out again without
    // extracting.
    served = file.FindServed(entry.index, form.key);
    if (served)
        return ReadResult::Served;
    // Data files from elsewhere may hold entries that any zip reader lists but this one cannot
    // undo; they are named, not taken for missing.
    if (!ZipCanExtract(entry)) {
        const bool encrypted = entry.encryption != ZipEncryption::None;
        const QString name = ZipStoredAsName(entry);
        GetAppEnvironment()->WriteLog(encrypted
                ? FormatMessageText(u"Data file entry is encrypted (%2): %1"_s, entry.name, name)
                : FormatMessageText(
                    u"Data file entry is compressed with %2, which the reader does not read: %1"_s, entry.name, name));
        if (storedAs)
            *storedAs = name;
        return encrypted ? ReadResult::Encrypted : ReadResult::UnknownMethod;
    }
    // The stated size is checked before any memory is set aside for the entry; the entry never
    // inflates beyond it.
    if (entry.uncompressedSize > kMaxServedEntryBytes) {
        GetAppEnvironment()->WriteLog(FormatMessageText(
            u"Data file entry is too large: %1 (%2 bytes)"_s, entry.name, QString::number(entry.uncompressedSize)));
        return ReadResult::TooLarge;
    }
    // Reserved before extraction, so concurrent extractions together cannot pass the budget.
    Reservation reserved(*held_, servedBudget_);
    if (!reserved.Fit(entry.name, entry.uncompressedSize))
        return ReadResult::TooLarge;
    QByteArray bytes;
    QString encoding;
    // A failed extraction counts as Stopped only when the stop flag is set.
    if (!file.Extract(entry, bytes, stop))
        return IsStopped(stop) ? ReadResult::Stopped : ReadResult::Unreadable;
    // A form without convert keeps the bytes as extracted, and the encoding stays empty.
    if (form.convert && !form.convert(bytes, encoding))
        return ReadResult::Unreadable;
    // Conversion may change the size; the reservation is resized to the real bytes and fails only
    // if they grow past the budget.
    if (!reserved.Fit(entry.name, bytes.size()))
        return ReadResult::TooLarge;
    // Zeroing the reservation keeps its destructor from taking these bytes off held_ when the
    // function returns.
    reserved.HandOver();
    served = std::make_shared<const ServedEntry>(std::move(bytes), std::move(encoding), held_);
    // Later requests for the same index and form key find this copy while any holder keeps it
    // alive.
    file.KeepServed(entry.index, form.key, served);
    return ReadResult::Served;
}

ReadResult DataFileCache::ReadIndexPage(const QString& path, const EntryForm& form, ServedEntryPtr& served,
    const std::atomic<bool>* stop, QString* storedAs)
{
    return Serve(path, form, served, stop, storedAs,
        [](DocumentDataFile& file, ZipEntryInfo& entry) { return file.FindIndexPage(entry); });
}

ReadResult DataFileCache::ReadEntry(const QString& path, const QString& entryPath, const EntryForm& form,
    ServedEntryPtr& served, const std::atomic<bool>* stop, QString* storedAs)
{
    return Serve(path, form, served, stop, storedAs,
        [&entryPath](DocumentDataFile& file, ZipEntryInfo& entry) { return file.FindEntry(entryPath, entry); });
}

bool DataFileCache::ReadIndexPage(const QString& path, QByteArray& data)
{
    ServedEntryPtr served;
    // An empty form: no conversion, and the default key.
    const bool read = ReadIndexPage(path, {}, served) == ReadResult::Served;
    data = read ? served->Bytes() : QByteArray();
    return read;
}

bool DataFileCache::ReadEntry(const QString& path, const QString& entryPath, QByteArray& data)
{
    ServedEntryPtr served;
    const bool read = ReadEntry(path, entryPath, {}, served) == ReadResult::Served;
    data = read ? served->Bytes() : QByteArray();
    return read;
}

bool DataFileCache::FoundUnreadable(const QString& path) const
{
    const QMutexLocker lock(&unreadableMutex_);
    const auto found = unreadable_.find(path);
    // A file changed since it was found unreadable no longer matches its stamp and is tried again.
    return found != unreadable_.end() && found->second == StampOf(path);
}

void DataFileCache::Clear()
{
    {
        // Files a thread is reading stay alive through its shared_ptr until the read ends.
        const QMutexLocker lock(&mutex_);
        files_.clear();
    }
    const QMutexLocker lock(&unreadableMutex_);
    unreadable_.clear();
}

std::shared_ptr<DataFileCache::OpenFile> DataFileCache::GetDataFile(const QString& path, ReadResult& failure)
{
    const QMutexLocker lock(&mutex_);
    // A cached file is used only while its stamp matches the file on disk now.
    if (const auto cached = files_.find(path); cached != files_.end()) {
        // The stamp is set once, at the load, before the file is held here.
        if (cached->second->file.Stamp() == StampOf(path))
            return cached->second;
        // The sync program has written a new version since: the old one must not be shown.
        files_.erase(cached);
    }
    // When full, every file is dropped, not just one: with kCapacity 3, a fourth path empties the
    // cache before loading.
    if (files_.size() >= kCapacity)
        files_.clear();
    if (path.isEmpty() || !PathExists(path)) {
        LogFailure(u"Failed to get document data: %1"_s, path);
        failure = ReadResult::NotFound;
        return nullptr;
    }
    auto file = std::make_shared<OpenFile>();
    // Loads run under mutex_, so loads of different files wait for each other.
    const bool loaded = file->file.Load(path, failure);
    {
        // Taken inside mutex_; Clear and FoundUnreadable never hold both locks, so the order
        // cannot deadlock.
        const QMutexLocker unreadableLock(&unreadableMutex_);
        if (loaded)
            unreadable_.erase(path);
        else if (failure == ReadResult::Unreadable)
            unreadable_[path] = file->file.Stamp().size < 0 ? StampOf(path) : file->file.Stamp();
    }
    if (!loaded) {
        LogFailure(u"Failed to get document data: %1"_s, path);
        return nullptr;
    }
    // The path is absent here, so the emplace always inserts.
    return files_.emplace(path, std::move(file)).first->second;
}

DataFileCache& GetDataFileCache()
{
    // Built on the first call; C++ makes that initialisation thread-safe.
    static DataFileCache cache;
    return cache;
}

bool ReadDocumentIndexPage(const QString& path, QByteArray& data)
{
    return GetDataFileCache().ReadIndexPage(path, data);
}

bool ReadDocumentEntry(const QString& path, const QString& entryPath, QByteArray& data)
{
    return GetDataFileCache().ReadEntry(path, entryPath, data);
}
