#include "sync/ServerResults.h"

#include "common/AppEnvironment.h"
#include "common/Md5.h"
#include "common/MemoryStream.h"
#include "common/MessageText.h"
#include "sync/AttachmentZip.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

void WriteLog(const QString& text)
{
    GetAppEnvironment()->WriteLog(text);
}

bool GetIntField(const XmlRpcStruct& value, const QString& name, int& field)
{
    quint32 number = 0;
    if (!value.GetUInt(name, number))
        return false;
    field = static_cast<int>(number);
    return true;
}

// A served time. A missing member is left unset, and fails the object only where required; a member
// that holds no date fails the object, named with the value: stored, it would be another date or
// none at all.
bool GetServedTime(const XmlRpcStruct& value, const QString& name, const QString& guid, QDateTime& time,
    bool required)
{
    QString text;
    switch (value.ReadTime(name, time, text)) {
    case XmlRpcStruct::TimeRead::Read:
        return true;
    case XmlRpcStruct::TimeRead::Missing:
        WriteLog(FormatMessageText(u"Failed to get member %1"_s, name));
        return !required;
    case XmlRpcStruct::TimeRead::NotATime:
        break;
    }
    WriteLog(FormatMessageText(u"The %1 of %2 is no date: \"%3\""_s, name, guid, text));
    return false;
}

bool GetFlag(const XmlRpcStruct& value, const QString& name)
{
    bool flag = false;
    return value.GetBool(name, flag) && flag;
}

// A part time of a list element. One that is no date is logged and left unset, and marks the
// element: the object is held back until the server sends a date, while the rest of the list goes on.
template <typename Record> void GetListedTime(const XmlRpcStruct& value, const QString& name, Record& record, QDateTime& time)
{
    if (GetServedTime(value, name, record.guid, time, false))
        return;
    time = QDateTime();
    record.timeIsNoDate = true;
}

// The modified times and MD5 texts of the parts, as documents and attachments both carry them; every
// member is optional, and the getters log the missing ones.
template <typename Record> void GetInfoAndDataStamps(const XmlRpcStruct& value, Record& record)
{
    value.GetString(u"info_md5"_s, record.infoMD5);
    value.GetString(u"data_md5"_s, record.dataMD5);
    GetListedTime(value, u"dt_info_modified"_s, record, record.infoModified);
    GetListedTime(value, u"dt_data_modified"_s, record, record.dataModified);
}

void GetPartStamps(const XmlRpcStruct& value, DocumentBundle& record)
{
    value.GetString(u"param_md5"_s, record.paramMD5);
    GetInfoAndDataStamps(value, record);
    GetListedTime(value, u"dt_param_modified"_s, record, record.paramModified);
}

// A getData reply is read over the object asked for. One that names another object, as a proxy or
// a server that mixes up replies would give, is for neither: stored, it would replace the other
// object's content with this one's.
bool NamesObjectAsked(const QString& asked, const QString& named)
{
    if (asked.isEmpty() || named == asked)
        return true;
    WriteLog(FormatMessageText(u"The reply is for %1, not for %2 as asked"_s, named, asked));
    return false;
}

// A reply that names no object may be another object's, and its data that object's content. The data
// is taken as the object's own only when it is the data listed for it: its MD5, in the form the
// database stores and uploads carry, is the listed one. The MD5s given are of the data as stored
// and, where it differs, as it travelled.
bool IsListedData(const QString& asked, const QString& listedMD5, const StringArray& dataMD5s)
{
    for (const QString& md5 : dataMD5s) {
        if (md5.compare(listedMD5, Qt::CaseInsensitive) == 0)
            return true;
    }
    WriteLog(
        FormatMessageText(u"The reply names no object, and its data is not that listed for %1: MD5 %2, listed %3"_s,
            asked, dataMD5s.join(u" or "_s), listedMD5));
    return false;
}

// The version of a server object. -1 marks a local change here, and a number beyond 64 bits
// would be stored as another one; either makes the object malformed, refused like any other. Text
// after the number is read past, as ever. A missing member is a failure only where required.
bool GetVersion(const XmlRpcStruct& value, qint64& version, bool required)
{
    QString text;
    if (!value.GetString(u"version"_s, text))
        return !required;
    static const QRegularExpression kLeadingNumber(u"^\\s*[+-]?[0-9]+"_s);
    const QRegularExpressionMatch match = kLeadingNumber.match(text);
    bool inRange = true;
    const qint64 number = match.hasMatch() ? match.captured().trimmed().toLongLong(&inRange) : 0;
    if (!inRange || number == -1) {
        WriteLog(FormatMessageText(u"Invalid version: %1"_s, text));
        return false;
    }
    version = number;
    return true;
}

class DocumentParamResult final : public XmlRpcStructResult
{
public:
    bool SetStruct(const XmlRpcStruct& value) override
    {
        return value.GetString(u"param_name"_s, record.name) && value.GetString(u"param_value"_s, record.value);
    }

