#include "DocumentGuard.h"

#include <QLatin1StringView>

using namespace Qt::StringLiterals;

namespace {

// The same control for XML documents, as an XHTML element, which the engine obeys there too.
constexpr char kXmlPrefetchOffMeta[]
    = "<meta xmlns=\"http://www.w3.org/1999/xhtml\" http-equiv=\"x-dns-prefetch-control\" content=\"off\"/>";

// A document's text as the engine decodes it, for finding and inserting plain ASCII: single bytes
// (after a UTF-8 mark, if any), or UTF-16 of either byte order after its mark, so that what is
// inserted is read as the same characters whatever the encoding.
class TextUnits final
{
public:
    explicit TextUnits(QByteArray& data)
        : data_(data)
    {
        if (data.startsWith("\xFF\xFE")) {
            start_ = width_ = 2;
        } else if (data.startsWith("\xFE\xFF")) {
            start_ = width_ = 2;
            bigEndian_ = true;
        } else if (data.startsWith("\xEF\xBB\xBF")) {
            start_ = 3;
        }
    }

    qsizetype Count() const { return (data_.size() - start_) / width_; }

    // 0 beyond the end.
    char16_t At(qsizetype index) const
    {
        if (index < 0 || index >= Count())
            return 0;
        const qsizetype offset = start_ + index * width_;
        const auto byte = [&](qsizetype k) { return char16_t(quint8(data_[offset + k])); };
        if (width_ == 1)
            return byte(0);
        return bigEndian_ ? char16_t(byte(0) << 8 | byte(1)) : char16_t(byte(1) << 8 | byte(0));
    }

    bool Matches(qsizetype index, QLatin1StringView ascii, Qt::CaseSensitivity sensitivity = Qt::CaseSensitive) const
    {
        for (qsizetype k = 0; k < ascii.size(); ++k) {
            const char16_t unit = At(index + k);
            const char16_t sought = char16_t(ascii[k].unicode());
            if (unit != sought && (sensitivity == Qt::CaseSensitive || FoldAscii(unit) != FoldAscii(sought)))
                return false;
        }
        return true;
    }

    // The index of the first match at or after from; -1 when there is none.
    qsizetype Find(QLatin1StringView ascii, qsizetype from) const
    {
        for (qsizetype index = from; index + ascii.size() <= Count(); ++index) {
            if (Matches(index, ascii))
                return index;
        }
        return -1;
    }

    // Replaces one character with a plain ASCII one.
    void Set(qsizetype index, char c)
    {
        const qsizetype offset = start_ + index * width_;
        if (width_ == 2 && bigEndian_)
            data_[offset + 1] = c;
        else
            data_[offset] = c;
    }

    void Insert(qsizetype index, QLatin1StringView ascii)
    {
        QByteArray encoded;
        for (const char c : ascii) {
            if (width_ == 2 && bigEndian_)
                encoded += '\0';
            encoded += c;
            if (width_ == 2 && !bigEndian_)
                encoded += '\0';
        }
        data_.insert(start_ + index * width_, encoded);
    }

private:
    static char16_t FoldAscii(char16_t unit) { return unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit; }

    QByteArray& data_;
    qsizetype start_ = 0;
    qsizetype width_ = 1;
    bool bigEndian_ = false;
};

bool IsHtmlSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\f' || c == u'\r';
}

bool IsXmlSpace(char16_t c)
{
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r';
}

// The end of an HTML comment that starts at the index, as the HTML tokenizer finds it ("<!-->" and
// "<!--->" are whole comments, "--!>" ends one too); -1 when it runs to the end of the text.
qsizetype HtmlCommentEnd(const TextUnits& text, qsizetype start)
{
    const qsizetype body = start + 4;
    if (text.Matches(body, ">"_L1))
        return body + 1;
    if (text.Matches(body, "->"_L1))
        return body + 2;
    for (qsizetype index = body; index < text.Count(); ++index) {
        if (text.Matches(index, "-->"_L1))
            return index + 3;
        if (text.Matches(index, "--!>"_L1))
            return index + 4;
    }
    return -1;
}

// Past the leading white space, comments and doctype. Those are plain ASCII in any page worth
// keeping them for; a prefix with anything else is not skipped, since an encoding that switches
// state (ISO-2022-JP) could read it otherwise than this byte scan does.
qsizetype HtmlControlPosition(const TextUnits& text)
{
    qsizetype at = 0;
    for (;;) {
        while (IsHtmlSpace(text.At(at)))
            ++at;
        qsizetype end = -1;
        if (text.Matches(at, "<!--"_L1)) {
            end = HtmlCommentEnd(text, at);
        } else if (text.Matches(at, "<!"_L1) || text.Matches(at, "<?"_L1)) {
            // A doctype and any other markup declaration end at the first '>'.
            end = text.Find(">"_L1, at);
            end = end < 0 ? -1 : end + 1;
        }
        if (end < 0)
            break;
        at = end;
    }
    for (qsizetype index = 0; index < at; ++index) {
        const char16_t c = text.At(index);
        if (!(c >= u' ' && c <= u'~') && !IsHtmlSpace(c))
            return 0;
    }
    return at;
}

