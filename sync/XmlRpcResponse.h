#pragma once

#include "common/XmlTree.h"
#include "sync/XmlRpcFault.h"
#include "sync/XmlRpcValue.h"

#include <QList>
#include <QString>

// The receiver of one call's result: it says what it wants and takes it.
class XmlRpcResult
{
public:
    enum class Kind
    {
        None, // any reply that is not a fault will do; nothing is read
        Struct,
    };

    virtual ~XmlRpcResult() = default;

    virtual Kind GetType() const = 0;
    // Takes the returned struct; false when it is not what the caller needs.
    virtual bool SetStruct(const XmlRpcStruct& value);
};

class XmlRpcNoResult final : public XmlRpcResult
{
public:
    Kind GetType() const override { return Kind::None; }
};

// The base of every result that is read from a returned struct.
class XmlRpcStructResult : public XmlRpcResult
{
public:
    Kind GetType() const override { return Kind::Struct; }
};

// One methodResponse: either a fault or a single value.
class XmlRpcResponse final
{
public:
    // Parses the reply and finds its fault or its value. A well-formed fault loads with true and
    // IsFault set; a fault without its code or text loads with false (IsFault still set).
    // base64Values: the Base64 texts taken out of the reply before, to which the text refers.
    bool Load(const QString& text, const QSharedPointer<const ReplyBase64Values>& base64Values = {});

    bool IsFault() const { return fault_; }
    const XmlRpcFault& GetFault() const { return faultValue_; }

    // The value as a struct; the struct's valid flag is the result.
    bool GetStruct(XmlRpcStruct& value) const;
    // The value as an array of structs; the structs read before a failure stay.
    bool GetStructArray(QList<XmlRpcStruct>& structs) const;
    // Hands the value to the result in the form it asks for.
    bool DeliverResult(XmlRpcResult& result) const;

private:
    XmlTree document_;
    QSharedPointer<const ReplyBase64Values> base64Values_;
    XmlTreeNode root_;
    XmlTreeNode value_;
    QString valueType_;
    bool fault_ = false;
    XmlRpcFault faultValue_;
};
