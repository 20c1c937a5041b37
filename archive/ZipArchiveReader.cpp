#include "ZipArchiveReader.h"

#include "archive/ZipReading.h"

#include <algorithm>
#include <new>

using namespace Qt::StringLiterals;

namespace {

// What is inflated between two looks at a stop flag: a few milliseconds' work.
constexpr qsizetype kExtractPiece = 1024 * 1024;

bool IsSeparator(QChar c)
{
    return c == u'/' || c == u'\\';
}

bool IsIndexPageName(QString name)
{
    name = name.trimmed();
    while (!name.isEmpty() && IsSeparator(name.front()))
        name.remove(0, 1);
    while (!name.isEmpty() && IsSeparator(name.back()))
        name.chop(1);
    // Only top-level entries count.
    if (name.contains(u'/') || name.contains(u'\\'))
        return false;
    if (name.startsWith(u"index.htm"_s, Qt::CaseInsensitive) || name.startsWith(u"NuoArticle_"_s, Qt::CaseInsensitive))
        return true;
    const qsizetype dot = name.lastIndexOf(u'.');
    return name.startsWith(u"nuo_"_s, Qt::CaseInsensitive) && dot >= 0
        && QStringView(name).sliced(dot).startsWith(u".htm"_s, Qt::CaseInsensitive);
}

} // namespace

ZipArchiveReader::~ZipArchiveReader()
{
    Close();
}

bool ZipArchiveReader::OpenFile(const QString& path)
{
    Close();
    handle_ = ZipOpenFile(path);
    return handle_ != nullptr;
}

bool ZipArchiveReader::OpenMemory(const QByteArray& block, const ZipDirectoryBounds& bounds)
{
    Close();
    handle_ = ZipOpenMemory(block, bounds);
    return handle_ != nullptr;
}

bool ZipArchiveReader::OpenDescriptor(int fileDescriptor, const ZipDirectoryBounds& bounds)
{
    Close();
    handle_ = ZipOpenHandle(fileDescriptor, bounds);
    return handle_ != nullptr;
}

void ZipArchiveReader::Close()
{
    if (handle_) {
        ZipClose(handle_);
        handle_ = nullptr;
    }
}

bool ZipArchiveReader::FindEntry(const QString& entryName, ZipEntryInfo& info)
{
    return handle_ && ZipFindEntry(handle_, entryName, true, nullptr, &info) == ZipResult::Success;
}

bool ZipArchiveReader::ExtractByName(const QString& entryName, QByteArray& data)
{
    ZipEntryInfo info;
    if (FindEntry(entryName, info))
        return ExtractToMemory(info.index, data);
    data.clear();
    return false;
}

bool ZipArchiveReader::ExtractToMemory(int index, QByteArray& data, const std::atomic<bool>* stop)
{
    data.clear();
    ZipEntryInfo info;
    // Index -1 asks the entry count, which is no entry to extract.
    if (!handle_ || index < 0 || ZipGetEntry(handle_, index, info) != ZipResult::Success)
        return false;
    // The size comes from the archive, so it may be more than this process can hold.
    QByteArray buffer;
    try {
        buffer.resize(info.uncompressedSize);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Piece by piece, each continuing the last, so that a stop is seen between them.
    ZipResult result = buffer.isEmpty() ? ZipExtractToMemory(handle_, index, nullptr, 0) : ZipResult::MoreData;
    for (qsizetype done = 0; result == ZipResult::MoreData && done < buffer.size();) {
        if (stop && *stop)
            return false;
        const qsizetype piece = std::min(kExtractPiece, buffer.size() - done);
        result = ZipExtractToMemory(handle_, index, buffer.data() + done, piece);
        done += piece;
    }
    if (result != ZipResult::Success)
        return false;
    data = std::move(buffer);
    return true;
}

int ZipArchiveReader::GetEntryCount()
{
    ZipEntryInfo info;
    if (!handle_ || ZipGetEntry(handle_, -1, info) != ZipResult::Success)
        return 0;
    return info.index;
}

QString ZipArchiveReader::GetEntryName(int index)
{
    QString name;
    if (handle_)
        ZipGetEntryName(handle_, index, name);
    return name;
}

int ZipArchiveReader::FindIndexFile()
{
    // The earliest qualifying entry wins, whichever test it passes: data files from the server
    // carry several candidate pages and readers have always taken the first.
    const int count = GetEntryCount();
    for (int index = 0; index < count; ++index) {
        if (IsIndexPageName(GetEntryName(index)))
            return index;
    }
    return -1;
}

QString ZipArchiveReader::GetIndexFileName()
{
    const int index = FindIndexFile();
    return index < 0 ? QString() : GetEntryName(index);
}
