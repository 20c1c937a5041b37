/*
 * Reads the nodes of a received XML-RPC reply into objects a caller can query. A value records its
 * type element's name and either its text or its array or struct node, and a member adds its name.
 * A struct gathers its members in a map by name, and its getters convert a member's text only when
 * asked. Nested structs and struct arrays receive the same Base64 table as the struct they come
 * from.
 */
#include "sync/XmlRpcValue.h"

#include "common/AppEnvironment.h"
#include "common/Base64.h"
#include "common/MessageText.h"

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// The child nodes of a struct or of an array's data: only elements belong there. An empty one
// still holds the line break the sender put between its tags, which the XML reader keeps as text
// because no element stands beside it.
bool GetContainerChildren(const XmlTreeNode& container, QList<XmlTreeNode>& children)
{
    if (!container.GetChildNodes(children))
        return false;
    // Only text nodes that are blank after trimming are dropped. A text node with other characters
    // stays and reaches the loaders like any other child.
    children.removeIf([](const XmlTreeNode& child) {
        QString text;
        return child.GetName() == u"#text"_s && child.GetText(text) && text.trimmed().isEmpty();
    });
    return true;
}

void WriteLog(const QString& text)
{
    GetAppEnvironment()->WriteLog(text);
}

// The number at the start of the text, as C's ato* functions read it: blanks, a sign, then
// digits up to the first other character; no digits give 0, and a number beyond the range gives
// the nearest bound.
qint64 LeadingInteger(const QString& text, qint64 lowest, qint64 highest)
{
    qsizetype i = 0;
    while (i < text.size() && text.at(i).isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == u'+' || text.at(i) == u'-')) {
        negative = text.at(i) == u'-';
        ++i;
    }
    // The bound the magnitude may reach. Computing -(lowest + 1) + 1 never negates the lowest
    // value itself. With int bounds this gives 2147483648 after '-' and 2147483647 otherwise.
    const quint64 limit = negative ? static_cast<quint64>(-(lowest + 1)) + 1 : static_cast<quint64>(highest);
    quint64 magnitude = 0;
    for (; i < text.size() && text.at(i) >= u'0' && text.at(i) <= u'9'; ++i) {
        const auto digit = static_cast<quint64>(text.at(i).unicode() - u'0');
        // Tests whether magnitude * 10 + digit would exceed limit, without overflowing. With limit
        // 2147483647 and magnitude 214748364, digit 8 gives 214748363 here, so the value clamps
        // and the remaining digits are skipped. Digit 7 gives exactly 2147483647.
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    // The negation is done in unsigned arithmetic, so a magnitude of 2147483648 comes back as
    // -2147483648. For example, "  -12ab" skips the blanks, takes the sign and reads 12, giving
    // -12.
    return negative ? static_cast<qint64>(0 - magnitude) : static_cast<qint64>(magnitude);
}

void WarnType(const XmlRpcMember& member, const QString& expected)
{
    WriteLog(FormatMessageText(
        u"Warning: The type of the struct member %1 is %2, it is not %3."_s, member.name, member.type, expected));
}

bool IsSimpleType(const QString& type)
{
    return type != u"array"_s && type != u"struct"_s;
}

} // namespace

bool XmlRpcValue::Load(const XmlTreeNode& valueNode)
{
    XmlTreeNode typeNode;
    // Only the first child element names the type. Array and struct nodes are kept with empty
    // text, and any other type's element text is read.
    if (valueNode.GetFirstChildElement(typeNode)) {
        type = typeNode.GetName();
        if (type == u"array"_s) {
            arrayNode = typeNode;
        } else if (type == u"struct"_s) {
            structNode = typeNode;
        } else if (!typeNode.GetText(text)) {
            WriteLog(u"Failed to get value text"_s);
            return false;
        }
        return true;
    }
    // A value without a type element holds a string.
    type = u"string"_s;
    if (!valueNode.GetText(text)) {
        WriteLog(u"Failed to get value type node"_s);
        return false;
    }
    return true;
}

