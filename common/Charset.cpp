#include "common/Charset.h"

#include "platform/AppPaths.h"

#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringEncoder>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <iconv.h>
#include <langinfo.h>
#include <string>

using namespace Qt::StringLiterals;

namespace {

struct CodePageInfo
{
    unsigned codePage;
    const char* converter;
    // Windows code pages give every byte they leave undefined in 0x80..0x9F the C1 control of the
    // same number, both ways; glibc rejects those bytes.
    bool fillsC1;
};

// UTF-8 and UTF-16LE are converted by Qt; the converter names of the others are glibc's.
constexpr CodePageInfo kCodePages[] = {
    { kCodePageUtf8, "UTF-8", false },
    { kCodePageUtf16, "UTF-16LE", false },
    { 20127, "ASCII", false },
    { 932, "CP932", true },
    { 936, "CP936", true },
    { 949, "CP949", true },
    { 950, "CP950", true },
    // The Microsoft flavour of EUC-JP: the same characters as code page 932 for the same JIS codes.
    { 51932, "EUC-JP-MS", false },
    { 1250, "CP1250", true },
    { 1251, "CP1251", true },
    { 1252, "CP1252", true },
    { 1253, "CP1253", true },
    { 1254, "CP1254", true },
    { 1255, "CP1255", true },
    { 1256, "CP1256", true },
    { 1257, "CP1257", true },
    { 1258, "CP1258", true },
    { 28591, "ISO-8859-1", false },
    { 28592, "ISO-8859-2", false },
    { 28593, "ISO-8859-3", false },
    { 28594, "ISO-8859-4", false },
    { 28595, "ISO-8859-5", false },
    { 28596, "ISO-8859-6", false },
    { 28597, "ISO-8859-7", false },
    { 28598, "ISO-8859-8", false },
    { 28599, "ISO-8859-9", false },
    { 28603, "ISO-8859-13", false },
    { 28605, "ISO-8859-15", false },
};

struct CharsetName
{
    const char16_t* name;
    unsigned codePage;
};

// Names resolve to the code page a browser reads them with (the charset's Internet encoding).
constexpr CharsetName kCharsetNames[] = {
    { u"utf-8", kCodePageUtf8 },
    { u"utf8", kCodePageUtf8 },
    { u"unicode-1-1-utf-8", kCodePageUtf8 },
    { u"unicode-2-0-utf-8", kCodePageUtf8 },
    { u"x-unicode20utf8", kCodePageUtf8 },
    { u"unicode", kCodePageUtf16 },
    { u"utf-16", kCodePageUtf16 },
    { u"utf-16le", kCodePageUtf16 },
    { u"iso-10646-ucs-2", kCodePageUtf16 },
    { u"us-ascii", 20127 },
    { u"ascii", 20127 },
    { u"ansi_x3.4-1968", 20127 },
    { u"iso646-us", 20127 },
    { u"gb2312", 936 },
    { u"gbk", 936 },
    { u"cp936", 936 },
    { u"x-gbk", 936 },
    { u"csgb2312", 936 },
    { u"gb_2312-80", 936 },
    { u"chinese", 936 },
    { u"big5", 950 },
    { u"cp950", 950 },
    { u"x-x-big5", 950 },
    { u"csbig5", 950 },
    { u"shift_jis", 932 },
    { u"shift-jis", 932 },
    { u"sjis", 932 },
    { u"x-sjis", 932 },
    { u"ms_kanji", 932 },
    { u"cp932", 932 },
    { u"windows-31j", 932 },
    { u"csshiftjis", 932 },
    { u"euc-jp", 51932 },
    { u"x-euc-jp", 51932 },
    { u"cseucpkdfmtjapanese", 51932 },
    { u"euc-kr", 949 },
    { u"ks_c_5601-1987", 949 },
    { u"ks_c_5601", 949 },
    { u"cp949", 949 },
    { u"uhc", 949 },
    { u"korean", 949 },
    { u"cseuckr", 949 },
    { u"iso-8859-1", 28591 },
    { u"iso8859-1", 28591 },
    { u"latin1", 28591 },
    { u"iso-8859-2", 28592 },
    { u"iso8859-2", 28592 },
    { u"latin2", 28592 },
    { u"iso-8859-3", 28593 },
    { u"iso-8859-4", 28594 },
    { u"iso-8859-5", 28595 },
    { u"iso8859-5", 28595 },
    { u"iso-8859-6", 28596 },
    { u"iso-8859-7", 28597 },
    { u"iso8859-7", 28597 },
    { u"iso-8859-8", 28598 },
    { u"iso-8859-9", 28599 },
    { u"iso8859-9", 28599 },
    { u"iso-8859-13", 28603 },
    { u"iso-8859-15", 28605 },
    { u"iso8859-15", 28605 },
    { u"latin-9", 28605 },
    { u"windows-1250", 1250 },
    { u"windows-1251", 1251 },
    { u"windows-1252", 1252 },
    { u"windows-1253", 1253 },
    { u"windows-1254", 1254 },
    { u"windows-1255", 1255 },
    { u"windows-1256", 1256 },
    { u"windows-1257", 1257 },
    { u"windows-1258", 1258 },
    { u"cp1250", 1250 },
    { u"cp1251", 1251 },
    { u"cp1252", 1252 },
    { u"cp1253", 1253 },
    { u"cp1254", 1254 },
    { u"cp1255", 1255 },
    { u"cp1256", 1256 },
    { u"cp1257", 1257 },
    { u"cp1258", 1258 },
};

constexpr char kUnencodable = '?';

// 0: not chosen yet, read from the locale on first use.
std::atomic<unsigned> g_ansiCodePage { 0 };

const CodePageInfo* FindCodePage(unsigned codePage)
{
    for (const CodePageInfo& info : kCodePages) {
        if (info.codePage == codePage)
            return &info;
    }
    return nullptr;
}

// A code page this system cannot convert is read and written as the ANSI code page.
const CodePageInfo& ResolveCodePage(unsigned codePage)
{
    if (const CodePageInfo* info = FindCodePage(codePage))
        return *info;
    if (const CodePageInfo* info = FindCodePage(GetAnsiCodePage()))
        return *info;
    return *FindCodePage(kCodePageUtf8);
}

QByteArray LocaleCodeset()
{
    if (locale_t locale = newlocale(LC_CTYPE_MASK, "", locale_t(nullptr))) {
        const QByteArray codeset = nl_langinfo_l(CODESET, locale);
        freelocale(locale);
        return codeset;
    }
    // A locale that is named but not installed still says its character set after the dot.
    for (const char* variable : { "LC_ALL", "LC_CTYPE", "LANG" }) {
        const QByteArray value = qgetenv(variable);
        if (value.isEmpty())
            continue;
        const qsizetype dot = value.indexOf('.');
        return dot < 0 ? QByteArray() : value.mid(dot + 1).split('@').constFirst();
    }
    return {};
}

unsigned CodePageOfLocale()
{
    const unsigned codePage = GetCodePageFromCharset(QString::fromLatin1(LocaleCodeset()));
    // The C locale's ASCII carries UTF-8 in practice on Linux; an unknown set is taken for UTF-8 too.
    if (codePage == 0 || codePage == 20127 || !FindCodePage(codePage))
        return kCodePageUtf8;
    return codePage;
}

class Iconv final
{
public:
    Iconv(const char* to, const char* from)
        : handle_(iconv_open(to, from))
    { }
    ~Iconv()
    {
        if (IsOpen())
            iconv_close(handle_);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool IsOpen() const { return handle_ != reinterpret_cast<iconv_t>(-1); }

    // Converts until the input is used up or an invalid or incomplete sequence stops it; output goes
    // to sink in pieces. Returns 0, EILSEQ or EINVAL; input points at the sequence that stopped it.
    template <typename Sink> int Convert(const char*& input, size_t& inputLeft, Sink&& sink)
    {
        alignas(char32_t) char buffer[4096];
        for (;;) {
            char* output = buffer;
            size_t outputLeft = sizeof(buffer);
            char* in = const_cast<char*>(input);
            const size_t result = iconv(handle_, &in, &inputLeft, &output, &outputLeft);
            const int error = errno;
            input = in;
            sink(buffer, sizeof(buffer) - outputLeft);
            if (result != static_cast<size_t>(-1))
                return 0;
            if (error != E2BIG)
                return error;
        }
    }

    void Reset() { iconv(handle_, nullptr, nullptr, nullptr, nullptr); }

private:
    iconv_t handle_;
};

// glibc's own UCS-4 form: every converter goes to and from it in one step, so a character it
// rejects costs one call, not a second pass over a whole buffer.
constexpr const char* kUcs4 = "WCHAR_T";

// The bytes 0x80..0x9F that the code page leaves undefined (not lead bytes waiting for their second
// half), found once per conversion and only when a rejected character asks.
class C1Fill final
{
public:
    explicit C1Fill(const CodePageInfo& info)
        : info_(info)
    { }

