#pragma once

#include "common/StringUtils.h"
#include "common/XmlTree.h"
#include "database/SqlValueText.h"
#include "sync/ReplyBase64Values.h"

#include <QDateTime>
#include <QIODevice>
#include <QList>
#include <QMap>
#include <QSharedPointer>
#include <QString>

// Values of received XML-RPC documents. A value keeps references to its nodes (which keep the
// document alive), so a member's text is read only when a getter asks for it.

struct XmlRpcValue
{
    QString type; // the name of the type element; "string" for a value holding bare text
    QString text; // the type element's text (not read for a struct)
    XmlTreeNode arrayNode; // set for an array
    XmlTreeNode structNode; // set for a struct

    bool Load(const XmlTreeNode& valueNode);
};

struct XmlRpcMember : XmlRpcValue
{
    QString name;

    bool Load(const XmlTreeNode& memberNode);
};

// A received struct. The getters are lenient about types where the text can serve (a version
// sent as a string reads as a number, with a warning line for a type that is not the expected
// one) and strict where it cannot (base64, struct and array members must be of that type). Every
// getter logs its own failure; a missing member is a failure.
class XmlRpcStruct
{
public:
    // Adds the struct's members (a repeated name keeps the later member) and marks it valid.
    // base64Values: the texts taken out of the reply before it was read, which its base64 members
    // may refer to.
    bool Load(const XmlTreeNode& structNode, const QSharedPointer<const ReplyBase64Values>& base64Values = {});
    // Load of the struct element inside a value element.
    bool LoadFromValue(const XmlTreeNode& valueNode, const QSharedPointer<const ReplyBase64Values>& base64Values = {});

    bool IsValid() const { return valid_; }
    void SetValid(bool valid) { valid_ = valid; }

    bool GetString(const QString& name, QString& text) const;
    bool GetStringAndType(const QString& name, QString& text, QString& type) const;
    // The leading decimal number of the text; a text that is not exactly that number (007,
    // 25.0, 12abc) is read all the same, with a log line.
    bool GetInt(const QString& name, int& value) const;
    bool GetUInt(const QString& name, quint32& value) const;
    bool GetInt64(const QString& name, qint64& value) const;
    // True for a non-zero number (so the text "true" reads as false, with a log line).
    bool GetBool(const QString& name, bool& value) const;
    // RRGGBB text.
    bool GetColor(const QString& name, ColorRef& color) const;
    enum class TimeRead
    {
        Read,
        Missing,
        NotATime,
    };
    // A dateTime.iso8601 value, or a string "yyyy-MM-dd hh:mm:ss", as the clock reading it names
    // (common/WallClock.h), whatever the local clock did then. Nothing is logged: `text` holds the
    // member's text, so the caller can name its object with a value that is no date.
    TimeRead ReadTime(const QString& name, QDateTime& time, QString& text) const;
    // ReadTime that logs every failure.
    bool GetTime(const QString& name, QDateTime& time) const;
    // Decodes a base64 member into the stream, which is emptied first (a memory stream takes the
    // decoded bytes without a copy); a text that is not strict Base64 fails.
    bool GetBase64(const QString& name, QIODevice& stream) const;
    bool GetStruct(const QString& name, XmlRpcStruct& value) const;
    bool GetArray(const QString& name, QList<XmlRpcValue>& values) const;
    // An array of simple values; fails at the first struct or array element.
    bool GetStringArray(const QString& name, StringArray& texts) const;
    bool GetStructArray(const QString& name, QList<XmlRpcStruct>& structs) const;

private:
    const XmlRpcMember* Find(const QString& name) const;
    const XmlRpcMember* FindValid(const QString& name) const;
    // The member when it holds an array, else null (logged).
    const XmlRpcMember* FindArray(const QString& name) const;

    QMap<QString, XmlRpcMember> members_;
    QSharedPointer<const ReplyBase64Values> base64Values_;
    bool valid_ = false;
};

// The values inside an array element, in document order; values read before a failure stay.
bool LoadValueArray(const XmlTreeNode& arrayNode, QList<XmlRpcValue>& values);
bool LoadStructArray(const XmlTreeNode& arrayNode, QList<XmlRpcStruct>& structs,
    const QSharedPointer<const ReplyBase64Values>& base64Values = {});

// The XML-RPC time text yyyyMMddThh:mm:ss (no zone) as the clock reading it names; on failure
// error holds the reason ("Invalid date time format" or one of its forms).
bool ParseIso8601(const QString& text, QDateTime& time, QString& error);