bool XmlRpcMember::Load(const XmlTreeNode& memberNode)
{
    // Any child named other than name or value fails the whole member.
    QList<XmlTreeNode> children;
    memberNode.GetChildNodes(children);
    for (const XmlTreeNode& child : children) {
        const QString childName = child.GetName();
        if (childName == u"name"_s) {
            child.GetText(name);
        } else if (childName == u"value"_s) {
            if (!XmlRpcValue::Load(child))
                return false;
        } else {
            WriteLog(FormatMessageText(u"%1 is not a valid value node:"_s, childName));
            return false;
        }
    }
    if (name.isEmpty()) {
        WriteLog(u"struct dose not contain a valid name!"_s);
        return false;
    }
    // A member without a value element reaches here with an empty type, since only
    // XmlRpcValue::Load sets the type.
    if (type.isEmpty()) {
        WriteLog(u"struct dose not contain a valid type!"_s);
        return false;
    }
    return true;
}

bool XmlRpcStruct::Load(const XmlTreeNode& structNode, const QSharedPointer<const ReplyBase64Values>& base64Values)
{
    // members_ is never cleared, so loading again adds to the members already held. After a
    // failure, the members inserted so far stay and valid_ keeps its earlier value.
    base64Values_ = base64Values;
    QList<XmlTreeNode> children;
    if (!GetContainerChildren(structNode, children)) {
        WriteLog(u"Failed to get struct member nodes"_s);
        return false;
    }
    for (const XmlTreeNode& child : children) {
        const QString childName = child.GetName();
        if (childName != u"member"_s) {
            WriteLog(FormatMessageText(u"%1 is ot a valid struct member node!"_s, childName));
            return false;
        }
        XmlRpcMember member;
        if (!member.Load(child)) {
            WriteLog(u"Failed to load struct member!"_s);
            return false;
        }
        members_.insert(member.name, member);
    }
    valid_ = true;
    return true;
}

bool XmlRpcStruct::LoadFromValue(
    const XmlTreeNode& valueNode, const QSharedPointer<const ReplyBase64Values>& base64Values)
{
    XmlTreeNode structNode;
    if (!valueNode.FindChild(u"struct"_s, structNode)) {
        WriteLog(u"Failed to get struct node in value!"_s);
        return false;
    }
    return Load(structNode, base64Values);
}

const XmlRpcMember* XmlRpcStruct::Find(const QString& name) const
{
    const auto found = members_.constFind(name);
    if (found == members_.cend()) {
        WriteLog(FormatMessageText(u"Failed to find struct member %1"_s, name));
        return nullptr;
    }
    return &found.value();
}

const XmlRpcMember* XmlRpcStruct::FindValid(const QString& name) const
{
    // Find skips this check, so GetBase64 and GetStruct still read a struct that is not marked
    // valid, while the other getters refuse it.
    if (!valid_) {
        WriteLog(u"struct is not valid"_s);
        return nullptr;
    }
    return Find(name);
}

bool XmlRpcStruct::GetString(const QString& name, QString& text) const
{
    const XmlRpcMember* member = FindValid(name);
    if (member == nullptr)
        return false;
    if (member->type != u"string"_s)
        WarnType(*member, u"a string"_s);
    text = member->text;
    return true;
}

bool XmlRpcStruct::GetStringAndType(const QString& name, QString& text, QString& type) const
{
    const XmlRpcMember* member = FindValid(name);
    if (member == nullptr)
        return false;
    text = member->text;
    type = member->type;
    return true;
}

