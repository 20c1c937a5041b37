#pragma once

#include "archive/ZipStreamReader.h"
#include "explorer/reader/ServedEntry.h"

#include <QBuffer>
#include <QDateTime>
#include <QString>

#include <map>
#include <utility>

// The largest data file the reader holds in memory, as the sync program bounds what it stores: a
// data file comes from outside and must not exhaust the explorer's memory.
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

    bool FindIndexPage(ZipEntryInfo& entry);
    // The entry's name ignoring case. The web view percent-encodes blanks and non-ASCII letters in
    // references, so a name that is missing as given is looked up once more percent-decoded.
    bool FindEntry(const QString& entryPath, ZipEntryInfo& entry);
    bool Extract(const ZipEntryInfo& entry, QByteArray& data);

    // The entry as already served in the form, shared; null when it is not held.
    ServedEntryPtr FindServed(int index, const QString& formKey) const;
    void KeepServed(int index, const QString& formKey, ServedEntryPtr served);
    // Lets go of the served entries that no request holds any more.
    void DropUnusedServed();

private:
    QBuffer stream_;
    QString indexFileName_;
    qint64 size_ = 0;
    QDateTime modified_;
    std::map<std::pair<int, QString>, ServedEntryPtr> served_;
};
