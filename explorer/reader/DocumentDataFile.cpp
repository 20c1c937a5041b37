#include "DocumentDataFile.h"

#include "common/AppEnvironment.h"
#include "common/MessageText.h"

#include <QFile>
#include <QFileInfo>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

void LogFailure(const QString& pattern, const QString& path)
{
    GetAppEnvironment()->WriteLog(FormatMessageText(pattern, path));
}

} // namespace

bool DocumentDataFile::Load(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        LogFailure(u"Failed to load data file: %1"_s, path);
        return false;
    }
    // Size and time come from the open file, so they describe the bytes read below even when the
    // sync program replaces the file meanwhile.
    size_ = file.size();
    modified_ = file.fileTime(QFileDevice::FileModificationTime);
    if (size_ > kMaxDocumentDataBytes) {
        GetAppEnvironment()->WriteLog(
            FormatMessageText(u"Data file is too large: %1 (%2 bytes)"_s, path, QString::number(size_)));
        return false;
    }
    QByteArray bytes = file.read(size_);
    if (bytes.size() != size_) {
        LogFailure(u"Failed to load data file: %1"_s, path);
        return false;
    }
    stream_.setData(bytes);
    if (!stream_.open(QIODevice::ReadOnly) || !Open(stream_)) {
        LogFailure(u"Failed to open data file: %1"_s, path);
        return false;
    }
    indexFileName_ = Archive().GetIndexFileName();
    if (indexFileName_.isEmpty()) {
        LogFailure(u"Failed to find index file: %1"_s, path);
        return false;
    }
    return true;
}

bool DocumentDataFile::IsCurrent(const QString& path) const
{
    const QFileInfo info(path);
    return info.exists() && info.size() == size_ && info.lastModified() == modified_;
}

bool DocumentDataFile::FindIndexPage(ZipEntryInfo& entry)
{
    return Archive().FindEntry(indexFileName_, entry);
}

bool DocumentDataFile::FindEntry(const QString& entryPath, ZipEntryInfo& entry)
{
    if (Archive().FindEntry(entryPath, entry))
        return true;
    const QString decoded = QUrl::fromPercentEncoding(entryPath.toUtf8());
    return decoded != entryPath && Archive().FindEntry(decoded, entry);
}

bool DocumentDataFile::Extract(const ZipEntryInfo& entry, QByteArray& data)
{
    return Archive().ExtractToMemory(entry.index, data);
}

ServedEntryPtr DocumentDataFile::FindServed(int index, const QString& formKey) const
{
    const auto found = served_.find({ index, formKey });
    return found == served_.end() ? nullptr : found->second;
}

void DocumentDataFile::KeepServed(int index, const QString& formKey, ServedEntryPtr served)
{
    served_[{ index, formKey }] = std::move(served);
}

void DocumentDataFile::DropUnusedServed()
{
    std::erase_if(served_, [](const auto& item) { return item.second.use_count() == 1; });
}
