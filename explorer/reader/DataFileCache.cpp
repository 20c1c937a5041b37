#include "DataFileCache.h"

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

} // namespace

DataFileCache::DataFileCache(qint64 servedBudget)
    : servedBudget_(servedBudget)
{ }

template <typename Find>
bool DataFileCache::Serve(const QString& path, const EntryForm& form, ServedEntryPtr& served, Find find)
{
    const QMutexLocker lock(&mutex_);
    served.reset();
    DocumentDataFile* file = GetDataFile(path);
    if (!file) {
        LogFailure(u"Failed to get data file: %1"_s, path);
        return false;
    }
    ZipEntryInfo entry;
    return find(*file, entry) && Serve(*file, entry, form, served);
}

bool DataFileCache::Serve(
    DocumentDataFile& file, const ZipEntryInfo& entry, const EntryForm& form, ServedEntryPtr& served)
{
    served = file.FindServed(entry.index, form.key);
    if (served)
        return true;
    // The stated size is checked before any memory is set aside for the entry.
    if (entry.uncompressedSize > kMaxServedEntryBytes) {
        GetAppEnvironment()->WriteLog(FormatMessageText(
            u"Data file entry is too large: %1 (%2 bytes)"_s, entry.name, QString::number(entry.uncompressedSize)));
        return false;
    }
    QByteArray bytes;
    QString encoding;
    if (!MakeRoom(entry.name, entry.uncompressedSize) || !file.Extract(entry, bytes)
        || (form.convert && !form.convert(bytes, encoding)) || !MakeRoom(entry.name, bytes.size()))
        return false;
    served = std::make_shared<const ServedEntry>(std::move(bytes), std::move(encoding), held_);
    file.KeepServed(entry.index, form.key, served);
    return true;
}

bool DataFileCache::MakeRoom(const QString& entryName, qint64 bytes)
{
    if (*held_ + bytes <= servedBudget_)
        return true;
    for (auto& [path, file] : files_)
        file->DropUnusedServed();
    if (*held_ + bytes <= servedBudget_)
        return true;
    GetAppEnvironment()->WriteLog(FormatMessageText(
        u"Too much of the documents is held to serve %1 (%2 bytes)"_s, entryName, QString::number(bytes)));
    return false;
}

bool DataFileCache::ReadIndexPage(const QString& path, const EntryForm& form, ServedEntryPtr& served)
{
    return Serve(
        path, form, served, [](DocumentDataFile& file, ZipEntryInfo& entry) { return file.FindIndexPage(entry); });
}

bool DataFileCache::ReadEntry(
    const QString& path, const QString& entryPath, const EntryForm& form, ServedEntryPtr& served)
{
    return Serve(path, form, served,
        [&entryPath](DocumentDataFile& file, ZipEntryInfo& entry) { return file.FindEntry(entryPath, entry); });
}

bool DataFileCache::ReadIndexPage(const QString& path, QByteArray& data)
{
    ServedEntryPtr served;
    const bool read = ReadIndexPage(path, {}, served);
    data = read ? served->Bytes() : QByteArray();
    return read;
}

bool DataFileCache::ReadEntry(const QString& path, const QString& entryPath, QByteArray& data)
{
    ServedEntryPtr served;
    const bool read = ReadEntry(path, entryPath, {}, served);
    data = read ? served->Bytes() : QByteArray();
    return read;
}

void DataFileCache::Clear()
{
    const QMutexLocker lock(&mutex_);
    files_.clear();
}

DocumentDataFile* DataFileCache::GetDataFile(const QString& path)
{
    if (const auto cached = files_.find(path); cached != files_.end()) {
        if (cached->second->IsCurrent(path))
            return cached->second.get();
        // The sync program has written a new version since: the old one must not be shown.
        files_.erase(cached);
    }
    TrimIfFull();
    if (path.isEmpty() || !PathExists(path)) {
        LogFailure(u"Failed to get document data: %1"_s, path);
        return nullptr;
    }
    auto file = std::make_unique<DocumentDataFile>();
    if (!file->Load(path)) {
        LogFailure(u"Failed to get document data: %1"_s, path);
        return nullptr;
    }
    return files_.emplace(path, std::move(file)).first->second.get();
}

void DataFileCache::TrimIfFull()
{
    if (files_.size() >= kCapacity)
        files_.clear();
}

DataFileCache& GetDataFileCache()
{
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
