/*
 * Writes each knowledge-base call's parameters into the request as its one struct param. AddStruct
 * creates the struct node first, and members are then appended in a chain of && so that the first
 * failing member stops the chain and the function returns false. The get-data builders turn the
 * part flags into booleans. Uploads add a nested document struct whose members depend on the
 * flags. When the info part is sent, the modified time and MD5 of the params and data parts are
 * already among the info members, so the params and data writers add them only when info is
 * absent.
 */
#include "sync/KbServerParams.h"

#include "common/AppEnvironment.h"
#include "common/NumberText.h"

using namespace Qt::StringLiterals;

namespace {

void WriteLog(const QString& text)
{
    GetAppEnvironment()->WriteLog(text);
}

bool AddStruct(XmlRpcRequest& request, XmlNode& structNode)
{
    // structNode is an out parameter: it becomes the struct node inside the param that later
    // members are written into.
    return request.AddParam(u"param/value/struct"_s, structNode);
}

bool WriteInfoMembers(XmlRpcRequest& request, XmlNode& document, const DocumentBundle& bundle)
{
    // The info part: the bundle's text fields, times, counters, the three modified-time and MD5
    // pairs, and the tag GUIDs as a string array.
    return request.AddStringMember(document, u"document_title"_s, bundle.title)
        && request.AddStringMember(document, u"document_category"_s, bundle.location)
        && request.AddStringMember(document, u"document_filename"_s, bundle.name)
        && request.AddStringMember(document, u"document_seo"_s, bundle.seo)
        && request.AddStringMember(document, u"document_url"_s, bundle.url)
        && request.AddStringMember(document, u"document_author"_s, bundle.author)
        && request.AddStringMember(document, u"document_keywords"_s, bundle.keywords)
        && request.AddStringMember(document, u"document_type"_s, bundle.type)
        && request.AddStringMember(document, u"document_owner"_s, bundle.owner)
        && request.AddStringMember(document, u"document_filetype"_s, bundle.fileType)
        && request.AddStringMember(document, u"document_styleguid"_s, bundle.styleGuid)
        && request.AddTimeMember(document, u"dt_created"_s, bundle.created)
        && request.AddTimeMember(document, u"dt_modified"_s, bundle.modified)
        && request.AddTimeMember(document, u"dt_accessed"_s, bundle.accessed)
        && request.AddIntMember(document, u"document_iconindex"_s, bundle.iconIndex)
        && request.AddIntMember(document, u"document_protected"_s, bundle.protect)
        && request.AddIntMember(document, u"document_readcount"_s, bundle.readCount)
        && request.AddIntMember(document, u"document_attachment_count"_s, bundle.attachmentCount)
        && request.AddTimeMember(document, u"dt_info_modified"_s, bundle.infoModified)
        && request.AddStringMember(document, u"info_md5"_s, bundle.infoMD5)
        && request.AddTimeMember(document, u"dt_data_modified"_s, bundle.dataModified)
        && request.AddStringMember(document, u"data_md5"_s, bundle.dataMD5)
        && request.AddTimeMember(document, u"dt_param_modified"_s, bundle.paramModified)
        && request.AddStringMember(document, u"param_md5"_s, bundle.paramMD5)
        && request.AddStringArrayMember(document, u"document_tags"_s, bundle.tagGuids);
}

bool WriteParamMembers(XmlRpcRequest& request, XmlNode& document, const DocumentBundle& bundle, bool withInfo)
{
    // With info, dt_param_modified and param_md5 were already written by WriteInfoMembers, so
    // adding them here as well would put each member in the struct twice.
    if (!withInfo
        && !(request.AddTimeMember(document, u"dt_param_modified"_s, bundle.paramModified)
            && request.AddStringMember(document, u"param_md5"_s, bundle.paramMD5)))
        return false;
    return request.AddParamArrayMember(document, u"document_params"_s, bundle.params);
}

bool WriteDataMembers(XmlRpcRequest& request, XmlNode& document, const DocumentBundle& bundle, bool withInfo)
{
    if (!withInfo
        && !(request.AddTimeMember(document, u"dt_data_modified"_s, bundle.dataModified)
            && request.AddStringMember(document, u"data_md5"_s, bundle.dataMD5)))
        return false;
    // A data part without a stream fails the whole write, so the request is never sent with its
    // data flag set and no data.
    if (!bundle.dataStream) {
        WriteLog(u"No document data to upload!"_s);
        return false;
    }
    return request.AddBase64Member(document, u"document_zip_data"_s, *bundle.dataStream);
}

} // namespace