    DocumentParamRecord record;
};

} // namespace

bool LoadTagFromStruct(TagRecord& record, const XmlRpcStruct& value)
{
    return value.GetString(u"tag_guid"_s, record.guid) && value.GetString(u"tag_group_guid"_s, record.groupGuid)
        && value.GetString(u"tag_name"_s, record.name) && value.GetString(u"tag_description"_s, record.description)
        && GetServedTime(value, u"dt_info_modified"_s, record.guid, record.modified, true)
        && GetVersion(value, record.version, true);
}

bool LoadTagGroupFromStruct(TagGroupRecord& record, const XmlRpcStruct& value)
{
    return value.GetString(u"tag_group_guid"_s, record.guid) && value.GetString(u"tag_group_name"_s, record.name)
        && value.GetString(u"tag_group_description"_s, record.description)
        && GetServedTime(value, u"dt_info_modified"_s, record.guid, record.modified, true)
        && GetVersion(value, record.version, true);
}

bool LoadStyleFromStruct(StyleRecord& record, const XmlRpcStruct& value)
{
    // Styles without a description have always been sent without the member.
    value.GetString(u"style_description"_s, record.description);
    bool bold = false;
    const bool loaded = value.GetString(u"style_guid"_s, record.guid) && value.GetString(u"style_name"_s, record.name)
        && value.GetColor(u"style_textcolor"_s, record.textColor)
        && value.GetColor(u"style_backcolor"_s, record.backColor) && value.GetBool(u"style_text_bold"_s, bold);
    if (!loaded)
        return false;
    record.bold = bold ? 1 : 0;
    return value.GetInt(u"style_flagindex"_s, record.flagIndex)
        && GetServedTime(value, u"dt_info_modified"_s, record.guid, record.modified, true)
        && GetVersion(value, record.version, true);
}

bool LoadDeletedGuidFromStruct(DeletedGuidRecord& record, const XmlRpcStruct& value)
{
    QString typeText;
    // Reading stops at the first member that is missing; the record keeps what was read. A time
    // that is there but no date fails the record.
    const bool named = value.GetString(u"deleted_guid"_s, record.guid) && value.GetString(u"guid_type"_s, typeText);
    record.guidType = GuidTypeFromText(typeText);
    if (!named)
        return true;
    QString text;
    switch (value.ReadTime(u"dt_deleted"_s, record.deleted, text)) {
    case XmlRpcStruct::TimeRead::Read:
        return GetVersion(value, record.version, false);
    case XmlRpcStruct::TimeRead::Missing:
        WriteLog(FormatMessageText(u"Failed to get member %1"_s, u"dt_deleted"_s));
        return true;
    case XmlRpcStruct::TimeRead::NotATime:
        break;
    }
    WriteLog(FormatMessageText(u"The %1 of %2 is no date: \"%3\""_s, u"dt_deleted"_s, record.guid, text));
    return false;
}

namespace {

const struct
{
    QString name;
    GuidType type;
} kGuidTypeNames[] = {
    { u"tag_group"_s, GuidType::TagGroup },
    { u"tag"_s, GuidType::Tag },
    { u"style"_s, GuidType::Style },
    { u"attachment"_s, GuidType::Attachment },
    { u"document"_s, GuidType::Document },
};

} // namespace

GuidType GuidTypeFromText(const QString& text)
{
    for (const auto& entry : kGuidTypeNames) {
        if (text.compare(entry.name, Qt::CaseInsensitive) == 0)
            return entry.type;
    }
    WriteLog(FormatMessageText(u"Unknown guid type: %1"_s, text));
    return GuidType::Unknown;
}

QString GuidTypeText(GuidType type)
{
    for (const auto& entry : kGuidTypeNames) {
        if (entry.type == type)
            return entry.name;
    }
    return {};
}

bool LoadDocumentParams(const XmlRpcStruct& value, const QString& memberName, DocumentParamList& params)
{
    QList<XmlRpcStruct> elements;
    if (!value.GetStructArray(memberName, elements)) {
        WriteLog(FormatMessageText(u"Failed to get value array: %1"_s, memberName));
        return false;
    }
    DocumentParamList loaded;
    for (const XmlRpcStruct& element : elements) {
        DocumentParamResult result;
        if (!result.SetStruct(element)) {
            WriteLog(FormatMessageText(u"Failed to load array element: %1"_s, memberName));
            return false;
        }
        loaded.append(result.record);
    }
    params.append(loaded);
    return true;
}

bool DocumentInfoResult::SetStruct(const XmlRpcStruct& value)
{
    // Every member is optional; the getters log the missing ones.
    value.GetString(u"document_guid"_s, record.guid);
    value.GetString(u"document_title"_s, record.title);
    GetPartStamps(value, record);
    // Without its version the record would be stored with the local-change marker.
    return GetVersion(value, record.version, true) && !record.guid.isEmpty();
}

