#pragma once

#include "archive/ZipArchiveReader.h"

#include <QIODevice>

// A zip archive read from a stream. A memory stream is read in place, without a copy; the archive
// shares the stream's bytes, so it stays readable whatever happens to the stream afterwards. A file
// opened unbuffered is read in place too, through its descriptor, from its position; it must stay
// open as long as the archive is.
class ZipStreamReader
{
public:
    ZipStreamReader() = default;
    virtual ~ZipStreamReader() = default;
    ZipStreamReader(const ZipStreamReader&) = delete;
    ZipStreamReader& operator=(const ZipStreamReader&) = delete;

    // Any other stream is read whole from its current position. An archive that is already open
    // is closed first. A central directory beyond the bounds is refused, and the reader side's
    // last result says so (ZipResult::DirectoryTooLarge).
    bool Open(QIODevice& stream, const ZipDirectoryBounds& bounds = {});
    void Close() { archive_.Close(); }

    ZipArchiveReader& Archive() { return archive_; }

private:
    ZipArchiveReader archive_;
};
