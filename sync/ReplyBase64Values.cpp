#include "sync/ReplyBase64Values.h"

#include <QUuid>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

bool IsXmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool IsBase64Character(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'
        || c == '=';
}

// The tag "<name>" or "</name>", with white space allowed before its '>', at the position; its
// length, or 0 when another stands there.
qsizetype TagAt(QByteArrayView bytes, qsizetype at, QByteArrayView tag)
{
    if (!bytes.sliced(at).startsWith(tag))
        return 0;
    qsizetype end = at + tag.size();
    while (end < bytes.size() && IsXmlSpace(bytes[end]))
        ++end;
    return end < bytes.size() && bytes[end] == '>' ? end + 1 - at : 0;
}

// A character reference ("&#13;", "&#xA;") to a white space character at the position: its length,
// or 0 for anything else.
qsizetype SpaceReferenceAt(QByteArrayView bytes, qsizetype at)
{
    // The longest reference to a space that still makes sense: "&#x0000000D;".
    const QByteArrayView rest = bytes.sliced(at).first(std::min<qsizetype>(bytes.size() - at, 16));
    if (!rest.startsWith("&#"))
        return 0;
    const bool hex = rest.size() > 2 && rest[2] == 'x';
    const qsizetype digits = hex ? 3 : 2;
    const qsizetype end = rest.indexOf(';');
    if (end <= digits)
        return 0;
    bool ok = false;
    const uint value = rest.sliced(digits, end - digits).toUInt(&ok, hex ? 16 : 10);
    return ok && value < 128 && IsXmlSpace(char(value)) ? end + 1 : 0;
}

// The text of a base64 element from the position to its end tag, when it holds only what is
// taken: the length of the text, else -1. references tells whether it holds references to spaces.
qsizetype Base64TextAt(QByteArrayView bytes, qsizetype at, bool& references)
{
    references = false;
    for (qsizetype i = at; i < bytes.size();) {
        const char c = bytes[i];
        if (IsBase64Character(c) || IsXmlSpace(c)) {
            ++i;
        } else if (const qsizetype reference = c == '&' ? SpaceReferenceAt(bytes, i) : 0) {
            references = true;
            i += reference;
        } else {
            return c == '<' && TagAt(bytes, i, "</base64") > 0 ? i - at : -1;
        }
    }
    return -1;
}

// Drops the references to spaces from the text in place: Base64 skips white space anyway. The new
// length.
qsizetype DropSpaceReferences(QByteArray& bytes, qsizetype at, qsizetype length)
{
    char* text = bytes.data();
    qsizetype kept = at;
    for (qsizetype i = at; i < at + length;) {
        const qsizetype reference = text[i] == '&' ? SpaceReferenceAt(bytes, i) : 0;
        if (reference > 0) {
            i += reference;
        } else {
            text[kept++] = text[i++];
        }
    }
    return kept - at;
}

// Where markup of the kinds whose text holds no elements ends, for one that starts at the position;
// -1 when none starts there. A declaration (a document type) ends the search: the reply is
// refused anyway.
qsizetype SkipNonElement(QByteArrayView bytes, qsizetype at, bool& stop)
{
    static constexpr std::pair<QByteArrayView, QByteArrayView> kMarkup[] = {
        { "<!--", "-->" },
        { "<![CDATA[", "]]>" },
        { "<?", "?>" },
    };
    const QByteArrayView rest = bytes.sliced(at);
    for (const auto& [open, close] : kMarkup) {
        if (rest.startsWith(open)) {
            const qsizetype end = rest.indexOf(close, open.size());
            stop = end < 0;
            return stop ? -1 : at + end + close.size();
        }
    }
    stop = rest.startsWith("<!");
    return -1;
}

} // namespace

QSharedPointer<const ReplyBase64Values> ReplyBase64Values::TakeFrom(QByteArray& reply)
{
    auto values = QSharedPointer<ReplyBase64Values>::create();
    QByteArray rest;
    qsizetype copied = 0;
    for (qsizetype at = reply.indexOf('<'); at >= 0; at = reply.indexOf('<', at)) {
        bool stop = false;
        const qsizetype skipped = SkipNonElement(reply, at, stop);
        if (stop)
            break;
        if (skipped >= 0) {
            at = skipped;
            continue;
        }
        const qsizetype tag = TagAt(reply, at, "<base64");
        bool references = false;
        const qsizetype length = tag > 0 ? Base64TextAt(reply, at + tag, references) : -1;
        if (length < 0) {
            ++at;
            continue;
        }
        const qsizetype start = at + tag;
        if (values->texts_.isEmpty()) {
            values->prefix_ = u"base64-"_s + QUuid::createUuid().toString(QUuid::WithoutBraces) + u'-';
            rest.reserve(1024);
        }
        rest.append(QByteArrayView(reply).sliced(copied, start - copied));
        rest.append((values->prefix_ + QString::number(values->texts_.size())).toLatin1());
        values->texts_.append({ start, references ? DropSpaceReferences(reply, start, length) : length });
        copied = start + length;
        at = copied;
    }
    if (values->texts_.isEmpty())
        return {};
    rest.append(QByteArrayView(reply).sliced(copied));
    values->source_ = std::exchange(reply, std::move(rest));
    return values;
}

bool ReplyBase64Values::Find(const QString& reference, QByteArrayView& text) const
{
    if (!reference.startsWith(prefix_))
        return false;
    bool ok = false;
    const qsizetype index = QStringView(reference).sliced(prefix_.size()).toLongLong(&ok);
    if (!ok || index < 0 || index >= texts_.size() || reference != prefix_ + QString::number(index))
        return false;
    text = QByteArrayView(source_).sliced(texts_[index].first, texts_[index].second);
    return true;
}
