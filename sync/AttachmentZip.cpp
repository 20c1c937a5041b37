/*
 * Checks and unpacks zip archives held in memory. HoldsZipArchive only tests that the directory
 * can be listed. ExtractFirstZipItem opens the archive under kDocumentDirectoryBounds, extracts
 * entry 0 into a fresh memory stream through UnzipItemToStream, and moves those bytes into the
 * caller's stream only on success. UnzipItemToStream refuses entries it cannot inflate and sizes
 * that are negative or above kMaxAttachmentBytes. It then pulls the entry in chunks of at most 64
 * KiB.
 */
#include "sync/AttachmentZip.h"

#include "archive/ZipReading.h"
#include "common/AppEnvironment.h"
#include "common/MessageText.h"
#include "common/StreamUtils.h"

#include <QByteArray>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kExtractChunk = 64 * 1024;

// Lets the unique_ptr close the archive on every return path.
struct ZipCloser
{
    void operator()(ZipHandle* handle) const { ZipClose(handle); }
};

} // namespace

bool UnzipItemToStream(ZipHandle* handle, int index, QIODevice& stream)
{
    ZipEntryInfo info;
    if (!ZipIsReader(handle) || index < 0 || ZipGetEntry(handle, index, info) != ZipResult::Success)
        return false;
    if (!ZipCanExtract(info)) {
        GetAppEnvironment()->WriteLog(FormatMessageText(info.encryption != ZipEncryption::None
                ? u"Zip entry %1 is encrypted (%2); it cannot be unzipped without a password"_s
                : u"Zip entry %1 is compressed with %2, which cannot be unzipped here"_s,
            info.name, ZipStoredAsName(info)));
        return false;
    }
    if (info.uncompressedSize < 0 || info.uncompressedSize > kMaxAttachmentBytes) {
        GetAppEnvironment()->WriteLog(
            FormatMessageText(u"Zip entry is too large: %1 bytes"_s, QString::number(info.uncompressedSize)));
        return false;
    }
    // The buffer is the entry's size, but at least 1 and at most 64 KiB. A 10-byte entry gets 10
    // bytes, an empty one 1 byte (so data() is usable), and a 1 MiB one 64 KiB.
    QByteArray buffer(std::clamp(info.uncompressedSize, qint64(1), kExtractChunk), Qt::Uninitialized);
    qint64 remaining = info.uncompressedSize;
    for (;;) {
        // Every call but the last fills the whole buffer; the last delivers what the entry has left.
        const ZipResult result = ZipExtractToMemory(handle, index, buffer.data(), buffer.size());
        if (result != ZipResult::Success && result != ZipResult::MoreData)
            return false;
        // MoreData means a full buffer and Success means the rest. For a 150 KiB entry that is 64
        // KiB twice, then 22 KiB.
        const qint64 delivered = result == ZipResult::MoreData ? buffer.size() : remaining;
        // The stream never takes more than the stated size. More MoreData calls than that size
        // allows, or a final rest larger than the buffer, end in false.
        if (delivered > remaining || delivered > buffer.size()
            || !WriteStreamExact(stream, buffer.constData(), delivered))
            return false;
        remaining -= delivered;
        if (result == ZipResult::Success)
            return true;
    }
}

bool HoldsZipArchive(const QBuffer& stream)
{
    return ZipCheckArchive(stream.data()) == ZipResult::Success;
}

bool ExtractFirstZipItem(const MemoryStreamPtr& stream)
{
    if (!stream)
        return false;
    // Only the first entry is taken, but opening lists the whole directory: it is bounded as a data
    // file's is.
    const std::unique_ptr<ZipHandle, ZipCloser> archive(ZipOpenMemory(stream->data(), kDocumentDirectoryBounds));
    if (!archive) {
        // Only a directory beyond the bounds is logged; any other failure to open returns false
        // without a line.
        if (ZipLastReaderResult() == ZipResult::DirectoryTooLarge)
            GetAppEnvironment()->WriteLog(FormatMessageText(
                u"The attachment's zip lists more than %1 entries or %2 bytes of them"_s,
                QString::number(kDocumentDirectoryBounds.entries), QString::number(kDocumentDirectoryBounds.bytes)));
        return false;
    }
    MemoryStreamPtr extracted = CreateMemoryStream();
    // The extraction goes to a separate stream, so a failure leaves the caller's bytes untouched.
    if (!UnzipItemToStream(archive.get(), 0, *extracted)) {
        GetAppEnvironment()->WriteLog(u"Failed to extract attachment from zip file!"_s);
        return false;
    }
    // The stream takes the extracted bytes as they are, rather than a copy of them.
    stream->buffer() = std::move(extracted->buffer());
    // Leaves the position at the end, as after a write; the result is that of the seek.
    return stream->seek(stream->size());
}
