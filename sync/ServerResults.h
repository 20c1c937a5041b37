#pragma once

#include "database/Records.h"
#include "sync/DocumentPartFlags.h"
#include "sync/XmlRpcResponse.h"
#include "sync/XmlRpcValue.h"

#include <QString>

// The objects of the knowledge-base server's replies, read into the records of the database.
// Server texts are stored as sent, file names and folders included: they reach the file system
// only through the account database's path rules.

// Every object's version is checked: -1 (the local-change marker) or a number beyond 64 bits makes
// the object malformed, and its load fails.

// Tags, tag groups and styles need every member; the first one missing or unreadable fails the
// load (the fields after it keep their defaults).
bool LoadTagFromStruct(TagRecord& record, const XmlRpcStruct& value);
bool LoadTagGroupFromStruct(TagGroupRecord& record, const XmlRpcStruct& value);
// The description may be missing.
bool LoadStyleFromStruct(StyleRecord& record, const XmlRpcStruct& value);
// Reads as far as the members go and succeeds unless the version read is malformed, so a deleted
// element is refused for no other fault; a missing or unknown type gives GuidType::Unknown.
bool LoadDeletedGuidFromStruct(DeletedGuidRecord& record, const XmlRpcStruct& value);

// The kind named by "tag_group", "tag", "style", "attachment" or "document", in any letter case;
// anything else is logged and gives GuidType::Unknown.
GuidType GuidTypeFromText(const QString& text);
// The name of the kind as the server writes it; the empty text for GuidType::Unknown.
QString GuidTypeText(GuidType type);

// The array of structs named by the member, each with "param_name" and "param_value", appended to
// params; nothing is appended when any element fails.
bool LoadDocumentParams(const XmlRpcStruct& value, const QString& memberName, DocumentParamList& params);

template <typename Record, bool (*Loader)(Record&, const XmlRpcStruct&)>
class RecordResult final : public XmlRpcStructResult
{
public:
    bool SetStruct(const XmlRpcStruct& value) override { return Loader(record, value); }

    Record record;
};

using TagResult = RecordResult<TagRecord, LoadTagFromStruct>;
using TagGroupResult = RecordResult<TagGroupRecord, LoadTagGroupFromStruct>;
using StyleResult = RecordResult<StyleRecord, LoadStyleFromStruct>;
using DeletedGuidResult = RecordResult<DeletedGuidRecord, LoadDeletedGuidFromStruct>;

// An element of document.getList and document.downloadList: the GUID, title, part times, MD5
// texts and version; the rest comes with document.getData. The GUID and the version are required.
// A part time that is no date is logged, left unset and marks the record (timeIsNoDate); the load
// goes on, so the object is held back by itself rather than skipped. The same holds for attachments.
class DocumentInfoResult final : public XmlRpcStructResult
{
public:
    bool SetStruct(const XmlRpcStruct& value) override;

    DocumentBundle record;
};

// An element of attachment.getList; its GUID, its document's GUID and its version are required.
class AttachmentInfoResult final : public XmlRpcStructResult
{
public:
    bool SetStruct(const XmlRpcStruct& value) override;

    AttachmentBundle record;
};

// A document.getData reply, read over the bundle the caller starts from: only the parts the reply
// says it carries are replaced, every other field keeps its value. A failed load leaves the bundle
// as it was. The load fails when the bundle has a GUID and the reply names another, and when its
// data is not a zip archive.
class DocumentDataResult final : public XmlRpcStructResult
{
public:
    DocumentDataResult() = default;
    explicit DocumentDataResult(const DocumentBundle& local)
        : bundle(local)
    { }

    bool SetStruct(const XmlRpcStruct& value) override;

    DocumentBundle bundle;
    DocumentPartFlags receivedParts = 0;
};

// An attachment.getData reply: the attachment's file, taken out of the zip archive it travels in.
// A failed load leaves the bundle as it was; a reply naming another GUID than the bundle's fails.
class AttachmentDataResult final : public XmlRpcStructResult
{
public:
    AttachmentDataResult() = default;
    explicit AttachmentDataResult(const AttachmentBundle& local)
        : bundle(local)
    { }

    bool SetStruct(const XmlRpcStruct& value) override;

    AttachmentBundle bundle;
};
