#pragma once

#include "archive/ZipTypes.h"

#include <QByteArray>
#include <QString>

#include <atomic>

// A zip archive opened for reading, from a file or from memory. It extracts entries into memory
// and knows enough of a document data file's layout to pick its index page. Failures are a false
// result; the flat function's ZipResult stays as the reader side's last result.
class ZipArchiveReader final
{
public:
    ZipArchiveReader() = default;
    ~ZipArchiveReader();
    ZipArchiveReader(const ZipArchiveReader&) = delete;
    ZipArchiveReader& operator=(const ZipArchiveReader&) = delete;

    // An archive that is already open is closed first.
    bool OpenFile(const QString& path);
    // The archive keeps its own reference to the block, so later changes to the caller's copy do
    // not reach it.
    // A central directory beyond the bounds is refused.
    bool OpenMemory(const QByteArray& block, const ZipDirectoryBounds& bounds = {});
    // Reads through the open file descriptor, from where it stands; the descriptor stays the
    // caller's and must stay open while the archive is.
    bool OpenDescriptor(int fileDescriptor, const ZipDirectoryBounds& bounds = {});
    void Close();
    bool IsOpen() const { return handle_ != nullptr; }

    // The entry whose name equals the given one, ignoring case; its stated size lets a caller refuse
    // an entry before memory is set aside for it.
    bool FindEntry(const QString& entryName, ZipEntryInfo& info);
    // The entry that FindEntry gives; data is empty after a failure.
    bool ExtractByName(const QString& entryName, QByteArray& data);
    // The entry's whole content; data is empty after a failure. Extraction ends early, as a
    // failure, once the stop flag given is set, as when nobody wants the entry any more.
    bool ExtractToMemory(int index, QByteArray& data, const std::atomic<bool>* stop = nullptr);

    // 0 when closed or unreadable.
    int GetEntryCount();
    // Empty when the entry cannot be read.
    QString GetEntryName(int index);

    // The index page: the first top-level entry, in archive order, whose name begins with
    // "index.htm" or "NuoArticle_", or begins with "nuo_" and has an extension beginning with
    // ".htm", ignoring case. -1 when there is none.
    int FindIndexFile();
    // The chosen entry's name as the archive reports it; empty when there is none.
    QString GetIndexFileName();

private:
    ZipHandle* handle_ = nullptr;
};
