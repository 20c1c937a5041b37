/*
 * Parses one methodResponse and hands its result to callers. Load first clears every field, then
 * records either the fault, with its code and text, or the first param's value node and the name
 * of its type element. GetStruct, GetStructArray and DeliverResult read only those stored fields
 * and refuse any fault. The Base64 table given to Load is kept and passed on to every struct read
 * from the value.
 */
#include "sync/XmlRpcResponse.h"

#include "common/AppEnvironment.h"
#include "common/MessageText.h"

using namespace Qt::StringLiterals;

namespace {

void WriteLog(const QString& text)
{
    GetAppEnvironment()->WriteLog(text);
}

bool LoadFault(const XmlTreeNode& valueNode, XmlRpcFault& fault)
{
    XmlRpcStruct members;
    if (!members.LoadFromValue(valueNode)) {
        WriteLog(u"Failed to load fault struct!"_s);
        return false;
    }
    // The && means faultString is not read when faultCode is missing, and a fault without either
    // member loads as false.
    return members.GetInt(u"faultCode"_s, fault.faultCode) && members.GetString(u"faultString"_s, fault.faultString);
}

} // namespace

// This default refuses every struct, so a result that reports Kind::Struct without overriding
// SetStruct makes DeliverResult fail.
bool XmlRpcResult::SetStruct(const XmlRpcStruct&)
{
    return false;
}

bool XmlRpcResponse::Load(const QString& text, const QSharedPointer<const ReplyBase64Values>& base64Values)
{
    // Every field is reset before parsing, so a reused response keeps nothing from an earlier
    // reply, even when this load fails.
    base64Values_ = base64Values;
    root_.Clear();
    value_.Clear();
    valueType_.clear();
    fault_ = false;
    faultValue_ = {};

    if (!document_.LoadXml(text)) {
        WriteLog(u"Failed to load result xml text"_s);
        return false;
    }
    if (!document_.FindChild(u"methodResponse"_s, root_)) {
        WriteLog(u"Failed to get root node name: methodResponse"_s);
        return false;
    }
    XmlTreeNode faultValue;
    // The fault is looked for before params, so a reply holding both is read as a fault.
    if (root_.GetNodeByPath(u"fault/value"_s, faultValue)) {
        fault_ = true;
        if (!LoadFault(faultValue, faultValue_)) {
            WriteLog(u"Failed to load fault struct!"_s);
            return false;
        }
        return true;
    }
    if (!root_.GetNodeByPath(u"params/param/value"_s, value_)) {
        WriteLog(u"Failed to find methodResponse value node!"_s);
        return false;
    }
    XmlTreeNode typeNode;
    if (!value_.GetFirstChildElement(typeNode)) {
        WriteLog(u"Failed to find methodResponse value type node!"_s);
        return false;
    }
    // For a value holding a struct, the type is "struct". A value holding bare text has no child
    // element, so it already failed above.
    valueType_ = typeNode.GetName();
    return true;
}

bool XmlRpcResponse::GetStruct(XmlRpcStruct& value) const
{
    if (fault_) {
        WriteLog(u"Xmlrpc failed!"_s);
        return false;
    }
    if (valueType_ != u"struct"_s) {
        WriteLog(FormatMessageText(u"Type is not a struct value: %1"_s, valueType_));
        return false;
    }
    const bool loaded = value.LoadFromValue(value_, base64Values_);
    // SetValid also clears a flag left from an earlier load, so a failed load leaves the struct's
    // FindValid-based getters refusing it.
    value.SetValid(loaded);
    return loaded;
}

bool XmlRpcResponse::GetStructArray(QList<XmlRpcStruct>& structs) const
{
    if (fault_) {
        WriteLog(u"Xmlrpc failed!"_s);
        return false;
    }
    if (valueType_ != u"array"_s) {
        WriteLog(FormatMessageText(u"Type is not an array value: %1"_s, valueType_));
        return false;
    }
    XmlTreeNode arrayNode;
    if (!value_.FindChild(u"array"_s, arrayNode)) {
        WriteLog(u"Failed to find array node"_s);
        return false;
    }
    return LoadStructArray(arrayNode, structs, base64Values_);
}

bool XmlRpcResponse::DeliverResult(XmlRpcResult& result) const
{
    if (fault_) {
        WriteLog(u"Xmlrpc failed!"_s);
        return false;
    }
    // The switch has no default, so a kind not listed falls through to the log line below.
    switch (result.GetType()) {
    case XmlRpcResult::Kind::None:
        return true;
    case XmlRpcResult::Kind::Struct: {
        XmlRpcStruct value;
        if (!GetStruct(value)) {
            WriteLog(u"Failed to get struct value!"_s);
            return false;
        }
        return result.SetStruct(value);
    }
    }
    WriteLog(u"Unknown data type!"_s);
    return false;
}
