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

template <typename Read> bool DataFileCache::ReadFrom(const QString& path, QByteArray& data, Read read)
{
    const QMutexLocker lock(&mutex_);
    data.clear();
    DocumentDataFile* file = GetDataFile(path);
    if (!file) {
        LogFailure(u"Failed to get data file: %1"_s, path);
        return false;
    }
    return read(*file);
}

bool DataFileCache::ReadIndexPage(const QString& path, QByteArray& data)
{
    return ReadFrom(path, data, [&](DocumentDataFile& file) { return file.ReadIndexPage(data); });
}

bool DataFileCache::ReadEntry(const QString& path, const QString& entryPath, QByteArray& data)
{
    return ReadFrom(path, data, [&](DocumentDataFile& file) { return file.ReadEntry(entryPath, data); });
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