    bool Covers(char32_t ch)
    {
        if (!info_.fillsC1 || ch < 0x80 || ch > 0x9F)
            return false;
        if (!known_) {
            undefined_ = FindUndefined();
            known_ = true;
        }
        return (undefined_ >> (ch - 0x80)) & 1u;
    }

private:
    quint32 FindUndefined() const
    {
        Iconv converter(kUcs4, info_.converter);
        if (!converter.IsOpen())
            return 0;
        quint32 undefined = 0;
        for (uint byte = 0x80; byte <= 0x9F; ++byte) {
            const char single = static_cast<char>(byte);
            const char* input = &single;
            size_t inputLeft = 1;
            converter.Reset();
            if (converter.Convert(input, inputLeft, [](const char*, size_t) {}) == EILSEQ)
                undefined |= 1u << (byte - 0x80);
        }
        return undefined;
    }

    const CodePageInfo& info_;
    bool known_ = false;
    quint32 undefined_ = 0;
};

struct Decoded
{
    QString text;
    bool valid = true;
};

// Bytes in a code page to UTF-16; each invalid byte becomes U+FFFD and decoding goes on after it.
Decoded DecodeBytes(const CodePageInfo& info, const QByteArray& bytes)
{
    Decoded decoded;
    if (info.codePage == kCodePageUtf8 || info.codePage == kCodePageUtf16) {
        QStringDecoder decoder(info.codePage == kCodePageUtf8 ? QStringConverter::Utf8 : QStringConverter::Utf16LE,
            QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
        decoded.text = decoder.decode(bytes);
        decoded.valid = !decoder.hasError();
        return decoded;
    }
    Iconv converter(kUcs4, info.converter);
    if (!converter.IsOpen()) {
        decoded.valid = false;
        decoded.text = QString::fromLatin1(bytes);
        return decoded;
    }
    std::u32string characters;
    characters.reserve(static_cast<size_t>(bytes.size()));
    const auto append = [&characters](const char* data, size_t size) {
        characters.append(reinterpret_cast<const char32_t*>(data), size / sizeof(char32_t));
    };
    C1Fill c1(info);
    const char* input = bytes.constData();
    size_t inputLeft = static_cast<size_t>(bytes.size());
    while (inputLeft > 0) {
        if (converter.Convert(input, inputLeft, append) == 0)
            break;
        const uchar byte = static_cast<uchar>(*input);
        if (c1.Covers(byte)) {
            characters.push_back(byte);
        } else {
            characters.push_back(QChar::ReplacementCharacter);
            decoded.valid = false;
        }
        ++input;
        --inputLeft;
        converter.Reset();
    }
    decoded.text = QString::fromUcs4(characters.data(), qsizetype(characters.size()));
    return decoded;
}

QByteArray EncodeText(const CodePageInfo& info, const QString& text)
{
    if (info.codePage == kCodePageUtf8)
        return text.toUtf8();
    if (info.codePage == kCodePageUtf16) {
        QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
        return encoder.encode(text);
    }
    Iconv converter(info.converter, kUcs4);
    if (!converter.IsOpen())
        return text.toLatin1();
    // A lone surrogate becomes U+FFFD here, which no 8-bit code page holds: it is written as '?'.
    const QList<uint> characters = text.toUcs4();
    QByteArray bytes;
    bytes.reserve(text.size());
    const auto append = [&bytes](const char* data, size_t size) { bytes.append(data, qsizetype(size)); };
    C1Fill c1(info);
    const char* input = reinterpret_cast<const char*>(characters.constData());
    size_t inputLeft = static_cast<size_t>(characters.size()) * sizeof(uint);
    while (inputLeft > 0) {
        if (converter.Convert(input, inputLeft, append) == 0)
            break;
        const char32_t ch = *reinterpret_cast<const uint*>(input);
        bytes.append(c1.Covers(ch) ? static_cast<char>(ch) : kUnencodable);
        input += sizeof(uint);
        inputLeft -= sizeof(uint);
        converter.Reset();
    }
    return bytes;
}

bool IsValidInCodePage(const QByteArray& bytes, unsigned codePage)
{
    const CodePageInfo* info = FindCodePage(codePage);
    return info && DecodeBytes(*info, bytes).valid;
}

// The table "strconv/<code page>.txt": UTF-16LE after a byte-order mark, lines ended by CR LF, each
// line a character, one separator character and its replacement. Entries apply in file order, each
// to the whole text; a line that begins with a zero character ends the table.
QString ApplyCodePageReplaceTable(unsigned codePage, QString text)
{
    const QString path = ShippedFilePath(u"strconv/%1.txt"_s.arg(codePage));
    if (path.isEmpty())
        return text;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return text;
    const QByteArray bytes = file.readAll();
    QStringDecoder decoder(QStringConverter::Utf16LE, QStringConverter::Flag::ConvertInitialBom);
    QString table = decoder.decode(QByteArrayView(bytes).first(bytes.size() & ~qsizetype(1)));
    table.remove(0, 1);
    const qsizetype end = table.indexOf(QChar(0));
    if (end >= 0)
        table.truncate(end);
    for (const QStringView line : QStringView(table).split(u"\r\n")) {
        if (line.size() < 3)
            continue;
        const QChar replaced = line.front();
        const QStringView replacement = line.sliced(2);
        if (replacement.contains(replaced))
            continue;
        text.replace(replaced, replacement.toString());
    }
    return text;
}

// A UTF-16 name found in 8-bit text cannot be true of that text: it is read as if undeclared.
unsigned DeclaredCodePage(const QString& charset)
{
    const unsigned codePage = GetCodePageFromCharset(charset);
    return codePage == kCodePageUtf16 ? 0 : codePage;
}

} // namespace

unsigned GetAnsiCodePage()
{
    unsigned codePage = g_ansiCodePage.load();
    if (codePage == 0) {
        codePage = CodePageOfLocale();
        g_ansiCodePage.store(codePage);
    }
    return codePage;
}

void SetAnsiCodePage(unsigned codePage)
{
    g_ansiCodePage.store(codePage);
}

unsigned GetCodePageFromCharset(const QString& charset)
{
    const QString name = charset.trimmed();
    for (const CharsetName& entry : kCharsetNames) {
        if (name.compare(QStringView(entry.name), Qt::CaseInsensitive) == 0)
            return entry.codePage;
    }
    return 0;
}

QByteArray UnicodeToMultiByte(unsigned codePage, const QString& text)
{
    if (codePage == 0)
        codePage = GetAnsiCodePage();
    const CodePageInfo& info = ResolveCodePage(codePage);
    return EncodeText(info, ApplyCodePageReplaceTable(codePage, text));
}

QString MultiByteToUnicode(unsigned codePage, const QByteArray& bytes)
{
    static const QByteArray utf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");
    if (bytes.size() > utf8Mark.size() && bytes.startsWith(utf8Mark))
        return DecodeBytes(*FindCodePage(kCodePageUtf8), bytes.sliced(utf8Mark.size())).text;
    if (codePage == 0)
        codePage = GuessCodePage(bytes);
    return DecodeBytes(ResolveCodePage(codePage), bytes).text;
}

QString CharsetToUnicode(const QString& charset, const QByteArray& bytes)
{
    return MultiByteToUnicode(GetCodePageFromCharset(charset), bytes);
}

unsigned GuessCodePage(const QByteArray& bytes)
{
    const unsigned ansi = GetAnsiCodePage();
    if (IsValidInCodePage(bytes, ansi))
        return ansi;
    if (IsValidInCodePage(bytes, kCodePageUtf8))
        return kCodePageUtf8;
    return ansi;
}

QString GetHtmlCharset(const QByteArray& html)
{
    static const QRegularExpression metaTag(u"<meta[^>]*>"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression charsetValue(
        uR"(charset\s*=\s*["']?\s*([^\s"'>;/]*))"_s, QRegularExpression::CaseInsensitiveOption);
    // Latin-1 keeps every byte at its place; charset names are ASCII.
    const QString text = QString::fromLatin1(html);
    for (QRegularExpressionMatchIterator tags = metaTag.globalMatch(text); tags.hasNext();) {
        const QRegularExpressionMatch charset = charsetValue.match(tags.next().capturedView());
        if (charset.hasMatch())
            return charset.captured(1);
    }
    return {};
}

QString GetXmlEncoding(const QByteArray& xml)
{
    static const QRegularExpression declaration(u"<\\?xml[^>]*>"_s, QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression encodingValue(
        uR"(encoding\s*=\s*["']?\s*([^\s"'?>]*))"_s, QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch found = declaration.match(QString::fromLatin1(xml));
    if (!found.hasMatch())
        return {};
    const QRegularExpressionMatch encoding = encodingValue.match(found.capturedView());
    return encoding.hasMatch() ? encoding.captured(1) : QString();
}

QString HtmlToUnicode(const QByteArray& html)
{
    return MultiByteToUnicode(DeclaredCodePage(GetHtmlCharset(html)), html);
}

QString XmlToUnicode(const QByteArray& xml)
{
    if (xml.startsWith("\xFF\xFE"))
        return DecodeBytes(*FindCodePage(kCodePageUtf16), xml.sliced(2)).text;
    unsigned codePage = DeclaredCodePage(GetXmlEncoding(xml));
    if (codePage == 0)
        codePage = IsValidInCodePage(xml, kCodePageUtf8) ? kCodePageUtf8 : GetAnsiCodePage();
    return MultiByteToUnicode(codePage, xml);
}