bool XmlRpcStruct::GetInt(const QString& name, int& value) const
{
    const XmlRpcMember* member = FindValid(name);
    if (member == nullptr)
        return false;
    // A string is accepted without a warning, since its text is parsed the same way. Any other
    // type only logs a warning, and its text is parsed as well.
    if (member->type != u"int"_s && member->type != u"i4"_s && member->type != u"string"_s)
        WarnType(*member, u"a integer"_s);
    value = static_cast<int>(
        LeadingInteger(member->text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    // The round trip only detects text that is not the plain number. "007" reads as 7 and logs,
    // "abc" reads as 0 and logs, and true is returned in both cases.
    if (QString::number(value) != member->text)
        WriteLog(FormatMessageText(u"Failed to convert %1 to int"_s, member->text));
    return true;
}

bool XmlRpcStruct::GetUInt(const QString& name, quint32& value) const
{
    int number = 0;
    if (!GetInt(name, number))
        return false;
    // The value passes through int first, so "-1" becomes 4294967295 and "3000000000" is clamped
    // to 2147483647 before the cast.
    value = static_cast<quint32>(number);
    return true;
}

bool XmlRpcStruct::GetInt64(const QString& name, qint64& value) const
{
    QString text;
    // Going through GetString means a member typed int logs a type warning. Nothing checks that
    // the whole text was the number.
    if (!GetString(name, text)) {
        WriteLog(FormatMessageText(u"Failed to get member %1"_s, name));
        return false;
    }
    value = LeadingInteger(text, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    return true;
}

bool XmlRpcStruct::GetBool(const QString& name, bool& value) const
{
    const XmlRpcMember* member = FindValid(name);
    if (member == nullptr)
        return false;
    if (member->type != u"boolean"_s)
        WarnType(*member, u"a boolean"_s);
    // The text is parsed with int bounds, so "1" and "2" both give true without a log line, and
    // "0" gives false.
    const qint64 number
        = LeadingInteger(member->text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    if (QString::number(number) != member->text)
        WriteLog(FormatMessageText(u"Failed to convert %1 to bool"_s, member->text));
    value = number != 0;
    return true;
}

bool XmlRpcStruct::GetColor(const QString& name, ColorRef& color) const
{
    QString text;
    if (!GetString(name, text)) {
        WriteLog(FormatMessageText(u"Failed to get member %1"_s, name));
        return false;
    }
    color = StringToColor(text);
    return true;
}

XmlRpcStruct::TimeRead XmlRpcStruct::ReadTime(const QString& name, QDateTime& time, QString& text) const
{
    QString type;
    if (!GetStringAndType(name, text, type))
        return TimeRead::Missing;
    QString error;
    // The member's type picks the parser: dateTime.iso8601 goes to ParseIso8601, and every other
    // type, string included, goes to StringToTime. Missing covers both an absent member and a
    // struct that is not valid.
    const bool parsed
        = type == u"dateTime.iso8601"_s ? ParseIso8601(text, time, error) : StringToTime(text, time, error);
    return parsed ? TimeRead::Read : TimeRead::NotATime;
}

bool XmlRpcStruct::GetTime(const QString& name, QDateTime& time) const
{
    QString text;
    switch (ReadTime(name, time, text)) {
    case TimeRead::Read:
        return true;
    case TimeRead::Missing:
        WriteLog(FormatMessageText(u"Failed to get member %1"_s, name));
        return false;
    case TimeRead::NotATime:
        break;
    }
    WriteLog(FormatMessageText(u"The member %1 is no date: \"%2\""_s, name, text));
    return false;
}

bool XmlRpcStruct::GetBase64(const QString& name, QIODevice& stream) const
{
    const XmlRpcMember* member = Find(name);
    if (member == nullptr)
        return false;
    if (member->type != u"base64"_s) {
        WriteLog(FormatMessageText(
            u"The type of the struct member %1 is %2, it is not a base64 value."_s, member->name, member->type));
        return false;
    }
    QByteArrayView text;
    QByteArray ownText;
    // The member's text is tried as a key into the shared Base64 table, and without a table or a
    // match the text itself is decoded. ownText is declared outside the if, so the view still
    // points at live bytes when Base64ToStream reads them.
    if (!base64Values_ || !base64Values_->Find(member->text, text)) {
        ownText = member->text.toLatin1();
        text = ownText;
    }
    if (!Base64ToStream(text, stream)) {
        WriteLog(FormatMessageText(u"The struct member %1 is not valid base64."_s, member->name));
        return false;
    }
    return true;
}

bool XmlRpcStruct::GetStruct(const QString& name, XmlRpcStruct& value) const
{
    const XmlRpcMember* member = Find(name);
    if (member == nullptr)
        return false;
    if (member->type != u"struct"_s) {
        WriteLog(FormatMessageText(
            u"The type of the struct member %1 is %2, it is not an struct."_s, member->name, member->type));
        return false;
    }
    if (!member->structNode.IsValid()) {
        WriteLog(FormatMessageText(u"Struct node is invalid: %1"_s, name));
        return false;
    }
    // The nested struct shares this struct's Base64 table, so its base64 members are looked up the
    // same way.
    return value.Load(member->structNode, base64Values_);
}

const XmlRpcMember* XmlRpcStruct::FindArray(const QString& name) const
{
    const XmlRpcMember* member = FindValid(name);
    if (member == nullptr)
        return nullptr;
    if (member->type != u"array"_s) {
        WriteLog(FormatMessageText(
            u"The type of the struct member %1 is %2, it is not an array."_s, member->name, member->type));
        return nullptr;
    }
    if (!member->arrayNode.IsValid()) {
        WriteLog(FormatMessageText(u"Array node is invalid: %1"_s, name));
        return nullptr;
    }
    return member;
}

bool XmlRpcStruct::GetArray(const QString& name, QList<XmlRpcValue>& values) const
{
    const XmlRpcMember* member = FindArray(name);
    return member != nullptr && LoadValueArray(member->arrayNode, values);
}

bool XmlRpcStruct::GetStringArray(const QString& name, StringArray& texts) const
{
    QList<XmlRpcValue> values;
    if (!GetArray(name, values)) {
        WriteLog(FormatMessageText(u"Failed to get value array: %1"_s, name));
        return false;
    }
    for (const XmlRpcValue& value : values) {
        if (!IsSimpleType(value.type)) {
            WriteLog(FormatMessageText(u"Array %1 element type is %2, not a simple value"_s, name, value.type));
            return false;
        }
        // texts is appended to, not cleared. Elements appended before a struct or array element
        // stay there when the call fails.
        texts.append(value.text);
    }
    return true;
}

bool XmlRpcStruct::GetStructArray(const QString& name, QList<XmlRpcStruct>& structs) const
{
    const XmlRpcMember* member = FindArray(name);
    return member != nullptr && LoadStructArray(member->arrayNode, structs, base64Values_);
}

namespace {

bool GetArrayElements(const XmlTreeNode& arrayNode, QList<XmlTreeNode>& elements)
{
    XmlTreeNode data;
    // Elements live in array/data, so an array without a data child fails instead of reading as
    // empty.
    if (!arrayNode.FindChild(u"data"_s, data)) {
        WriteLog(u"Failed to get array data node"_s);
        return false;
    }
    if (!GetContainerChildren(data, elements)) {
        WriteLog(u"Failed to get struct array element nodes"_s);
        return false;
    }
    return true;
}

} // namespace

bool LoadValueArray(const XmlTreeNode& arrayNode, QList<XmlRpcValue>& values)
{
    QList<XmlTreeNode> elements;
    if (!GetArrayElements(arrayNode, elements))
        return false;
    for (const XmlTreeNode& element : elements) {
        XmlRpcValue value;
        // A value that fails to load stops the loop, and the values before it are already
        // appended.
        if (!value.Load(element)) {
            WriteLog(u"Failed to load value"_s);
            return false;
        }
        values.append(value);
    }
    return true;
}

bool LoadStructArray(const XmlTreeNode& arrayNode, QList<XmlRpcStruct>& structs,
    const QSharedPointer<const ReplyBase64Values>& base64Values)
{
    QList<XmlTreeNode> elements;
    if (!GetArrayElements(arrayNode, elements))
        return false;
    for (const XmlTreeNode& element : elements) {
        XmlRpcStruct value;
        // Each element must be a value that wraps a struct. A string or array element fails the
        // whole load.
        if (!value.LoadFromValue(element, base64Values)) {
            WriteLog(u"Failed to load struct in array!"_s);
            return false;
        }
        structs.append(value);
    }
    return true;
}

bool ParseIso8601(const QString& text, QDateTime& time, QString& error)
{
    // Seventeen characters are the eight date digits, the T and hh:mm:ss. Any other length, or a T
    // in another place, fails before parsing.
    if (text.size() != 17 || text[8] != u'T') {
        error = u"Invalid date time format"_s;
        return false;
    }
    // yyyyMMddThh:mm:ss becomes the time text yyyy-MM-dd hh:mm:ss, which checks every character.
    QString timeText = text;
    // The dash goes in at 6 before the one at 4, so the first insertion does not shift the second,
    // and yyyyMMdd becomes yyyy-MM-dd.
    timeText[8] = u' ';
    timeText.insert(6, u'-');
    timeText.insert(4, u'-');
    return StringToTime(timeText, time, error);
}