bool AddListParams(XmlRpcRequest& request, const ListParams& params)
{
    XmlNode structNode;
    // version goes as the decimal text of the 64-bit value, since an XML-RPC int holds only 32
    // bits; 5000000000 is sent as "5000000000".
    return AddStruct(request, structNode) && params.WriteMembers(request, structNode)
        && request.AddIntMember(structNode, u"count"_s, params.count)
        && request.AddStringMember(structNode, u"version"_s, Int64ToString(params.version));
}

bool AddDocumentGetDataParams(XmlRpcRequest& request, const GetDataParams& params)
{
    XmlNode structNode;
    return AddStruct(request, structNode) && request.AddStringMember(structNode, u"document_guid"_s, params.guid)
        && request.AddBoolMember(structNode, u"document_info"_s, params.parts & DocumentPartInfo)
        && request.AddBoolMember(structNode, u"document_data"_s, params.parts & DocumentPartData)
        && request.AddBoolMember(structNode, u"document_param"_s, params.parts & DocumentPartParams)
        && params.WriteMembers(request, structNode);
}

bool AddAttachmentGetDataParams(XmlRpcRequest& request, const GetDataParams& params)
{
    XmlNode structNode;
    // Attachments have no params part, so DocumentPartParams is not sent even when it is set.
    return AddStruct(request, structNode) && request.AddStringMember(structNode, u"attachment_guid"_s, params.guid)
        && request.AddBoolMember(structNode, u"attachment_info"_s, params.parts & DocumentPartInfo)
        && request.AddBoolMember(structNode, u"attachment_data"_s, params.parts & DocumentPartData)
        && params.WriteMembers(request, structNode);
}

bool AddDownloadListParams(XmlRpcRequest& request, const DownloadListParams& params)
{
    XmlNode structNode;
    return AddStruct(request, structNode) && params.WriteMembers(request, structNode)
        && request.AddStringArrayMember(structNode, params.memberName, params.guids);
}

bool AddPostDataParams(XmlRpcRequest& request, const PostDataParams& params)
{
    XmlNode structNode;
    return AddStruct(request, structNode) && params.WriteMembers(request, structNode);
}

bool PostDataParams::WriteMembers(XmlRpcRequest& request, XmlNode& structNode) const
{
    // The common members go into the outer struct, and everything about the document goes into the
    // nested struct "document".
    if (!CommonParams::WriteMembers(request, structNode))
        return false;
    XmlNode document;
    if (!request.AddStructMember(structNode, u"document"_s, document)) {
        WriteLog(u"Failed to add document struct node!"_s);
        return false;
    }
    // The GUID and the three part booleans come before any part's members.
    if (!(request.AddStringMember(document, u"document_guid"_s, guid)
            && request.AddBoolMember(document, u"document_info"_s, parts & DocumentPartInfo)
            && request.AddBoolMember(document, u"document_data"_s, parts & DocumentPartData)
            && request.AddBoolMember(document, u"document_param"_s, parts & DocumentPartParams))) {
        WriteLog(u"Failed to add document info!"_s);
        return false;
    }
    // withInfo is computed once because the params and data writers both need it to decide whether
    // to write their own time and MD5 pair.
    const bool withInfo = parts & DocumentPartInfo;
    if (withInfo && !WriteInfoMembers(request, document, bundle))
        return false;
    if ((parts & DocumentPartParams) && !WriteParamMembers(request, document, bundle, withInfo))
        return false;
    // Data goes last. With no data flag the result is true and the stream is never touched.
    // Example: parts = DocumentPartData alone writes dt_data_modified, data_md5, then
    // document_zip_data.
    return !(parts & DocumentPartData) || WriteDataMembers(request, document, bundle, withInfo);
}
