#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSharedPointer>
#include <QString>

#include <utility>

// The Base64 texts of a data reply, taken out of its bytes before its XML is read. A data file
// travels as Base64 inside the reply; read as XML it would be held several times over (as UTF-16,
// in the reader, in the tree), so its text stays in the reply's bytes, decoded only when a getter
// asks for it, and the XML holds a reference in its place.
class ReplyBase64Values final
{
public:
    // Takes the text of every base64 element of the reply that holds nothing but Base64
    // characters, white space and references to white space, and leaves a reference in its place;
    // reply then holds the rest. Comments, CDATA sections and processing instructions are passed
    // over, so only real base64 elements are taken. Null when there was none: the reply is as it
    // was. The bytes are read as ASCII, as every charset that XML-RPC replies come in has it; in
    // any other, no tag is found and nothing is taken.
    static QSharedPointer<const ReplyBase64Values> TakeFrom(QByteArray& reply);

    // The Base64 text that the reference stands for; false when the text is no reference of these.
    bool Find(const QString& reference, QByteArrayView& text) const;

private:
    // The reply as it came, with the references' texts in it.
    QByteArray source_;
    // Each reference is this, made afresh for each reply so that no reply can forge one, and the
    // text's number.
    QString prefix_;
    QList<std::pair<qsizetype, qsizetype>> texts_;
};
