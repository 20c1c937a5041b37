#pragma once

#include "common/StringUtils.h"
#include "common/XmlDocument.h"
#include "database/Records.h"
#include "sync/HttpClient.h"

#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QString>

// One methodCall, built as a document and sent as the body of a POST. Callers add a param (in
// this system always one struct) and fill it member by member. When any step of building fails
// the request is spoiled: WriteTo refuses it, so a half-built request never reaches a server.
class XmlRpcRequest final : public HttpRequestWriter
{
public:
    explicit XmlRpcRequest(const QString& methodName);

    // Appends a new param below params with the elements of the path ("param/value/struct") and
    // hands out the last one.
    bool AddParam(const QString& path, XmlNode& node);

    bool AddStringMember(XmlNode& structNode, const QString& name, const QString& text);
    bool AddBoolMember(XmlNode& structNode, const QString& name, bool flag);
    bool AddIntMember(XmlNode& structNode, const QString& name, qint32 value);
    // The whole stream from its start, as Base64 in lines of 76 characters. The text is made only as
    // the request goes out; a memory stream's bytes are shared, not copied.
    bool AddBase64Member(XmlNode& structNode, const QString& name, QIODevice& stream);
    bool AddTimeMember(XmlNode& structNode, const QString& name, const QDateTime& time);
    // An array of untyped values, one per text, which XML-RPC reads as strings.
    bool AddStringArrayMember(XmlNode& structNode, const QString& name, const StringArray& texts);
    // An array of structs with the string members "param_name" and "param_value".
    bool AddParamArrayMember(XmlNode& structNode, const QString& name, const DocumentParamList& params);
    // A struct member; the caller fills the struct handed out.
    bool AddStructMember(XmlNode& structNode, const QString& name, XmlNode& memberStruct);

    // The XML declaration and the methodCall in UTF-8 with CR LF line ends, with the header lines
    // "Content-Type: text/xml" and "Content-length" (the body's bytes).
    bool WriteTo(QByteArray& headerText, HttpRequestBody& body) override;

    const QString& GetMethodName() const { return methodName_; }

private:
    bool FindParamsNode(XmlNode& params);
    bool AddMemberNode(XmlNode& structNode, const QString& name, const QString& type, XmlNode& typeNode);
    bool AddMember(XmlNode& structNode, const QString& name, const QString& type, const QString& text);
    bool AddArrayData(XmlNode& structNode, const QString& name, XmlNode& data);
    // Marks the request spoiled when a building step failed; returns the step's result.
    bool Check(bool result);

    // Data of base64 members: the document holds a mark in place of each one's text, which the
    // body replaces with the text as it is sent.
    struct Base64Data
    {
        QString mark;
        QByteArray data;
    };

    QString methodName_;
    XmlDocument document_;
    QList<Base64Data> base64Data_;
    bool valid_ = false;
    bool spoiled_ = false;
};

// The XML-RPC time text yyyyMMddThh:mm:ss of a clock reading as it reads (a moment as the local
// clock reads it), so a served time goes back byte for byte. An unset time is sent as the start
// of 1970, which is what the servers have always received for it.
QString FormatIso8601(const QDateTime& time);
