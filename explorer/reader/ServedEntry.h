#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>
#include <functional>
#include <memory>

// The largest entry the reader serves. A phone's document holds pages of text and photos of a few
// megabytes (a 50-megapixel JPEG is about 15 MB); 32 MiB leaves room for those and for a page of
// 16 million UTF-16 characters, while a data file of a few kilobytes that inflates to hundreds of
// megabytes is refused before anything is extracted (the sync program allows entries of 256 MiB).
inline constexpr qint64 kMaxServedEntryBytes = 32 * 1024 * 1024;

// What the reader's served entries may hold at once, cached and in the web view's hands together:
// a page with a score of phone photos fits, four entries at the limit do too, and a page that asks
// for more distinct large entries at once gets the rest refused instead of taking the memory.
inline constexpr qint64 kServedBytesBudget = 128 * 1024 * 1024;

// An entry as the reader serves it, after any conversion. Every request for the same entry in the
// same form shares one (QByteArray shares its bytes when copied); the bytes count against their
// cache's budget for as long as anybody holds them. Whoever makes one has counted its bytes in
// `held` already; it takes them out again when it goes.
class ServedEntry final
{
public:
    ServedEntry(QByteArray bytes, QString encoding, std::shared_ptr<std::atomic<qint64>> held)
        : bytes_(std::move(bytes))
        , encoding_(std::move(encoding))
        , held_(std::move(held))
    { }
    ~ServedEntry() { *held_ -= bytes_.size(); }
    ServedEntry(const ServedEntry&) = delete;
    ServedEntry& operator=(const ServedEntry&) = delete;

    const QByteArray& Bytes() const { return bytes_; }
    // "utf-8" when a conversion turned the entry into UTF-8, else empty.
    const QString& Encoding() const { return encoding_; }

private:
    const QByteArray bytes_;
    const QString encoding_;
    const std::shared_ptr<std::atomic<qint64>> held_;
};

using ServedEntryPtr = std::shared_ptr<const ServedEntry>;

// How a request of the reader ended.
enum class ReadResult
{
    Served,
    // No data file, or no such entry in it.
    NotFound,
    // The data file cannot be read as a document: cut short, no zip archive, no index page.
    Unreadable,
    // The data file, its directory or the entry is beyond what the reader takes, or the entries
    // it serves hold all it gives.
    TooLarge,
    // The entry is there, but encrypted: the reader has no password.
    Encrypted,
    // The entry is there, but compressed with a method the reader does not read.
    UnknownMethod,
    // Whoever asked no longer wants it.
    Stopped,
};

// How a request wants an entry: the key under which the result is shared, and the conversion that
// makes the served bytes out of the entry's own (none: served as they are). A failed conversion
// fails the request.
struct EntryForm
{
    QString key;
    std::function<bool(QByteArray& bytes, QString& encoding)> convert;
};
