#pragma once

#include "archive/ZipStreamReader.h"

#include <QBuffer>
#include <QDateTime>
#include <QString>

// The largest data file, and the largest entry, the reader holds in memory, as the sync program
// bounds what it extracts: a data file comes from outside, and a small archive can claim (or
// inflate to) far more than the explorer can hold.
inline constexpr qint64 kMaxDocumentDataBytes = 256 * 1024 * 1024;

// One document data file held whole in memory, the archive read in place over its bytes.
class DocumentDataFile final : public ZipStreamReader
{
public:
    // Reads the whole file and picks its index page. Each failure is logged.
    bool Load(const QString& path);
    // False when the file on disk is no longer the one that was loaded: missing, or another size
    // or modification time, as when the sync program has written a new version.
    bool IsCurrent(const QString& path) const;

    bool ReadIndexPage(QByteArray& data);
    // The entry's name ignoring case. The web view percent-encodes blanks and non-ASCII letters in
    // references, so a name that is missing as given is looked up once more percent-decoded.
    bool ReadEntry(const QString& entryPath, QByteArray& data);

private:
    bool Extract(const ZipEntryInfo& entry, QByteArray& data);

    QBuffer stream_;
    QString indexFileName_;
    qint64 size_ = 0;
    QDateTime modified_;
};
