#pragma once

#include "archive/ZipStreamReader.h"
#include "explorer/reader/ServedEntry.h"

#include <QDateTime>
#include <QFile>
#include <QString>

#include <atomic>
#include <map>
#include <memory>
#include <utility>

// The largest data file the reader opens, as the sync program bounds what it stores.
inline constexpr qint64 kMaxDocumentDataBytes = 256 * 1024 * 1024;

// A file as it stood when looked at: another size or modification time means another content.
struct FileStamp
{
    qint64 size = -1;
    QDateTime modified;

    bool operator==(const FileStamp&) const = default;
};

// The stamp of the file at the path now; size -1 when there is none.
FileStamp StampOf(const QString& path);

// One document data file, open, its archive read from the file as entries are asked for, so that
// the file's bytes take no memory here. The sync program writes a new version beside the old one
// and renames it over, so the open file keeps the content it was opened with.
class DocumentDataFile final : public ZipStreamReader
{
public:
    // Opens the file and its archive and picks its index page. Each failure is logged and says
    // why: a file that cannot be read as a document (Unreadable), or one beyond the reader's
    // bounds (TooLarge).
    bool Load(const QString& path, ReadResult& failure);
    // The file as it was when loaded.
    const FileStamp& Stamp() const { return stamp_; }

    bool FindIndexPage(ZipEntryInfo& entry);
    // The entry's name ignoring case. The web view percent-encodes blanks and non-ASCII letters in
    // references, so a name that is missing as given is looked up once more percent-decoded.
    bool FindEntry(const QString& entryPath, ZipEntryInfo& entry);
    // Stops, as a failure, once the stop flag is set.
    bool Extract(const ZipEntryInfo& entry, QByteArray& data, const std::atomic<bool>* stop);

    // The entry as served in the form and still held by a request, shared; null when none holds it.
    ServedEntryPtr FindServed(int index, const QString& formKey) const;
    // Known for as long as a request holds it.
    void KeepServed(int index, const QString& formKey, const ServedEntryPtr& served);

private:
    QFile file_;
    QString indexFileName_;
    FileStamp stamp_;
    std::map<std::pair<int, QString>, std::weak_ptr<const ServedEntry>> served_;
};
