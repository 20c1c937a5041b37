#pragma once

#include "common/StringUtils.h"
#include "database/Records.h"
#include "sync/CommonParams.h"
#include "sync/DocumentPartFlags.h"

#include <QString>

// The parameter records of the knowledge-base calls. Each is written as the request's one struct,
// beginning with the common members; writing stops at the first member that fails.

// A page of a changed-object list: at most count objects from the start version on.
struct ListParams : CommonParams
{
    qint32 count = 0;
    qint64 version = 0;

    using CommonParams::CommonParams;
};

// The parts of one document or attachment to fetch.
struct GetDataParams : CommonParams
{
    QString guid;
    DocumentPartFlags parts = 0;

    using CommonParams::CommonParams;
};

// Documents by GUID, sent as an array under the member name.
struct DownloadListParams : CommonParams
{
    StringArray guids;
    QString memberName = QStringLiteral("document_guids");

    using CommonParams::CommonParams;
};

// An upload: the parts named by the flags, taken from the bundle.
struct PostDataParams : GetDataParams
{
    DocumentBundle bundle;

    using GetDataParams::GetDataParams;

    // The common members, then the struct "document". False when any member could not be written
    // (the data part included), so that no partial upload is sent.
    bool WriteMembers(XmlRpcRequest& request, XmlNode& structNode) const;
};

// "count" as an int, "version" as the decimal text of the 64-bit number.
bool AddListParams(XmlRpcRequest& request, const ListParams& params);
// "document_guid", the booleans "document_info", "document_data", "document_param", then the
// common members.
bool AddDocumentGetDataParams(XmlRpcRequest& request, const GetDataParams& params);
// "attachment_guid", the booleans "attachment_info", "attachment_data", then the common members.
bool AddAttachmentGetDataParams(XmlRpcRequest& request, const GetDataParams& params);
bool AddDownloadListParams(XmlRpcRequest& request, const DownloadListParams& params);
bool AddPostDataParams(XmlRpcRequest& request, const PostDataParams& params);
