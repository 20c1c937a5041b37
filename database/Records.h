#pragma once

#include "common/MemoryStream.h"
#include "common/StringUtils.h"
#include "database/SqlValueText.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The records of the knowledge base: one plain value per table row, copied freely. Times are
// clock readings without a zone (common/WallClock.h), kept as served, invalid while unset; a
// version of -1 marks a local change not yet uploaded, which is what every new synchronised record
// starts as.

// The kind of a synchronised object, as stored in GUID_TYPE and used by the server's deleted lists.
enum class GuidType : int
{
    Unknown = -1,
    TagGroup = 0,
    Tag = 1,
    Style = 2,
    Attachment = 3,
    Document = 4,
};

// Any stored or received value outside 0..4 is Unknown.
GuidType GuidTypeFromInt(int value);

// The `operator<` of the records below orders by name, case-insensitively; it exists for sorting
// the lists that are kept in name order and says nothing about the other fields.

struct TagGroupRecord
{
    QString guid;
    QString name;
    QString description;
    QDateTime modified;
    qint64 version = -1;

    bool operator<(const TagGroupRecord& other) const;
    bool operator==(const TagGroupRecord&) const = default;
};

struct TagRecord
{
    QString guid;
    QString groupGuid;
    QString name;
    QString description;
    QDateTime modified;
    qint64 version = -1;

    bool operator<(const TagRecord& other) const;
    bool operator==(const TagRecord&) const = default;
};

struct StyleRecord
{
    QString guid;
    QString name;
    QString description;
    // Every path that fills a style sets both colours; black until then.
    ColorRef textColor = 0;
    ColorRef backColor = 0;
    int bold = 0; // 0 or 1
    int flagIndex = 0;
    QDateTime modified;
    qint64 version = -1;

    bool operator<(const StyleRecord& other) const;
    bool operator==(const StyleRecord&) const = default;
};

struct MetaRecord
{
    QString name;
    QString key;
    QString value;
    QDateTime modified;

    bool operator==(const MetaRecord&) const = default;
};

struct DocumentParamRecord
{
    QString documentGuid;
    QString name;
    QString value;

    bool operator==(const DocumentParamRecord&) const = default;
};

// The fields keep the record's own order; the table stores the location third (see the readers
// and writers, which pair each field with its column).
struct DocumentRecord
{
    QString guid;
    QString title;
    QString name; // file name of the zip data file
    QString seo;
    QString location; // "/folder/subfolder/"
    QString url;
    QString author;
    QString keywords;
    QString type;
    QString owner;
    QString fileType;
    QString styleGuid;
    QDateTime created;
    QDateTime modified;
    QDateTime accessed;
    int iconIndex = 0;
    int sync = 0;
    int protect = 0;
    int readCount = 0;
    int attachmentCount = 0;
    int indexed = 0;
    QDateTime infoModified;
    QString infoMD5;
    QDateTime dataModified;
    QString dataMD5;
    QDateTime paramModified;
    QString paramMD5;
    qint64 version = -1;

    bool operator==(const DocumentRecord&) const = default;
};

// The MD5 texts of a document's three parts: what one side holds of them, without the rest.
struct DocumentPartDigests
{
    QString infoMD5;
    QString dataMD5;
    QString paramMD5;

    bool operator==(const DocumentPartDigests&) const = default;
};

struct AttachmentRecord
{
    QString guid;
    QString documentGuid;
    QString name;
    QString url;
    QString description;
    QDateTime infoModified;
    QString infoMD5;
    QDateTime dataModified;
    QString dataMD5;
    qint64 version = -1;

    bool operator<(const AttachmentRecord& other) const;
    bool operator==(const AttachmentRecord&) const = default;
};

struct DeletedGuidRecord
{
    QString guid;
    GuidType guidType = GuidType::Unknown;
    QDateTime deleted;
    // Filled only from the server's deleted list; it has no column, so rows read back carry 0.
    qint64 version = 0;

    bool operator==(const DeletedGuidRecord&) const = default;
};

struct LocationCount
{
    QString location;
    int count = 0;

    bool operator==(const LocationCount&) const = default;
};

// A document filed in a location, with the name of its data file.
struct DocumentPlace
{
    QString guid;
    QString name;
};

// What names a document's data file: its location and the file's name.
struct DocumentFileRow
{
    QString guid;
    QString location;
    QString name;
};

using DocumentParamList = QList<DocumentParamRecord>;

// A document with what travels with it during a sync. Copies share the data stream.
struct DocumentBundle : DocumentRecord
{
    StringArray tagGuids;
    DocumentParamList params;
    MemoryStreamPtr dataStream;
    // Set on an element of the server's list whose part time is no date: the object is held back.
    bool timeIsNoDate = false;

    DocumentBundle() = default;
    explicit DocumentBundle(const DocumentRecord& record)
        : DocumentRecord(record)
    { }

    bool operator==(const DocumentBundle&) const = default;
};

// An attachment with its downloaded data. Copies share the data stream.
struct AttachmentBundle : AttachmentRecord
{
    MemoryStreamPtr dataStream;
    // Set on an element of the server's list whose part time is no date: the object is held back.
    bool timeIsNoDate = false;

    AttachmentBundle() = default;
    explicit AttachmentBundle(const AttachmentRecord& record)
        : AttachmentRecord(record)
    { }

    bool operator==(const AttachmentBundle&) const = default;
};

// Kept in name order after every read.
using TagGroupList = QList<TagGroupRecord>;
using TagList = QList<TagRecord>;
using StyleList = QList<StyleRecord>;
using AttachmentList = QList<AttachmentBundle>;
// Kept in the order the query returns the rows.
using MetaList = QList<MetaRecord>;
using DocumentList = QList<DocumentBundle>;
using DeletedGuidList = QList<DeletedGuidRecord>;
using LocationCountList = QList<LocationCount>;
