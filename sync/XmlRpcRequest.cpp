/*
 * Builds an XML-RPC methodCall document and serializes it into an HTTP request body. The
 * constructor makes the methodCall, methodName and params skeleton, the Add methods append
 * parameters and struct members, and WriteTo renders the XML. Two flags guard sending: valid_
 * records whether the skeleton was built, and spoiled_ is set by Check when an addition fails,
 * after which WriteTo sends nothing. Base64 data never enters the tree. Each such member holds
 * only a unique mark, which WriteTo replaces in the body with the encoded data.
 */
#include "sync/XmlRpcRequest.h"

#include "common/AppEnvironment.h"
#include "common/Base64.h"
#include "common/Charset.h"
#include "common/MessageText.h"
#include "common/NumberText.h"
#include "common/StreamUtils.h"

#include <QUuid>

using namespace Qt::StringLiterals;

namespace {

void WriteLog(const QString& text)
{
    GetAppEnvironment()->WriteLog(text);
}

} // namespace

XmlRpcRequest::XmlRpcRequest(const QString& methodName)
    : methodName_(methodName)
{
    document_.Reset();
    XmlNode methodCall;
    XmlNode methodNameNode;
    XmlNode params;
    // The && chain stops at the first failed step, so valid_ is true only when all four succeed.
    valid_ = document_.AppendChild(u"methodCall"_s, methodCall)
        && methodCall.AppendChild(u"methodName"_s, methodNameNode) && methodNameNode.SetText(methodName)
        && methodCall.AppendChild(u"params"_s, params);
}

// Check passes the result through. Once it sees a false, spoiled_ is set, and nothing in this code
// clears it.
bool XmlRpcRequest::Check(bool result)
{
    if (!result)
        spoiled_ = true;
    return result;
}

// The params node is looked up afresh on each addition rather than kept.
bool XmlRpcRequest::FindParamsNode(XmlNode& params)
{
    if (!valid_)
        return false;
    XmlNode methodCall;
    if (!document_.FindChild(u"methodCall"_s, methodCall)) {
        WriteLog(u"Failed to find methodCall node!"_s);
        return false;
    }
    if (!methodCall.FindChild(u"params"_s, params)) {
        WriteLog(u"Failed to find methodCall/params node!"_s);
        return false;
    }
    return true;
}

bool XmlRpcRequest::AddParam(const QString& path, XmlNode& node)
{
    XmlNode params;
    if (!FindParamsNode(params))
        return Check(false);
    if (!params.AppendNodeByPath(path, node)) {
        WriteLog(FormatMessageText(u"Failed to append node in methodCall/params: %1"_s, path));
        return Check(false);
    }
    return true;
}

bool XmlRpcRequest::AddMemberNode(XmlNode& structNode, const QString& name, const QString& type, XmlNode& typeNode)
{
    XmlNode member;
    // Returns false without Check. Its callers AddMember, AddArrayData and AddStructMember pass
    // the failure through Check.
    if (!valid_ || !structNode.AppendChild(u"member"_s, member))
        return false;
    if (!member.SetChildText(u"name"_s, name)) {
        WriteLog(u"Failed to set struct member name!"_s);
        return false;
    }
    // The type "int", for example, makes member/value/int, which is handed back in typeNode to
    // receive the text.
    if (!member.AppendNodeByPath(u"value/"_s + type, typeNode)) {
        WriteLog(u"Failed to set struct member value text!"_s);
        return false;
    }
    return true;
}

bool XmlRpcRequest::AddMember(XmlNode& structNode, const QString& name, const QString& type, const QString& text)
{
    XmlNode typeNode;
    if (!AddMemberNode(structNode, name, type, typeNode)) {
        WriteLog(u"Failed to add struct member node!"_s);
        return Check(false);
    }
    return Check(typeNode.SetText(text));
}

bool XmlRpcRequest::AddStringMember(XmlNode& structNode, const QString& name, const QString& text)
{
    return AddMember(structNode, name, u"string"_s, text);
}

bool XmlRpcRequest::AddBoolMember(XmlNode& structNode, const QString& name, bool flag)
{
    return AddMember(structNode, name, u"boolean"_s, flag ? u"1"_s : u"0"_s);
}

bool XmlRpcRequest::AddIntMember(XmlNode& structNode, const QString& name, qint32 value)
{
    return AddMember(structNode, name, u"int"_s, IntToString(value));
}

bool XmlRpcRequest::AddBase64Member(XmlNode& structNode, const QString& name, QIODevice& stream)
{
    Base64Data member;
    if (!ReadWholeStream(stream, member.data)) {
        WriteLog(u"Failed to base64 stream!"_s);
        return Check(false);
    }
    // A mark no text of a request holds, made afresh for each member.
    member.mark = u"base64-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!AddMember(structNode, name, u"base64"_s, member.mark))
        return false;
    base64Data_.append(member);
    return true;
}

bool XmlRpcRequest::AddTimeMember(XmlNode& structNode, const QString& name, const QDateTime& time)
{
    return AddMember(structNode, name, u"dateTime.iso8601"_s, FormatIso8601(time));
}

