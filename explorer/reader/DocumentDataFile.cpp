/*
 * Wraps one zip data file. Load opens it unbuffered, records its size and modification time as a
 * stamp, opens the archive within directory bounds and finds the index file's name. The lookups
 * and extraction then go through that archive. FindServed and KeepServed keep weak pointers to
 * entries already served, keyed by entry index and form key.
 */
#include "DocumentDataFile.h"

#include "archive/ZipReading.h"
#include "common/AppEnvironment.h"
#include "common/MessageText.h"

#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

void LogFailure(const QString& pattern, const QString& path)
{
    GetAppEnvironment()->WriteLog(FormatMessageText(pattern, path));
}

} // namespace

FileStamp StampOf(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? FileStamp { info.size(), info.lastModified() } : FileStamp {};
}

bool DocumentDataFile::Load(const QString& path, ReadResult& failure)
{
    // Every early false return not set otherwise reports Unreadable; only success sets Served.
    failure = ReadResult::Unreadable;
    // Unbuffered, the archive reads through the file's descriptor, in place.
    file_.setFileName(path);
    if (!file_.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        LogFailure(u"Failed to load data file: %1"_s, path);
        return false;
    }
    // Size and time come from the open file, so they describe the bytes read from it even when
    // the sync program replaces the file meanwhile.
    stamp_ = { file_.size(), file_.fileTime(QFileDevice::FileModificationTime) };
    // Rejected before the archive reads anything of it.
    if (stamp_.size > kMaxDocumentDataBytes) {
        GetAppEnvironment()->WriteLog(
            FormatMessageText(u"Data file is too large: %1 (%2 bytes)"_s, path, QString::number(stamp_.size)));
        failure = ReadResult::TooLarge;
        return false;
    }
    if (!Open(file_, kDocumentDirectoryBounds)) {
        // Only a directory too large counts as TooLarge; other open failures stay Unreadable.
        if (ZipLastReaderResult() == ZipResult::DirectoryTooLarge) {
            LogFailure(u"Data file's directory is too large: %1"_s, path);
            failure = ReadResult::TooLarge;
        } else {
            LogFailure(u"Failed to open data file: %1"_s, path);
        }
        return false;
    }
    indexFileName_ = Archive().GetIndexFileName();
    if (indexFileName_.isEmpty()) {
        LogFailure(u"Failed to find index file: %1"_s, path);
        return false;
    }
    failure = ReadResult::Served;
    return true;
}

bool DocumentDataFile::FindIndexPage(ZipEntryInfo& entry)
{
    return Archive().FindEntry(indexFileName_, entry);
}

bool DocumentDataFile::FindEntry(const QString& entryPath, ZipEntryInfo& entry)
{
    if (Archive().FindEntry(entryPath, entry))
        return true;
    // A second try with the percent-decoded path, for instance a%20b.png as "a b.png". It is
    // skipped when decoding changes nothing.
    const QString decoded = QUrl::fromPercentEncoding(entryPath.toUtf8());
    return decoded != entryPath && Archive().FindEntry(decoded, entry);
}

bool DocumentDataFile::Extract(const ZipEntryInfo& entry, QByteArray& data, const std::atomic<bool>* stop)
{
    return Archive().ExtractToMemory(entry.index, data, stop);
}

ServedEntryPtr DocumentDataFile::FindServed(int index, const QString& formKey) const
{
    const auto found = served_.find({ index, formKey });
    // An expired pointer gives null, so the caller extracts again.
    return found == served_.end() ? nullptr : found->second.lock();
}

void DocumentDataFile::KeepServed(int index, const QString& formKey, const ServedEntryPtr& served)
{
    // Dead entries are pruned on each insert, so the map does not grow with them.
    std::erase_if(served_, [](const auto& item) { return item.second.expired(); });
    served_[{ index, formKey }] = served;
}