bool AttachmentInfoResult::SetStruct(const XmlRpcStruct& value)
{
    value.GetString(u"attachment_guid"_s, record.guid);
    value.GetString(u"attachment_document_guid"_s, record.documentGuid);
    value.GetString(u"attachment_name"_s, record.name);
    value.GetString(u"attachment_url"_s, record.url);
    value.GetString(u"attachment_description"_s, record.description);
    GetInfoAndDataStamps(value, record);
    return GetVersion(value, record.version, true) && !record.guid.isEmpty()
        && !record.documentGuid.isEmpty();
}

bool DocumentDataResult::SetStruct(const XmlRpcStruct& value)
{
    DocumentPartFlags parts = 0;
    if (GetFlag(value, u"document_info"_s))
        parts |= DocumentPartInfo;
    if (GetFlag(value, u"document_data"_s))
        parts |= DocumentPartData;
    if (GetFlag(value, u"document_param"_s))
        parts |= DocumentPartParams;

    DocumentBundle loaded = bundle;
    if (!GetVersion(value, loaded.version, false))
        return false;
    const bool named = value.GetString(u"document_guid"_s, loaded.guid);
    if (!NamesObjectAsked(bundle.guid, loaded.guid))
        return false;
    if (parts & DocumentPartInfo) {
        value.GetString(u"document_title"_s, loaded.title);
        value.GetString(u"document_category"_s, loaded.location);
        value.GetString(u"document_filename"_s, loaded.name);
        value.GetString(u"document_seo"_s, loaded.seo);
        value.GetString(u"document_url"_s, loaded.url);
        value.GetString(u"document_author"_s, loaded.author);
        value.GetString(u"document_keywords"_s, loaded.keywords);
        value.GetString(u"document_type"_s, loaded.type);
        value.GetString(u"document_owner"_s, loaded.owner);
        value.GetString(u"document_filetype"_s, loaded.fileType);
        value.GetString(u"document_styleguid"_s, loaded.styleGuid);
        GetIntField(value, u"document_iconindex"_s, loaded.iconIndex);
        GetIntField(value, u"document_protected"_s, loaded.protect);
        GetIntField(value, u"document_attachment_count"_s, loaded.attachmentCount);
        const bool dated = GetServedTime(value, u"dt_created"_s, loaded.guid, loaded.created, false)
            && GetServedTime(value, u"dt_modified"_s, loaded.guid, loaded.modified, false)
            && GetServedTime(value, u"dt_accessed"_s, loaded.guid, loaded.accessed, false);
        if (!dated)
            return false;
        // In a reply of the object itself, a part time that is no date fails it outright.
        loaded.timeIsNoDate = false;
        GetPartStamps(value, loaded);
        if (loaded.timeIsNoDate)
            return false;
        StringArray tags;
        if (value.GetStringArray(u"document_tags"_s, tags))
            loaded.tagGuids.append(tags);
    }
    if (parts & DocumentPartData) {
        MemoryStreamPtr stream = CreateMemoryStream();
        if (!value.GetBase64(u"document_zip_data"_s, *stream)) {
            WriteLog(u"Failed to get document data!"_s);
            return false;
        }
        // What is not a zip archive is no data file: it would replace a good one with bytes that
        // no reader opens.
        if (!HoldsZipArchive(*stream)) {
            WriteLog(u"Document data is not a zip archive!"_s);
            return false;
        }
        if (!named && !IsListedData(bundle.guid, bundle.dataMD5, { FormatMD5Words(stream->data()) }))
            return false;
        loaded.dataStream = stream;
    }
    if (parts & DocumentPartParams) {
        DocumentParamList params;
        if (!LoadDocumentParams(value, u"document_params"_s, params)) {
            WriteLog(u"Failed to get document param!"_s);
            return false;
        }
        loaded.params = params;
    }
    if (loaded.guid.isEmpty())
        return false;
    bundle = loaded;
    receivedParts = parts;
    return true;
}

bool AttachmentDataResult::SetStruct(const XmlRpcStruct& value)
{
    AttachmentBundle loaded = bundle;
    const bool named = value.GetString(u"attachment_guid"_s, loaded.guid);
    if (!NamesObjectAsked(bundle.guid, loaded.guid) || !GetVersion(value, loaded.version, false))
        return false;
    MemoryStreamPtr stream = CreateMemoryStream();
    if (!value.GetBase64(u"attachment_zip_data"_s, *stream)) {
        WriteLog(u"Failed to get attachment data!"_s);
        return false;
    }
    const QString archiveMD5 = named ? QString() : FormatMD5Words(stream->data());
    if (!ExtractFirstZipItem(stream)) {
        WriteLog(u"Failed to uncompress attachment stream!"_s);
        return false;
    }
    if (!named && !IsListedData(bundle.guid, bundle.dataMD5, { FormatMD5Words(stream->data()), archiveMD5 }))
        return false;
    if (loaded.guid.isEmpty())
        return false;
    loaded.dataStream = stream;
    bundle = loaded;
    return true;
}
