/*
 * Owns one zip handle from the flat writing functions: Create opens a new archive, the Add calls
 * append entries to it, and Close finishes it. Every Add call fails when nothing is open. Closing
 * happens at most once per archive.
 */
#include "ZipArchiveWriter.h"

#include "archive/ZipWriting.h"
#include "common/TextFile.h"

ZipArchiveWriter::~ZipArchiveWriter()
{
    Close();
}

bool ZipArchiveWriter::Create(const QString& path)
{
    Close();
    handle_ = ZipCreateFile(path);
    return handle_ != nullptr;
}

bool ZipArchiveWriter::AddFile(const QString& sourcePath, const QString& entryName)
{
    return handle_ && ZipAddFile(handle_, entryName, sourcePath) == ZipResult::Success;
}

bool ZipArchiveWriter::AddMemory(const QByteArray& data, const QString& entryName)
{
    return handle_ && ZipAddMemory(handle_, entryName, data) == ZipResult::Success;
}

bool ZipArchiveWriter::AddText(const QString& text, const QString& entryName)
{
    // Encoded in memory: a temporary file would only be a name others could guess or race for.
    return handle_ && ZipAddMemory(handle_, entryName, EncodeUnicodeTextFile(text)) == ZipResult::Success;
}

bool ZipArchiveWriter::Close()
{
    if (!handle_)
        return true;
    const ZipResult result = ZipCloseWriter(handle_);
    // Cleared even when finishing fails, so neither a later Close nor the destructor finishes the
    // same handle again.
    handle_ = nullptr;
    return result == ZipResult::Success;
}