// Whether the quoted text between the indexes could declare markup or spell a name by references.
bool HoldsMarkupOrReferences(const TextUnits& text, qsizetype from, qsizetype to)
{
    for (qsizetype index = from; index < to; ++index) {
        const char16_t c = text.At(index);
        if (c == u'<' || c == u'&' || c == u'%')
            return true;
    }
    return false;
}

// The end of a construct that the quotes of its own and the comments and processing instructions
// inside it do not end: a start tag ('>', refused at '<') or a doctype with its internal subset
// (refused when its quotes hold markup or references). -1 when refused or open to the end.
qsizetype XmlMarkupEnd(const TextUnits& text, qsizetype from, bool doctype)
{
    bool inSubset = false;
    for (qsizetype index = from; index < text.Count(); ++index) {
        const char16_t c = text.At(index);
        if (c == u'"' || c == u'\'') {
            const qsizetype close = text.Find(QLatin1StringView(c == u'"' ? "\"" : "'"), index + 1);
            if (close < 0 || (doctype && HoldsMarkupOrReferences(text, index + 1, close)))
                return -1;
            index = close;
        } else if (inSubset && text.Matches(index, "<!--"_L1)) {
            index = text.Find("-->"_L1, index + 4);
            if (index < 0)
                return -1;
            index += 2;
        } else if (inSubset && text.Matches(index, "<?"_L1)) {
            index = text.Find("?>"_L1, index + 2);
            if (index < 0)
                return -1;
            index += 1;
        } else if (doctype && c == u'[') {
            inSubset = true;
        } else if (doctype && c == u']') {
            inSubset = false;
        } else if (c == u'>' && !inSubset) {
            return index + 1;
        } else if (c == u'<' && !doctype) {
            return -1;
        }
    }
    return -1;
}

enum class XmlPlace
{
    Found,
    // The root element is empty: no element could come after the control.
    NotNeeded,
    Refused,
};

// Just inside the root element. The prolog may hold the declaration, processing instructions,
// comments and a doctype; anything this scan does not understand as the parser would is refused.
XmlPlace XmlControlPosition(const TextUnits& text, qsizetype& position)
{
    for (qsizetype at = 0;;) {
        while (IsXmlSpace(text.At(at)))
            ++at;
        if (text.Matches(at, "<?"_L1)) {
            // A style sheet transform makes a new page out of the document, one this control
            // never reaches.
            const char16_t afterTarget = text.At(at + 16);
            if (text.Matches(at + 2, "xml-stylesheet"_L1) && (IsXmlSpace(afterTarget) || afterTarget == u'?'))
                return XmlPlace::Refused;
            at = text.Find("?>"_L1, at + 2);
            if (at < 0)
                return XmlPlace::Refused;
            at += 2;
        } else if (text.Matches(at, "<!--"_L1)) {
            at = text.Find("-->"_L1, at + 4);
            if (at < 0)
                return XmlPlace::Refused;
            at += 3;
        } else if (text.Matches(at, "<!DOCTYPE"_L1)) {
            at = XmlMarkupEnd(text, at + 9, true);
            if (at < 0)
                return XmlPlace::Refused;
        } else {
            const char16_t first = text.At(at + 1);
            const bool nameStart = (first >= u'a' && first <= u'z') || (first >= u'A' && first <= u'Z') || first == u'_'
                || first == u':' || first >= 0x80;
            if (!text.Matches(at, "<"_L1) || !nameStart)
                return XmlPlace::Refused;
            position = XmlMarkupEnd(text, at + 2, false);
            if (position < 0)
                return XmlPlace::Refused;
            return text.At(position - 2) == u'/' ? XmlPlace::NotNeeded : XmlPlace::Found;
        }
    }
}

// Renames every "srcdoc" attribute; the tokenizers also take a name that follows a quote or '/'.
void DisarmInlineFrames(TextUnits& text)
{
    for (qsizetype index = 1; index + 6 <= text.Count(); ++index) {
        const char16_t before = text.At(index - 1);
        if ((IsHtmlSpace(before) || before == u'/' || before == u'"' || before == u'\'')
            && text.Matches(index, "srcdoc"_L1, Qt::CaseInsensitive))
            text.Set(index, 'x');
    }
}

bool IsHtmlType(const QString& mimeType)
{
    return mimeType == u"text/html"_s;
}

bool IsXmlType(const QString& mimeType)
{
    return mimeType == u"application/xml"_s || mimeType == u"text/xml"_s || mimeType.endsWith(u"+xml"_s);
}

} // namespace

bool IsGuardedType(const QString& mimeType)
{
    return IsHtmlType(mimeType) || IsXmlType(mimeType);
}

bool GuardDocument(const QString& mimeType, QByteArray& data)
{
    TextUnits text(data);
    if (IsHtmlType(mimeType)) {
        DisarmInlineFrames(text);
        text.Insert(HtmlControlPosition(text), QLatin1StringView(kPrefetchOffMeta));
        return true;
    }
    if (!IsXmlType(mimeType))
        return true;
    qsizetype position = 0;
    const XmlPlace place = XmlControlPosition(text, position);
    if (place == XmlPlace::Refused)
        return false;
    // The root itself may be a frame.
    DisarmInlineFrames(text);
    if (place == XmlPlace::Found)
        text.Insert(position, QLatin1StringView(kXmlPrefetchOffMeta));
    return true;
}
