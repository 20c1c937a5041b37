#pragma once

#include "archive/ZipTypes.h"

#include <QByteArray>
#include <QString>

// A zip archive being written to a file. The file appears, whole, only when Close succeeds.
// Failures are a false result; the flat function's ZipResult stays as the writer side's last result.
class ZipArchiveWriter final
{
public:
    ZipArchiveWriter() = default;
    // An archive still open is finished as Close would.
    ~ZipArchiveWriter();
    ZipArchiveWriter(const ZipArchiveWriter&) = delete;
    ZipArchiveWriter& operator=(const ZipArchiveWriter&) = delete;

    // An archive that is already open is finished first.
    bool Create(const QString& path);
    bool AddFile(const QString& sourcePath, const QString& entryName);
    bool AddMemory(const QByteArray& data, const QString& entryName);
    // The text as a UTF-16LE text file: byte-order mark FF FE, CR LF line ends.
    bool AddText(const QString& text, const QString& entryName);
    // Writes the central directory; false when the archive could not be completed. True when
    // nothing is open.
    bool Close();

private:
    ZipHandle* handle_ = nullptr;
};