bool XmlRpcRequest::AddArrayData(XmlNode& structNode, const QString& name, XmlNode& data)
{
    XmlNode array;
    if (!AddMemberNode(structNode, name, u"array"_s, array)) {
        WriteLog(u"Failed to add struct member node: array!"_s);
        return Check(false);
    }
    if (!array.AppendChild(u"data"_s, data)) {
        WriteLog(u"Failed to add array data node!"_s);
        return Check(false);
    }
    return true;
}

bool XmlRpcRequest::AddStringArrayMember(XmlNode& structNode, const QString& name, const StringArray& texts)
{
    XmlNode data;
    if (!AddArrayData(structNode, name, data))
        return false;
    for (const QString& text : texts) {
        XmlNode value;
        if (!data.AppendChild(u"value"_s, value)) {
            WriteLog(u"Failed to add array element value node!"_s);
            return Check(false);
        }
        if (!value.SetText(text)) {
            WriteLog(u"Failed to add string array element data"_s);
            return Check(false);
        }
    }
    return true;
}

bool XmlRpcRequest::AddParamArrayMember(XmlNode& structNode, const QString& name, const DocumentParamList& params)
{
    XmlNode data;
    if (!AddArrayData(structNode, name, data))
        return false;
    for (const DocumentParamRecord& param : params) {
        XmlNode value;
        XmlNode paramStruct;
        if (!data.AppendChild(u"value"_s, value)) {
            WriteLog(u"Failed to add array element value node!"_s);
            return Check(false);
        }
        if (!value.AppendChild(u"struct"_s, paramStruct)) {
            WriteLog(u"Failed to add array element value struct node!"_s);
            return Check(false);
        }
        // AddStringMember already runs its failure through Check, so the bare false here still
        // spoils the request.
        if (!AddStringMember(paramStruct, u"param_name"_s, param.name)
            || !AddStringMember(paramStruct, u"param_value"_s, param.value)) {
            WriteLog(u"Failed to add struct array element data"_s);
            return false;
        }
    }
    return true;
}

bool XmlRpcRequest::AddStructMember(XmlNode& structNode, const QString& name, XmlNode& memberStruct)
{
    return Check(AddMemberNode(structNode, name, u"struct"_s, memberStruct));
}

bool XmlRpcRequest::WriteTo(QByteArray& headerText, HttpRequestBody& body)
{
    if (!valid_)
        return false;
    if (spoiled_) {
        WriteLog(FormatMessageText(u"Request %1 was not built completely; nothing is sent"_s, methodName_));
        return false;
    }
    // The pretty form only for a request whose text is short, data included.
    qsizetype dataLength = 0;
    for (const Base64Data& member : std::as_const(base64Data_))
        dataLength += Base64TextSize(member.data.size()) - member.mark.size();
    const bool withData = !base64Data_.isEmpty();
    QString xml;
    // Without data, the pretty form is rendered at once. With data, the compact form comes first,
    // and the pretty form replaces it only when the compact length plus the data's growth stays
    // within kMaxPrettyXmlLength.
    if (!document_.GetXml(xml, !withData) || xml.isEmpty())
        return false;
    if (withData && xml.size() + dataLength <= kMaxPrettyXmlLength && !document_.GetXml(xml, true))
        return false;
    xml.prepend(u"<?xml version=\"1.0\"?>\n"_s);
    // Line ends become CRLF before the text is encoded, so the body's length counts them.
    ConvertLineEndsToCrLf(xml);
    const QByteArray text = UnicodeToMultiByte(kCodePageUtf8, xml);

    body = {};
    qsizetype done = 0;
    for (const Base64Data& member : std::as_const(base64Data_)) {
        const QByteArray mark = member.mark.toLatin1();
        // The search starts after the previous mark, so the marks must appear in the order of
        // base64Data_.
        const qsizetype at = text.indexOf(mark, done);
        // A mark that is not found, or that appears a second time (for example inside a string
        // value), means the text is not as built, so nothing is sent.
        if (at < 0 || text.indexOf(mark, at + mark.size()) >= 0) {
            WriteLog(FormatMessageText(u"Request %1 was not built completely; nothing is sent"_s, methodName_));
            return false;
        }
        // The text before the mark is appended first, then the encoded data in the mark's place,
        // and the search continues after the mark.
        body.Append(text.sliced(done, at - done));
        body.AppendBase64(member.data);
        done = at + mark.size();
    }
    body.Append(text.sliced(done));
    // Content-length counts the whole body, the Base64 data included.
    headerText = "Content-Type: text/xml\r\nContent-length: " + QByteArray::number(body.Size()) + "\r\n";
    return true;
}

QString FormatIso8601(const QDateTime& time)
{
    // An invalid time is sent as 1970-01-01 00:00:00 UTC, which formats as "19700101T00:00:00".
    const QDateTime reading = time.isValid() ? time : QDateTime(QDate(1970, 1, 1), QTime(0, 0), Qt::UTC);
    return reading.toString(u"yyyyMMdd'T'hh:mm:ss"_s);
}
