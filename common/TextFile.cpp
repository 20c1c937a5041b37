/*
 * Turns text bytes into a QString by picking an encoding from flags, byte-order marks and the file
 * name. Files are written back in one form: UTF-16LE with its mark and CR LF line ends. The file
 * loaders read whole files, hand the bytes to LoadTextFromMemory, and log failures through the app
 * environment. Saving goes through QSaveFile, so the old file is replaced only by a complete
 * write.
 */
#include "common/TextFile.h"

#include "common/AppEnvironment.h"
#include "common/Charset.h"
#include "common/PathUtils.h"

#include <QFile>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

using namespace Qt::StringLiterals;

namespace {

const QByteArray kUtf16Mark = QByteArrayLiteral("\xFF\xFE");
const QByteArray kUtf8Mark = QByteArrayLiteral("\xEF\xBB\xBF");

QString DecodeUtf16(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

} // namespace

QString LoadTextFromMemory(const QByteArray& bytes, TextLoadFlags flags, unsigned codePage, const QString& fileName)
{
    const bool keepCr = flags.testFlag(TextLoadFlag::KeepCr);
    const bool utf16Mark = bytes.startsWith(kUtf16Mark);
    const bool utf8Mark = bytes.startsWith(kUtf8Mark);
    // Two bytes are the least UTF-16 can hold. The mark is sliced off before decoding so it does
    // not become a leading character.
    if (bytes.size() >= 2 && (flags.testFlag(TextLoadFlag::Utf16) || utf16Mark)) {
        QString text = DecodeUtf16(QByteArrayView(bytes).sliced(utf16Mark ? kUtf16Mark.size() : 0));
        NormalizeLineEnds(text, keepCr);
        return text;
    }
    // Zero bytes go before decoding, so UTF-16 that nothing marked as such is read as 8-bit text.
    QByteArray text = bytes;
    NormalizeLineEnds(text, keepCr);
    // Normalizing leaves the mark bytes alone, so the three-byte UTF-8 mark is still at the start
    // of text when it is sliced off.
    if (bytes.size() >= 3 && (flags.testFlag(TextLoadFlag::Utf8) || utf8Mark))
        return MultiByteToUnicode(kCodePageUtf8, utf8Mark ? text.sliced(kUtf8Mark.size()) : text);
    const QString extension = ExtractFileExt(fileName);
    // A substring test, so ".html" matches as well as ".htm".
    if (flags.testFlag(TextLoadFlag::Html) || StrStrNoCase(extension, u".htm"_s))
        return HtmlToUnicode(text);
    if (flags.testFlag(TextLoadFlag::Xml) || StrStrNoCase(extension, u".xml"_s))
        return XmlToUnicode(text);
    if (StrStrNoCase(extension, u".php"_s))
        return MultiByteToUnicode(kCodePageUtf8, text);
    return MultiByteToUnicode(codePage, text);
}

bool LoadTextFileEx(const QString& path, QString& text, TextLoadFlags flags, unsigned codePage)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // A missing file fails without a log line; only one that exists but will not open is
        // logged.
        if (file.exists())
            GetAppEnvironment()->WriteLog(u"Failed to open file: %1 (%2)"_s.arg(path, file.errorString()));
        return false;
    }
    const qint64 size = file.size();
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError || bytes.size() < size) {
        GetAppEnvironment()->WriteLog(u"Failed to read file: %1 (%2)"_s.arg(path, file.errorString()));
        return false;
    }
    text = LoadTextFromMemory(bytes, flags, codePage, path);
    return true;
}

bool LoadTextFileLines(const QString& path, StringArray& lines)
{
    QString text;
    if (!LoadTextFile(path, text))
        return false;
    lines.append(SplitString(text, u'\n'));
    return true;
}

TextFileEncoding GetTextFileEncoding(const QString& path)
{
    QFile file(path);
    // QFile reports the size from the path without opening it. A file of three bytes or fewer
    // counts as Ansi, even one holding just the UTF-8 mark.
    if (file.size() <= kUtf8Mark.size() || !file.open(QIODevice::ReadOnly))
        return TextFileEncoding::Ansi;
    const QByteArray start = file.read(kUtf8Mark.size());
    if (start == kUtf8Mark)
        return TextFileEncoding::Utf8;
    if (start.startsWith(kUtf16Mark))
        return TextFileEncoding::Utf16Le;
    return TextFileEncoding::Ansi;
}

QByteArray EncodeUnicodeTextFile(const QString& text)
{
    // The lookbehind skips LFs that already follow a CR: "a\nb\r\nc" becomes "a\r\nb\r\nc" without
    // a doubled CR. The pattern is compiled once.
    static const QRegularExpression loneLineFeed(u"(?<!\r)\n"_s);
    QString crlf = text;
    crlf.replace(loneLineFeed, u"\r\n"_s);
    QStringEncoder encoder(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
    return kUtf16Mark + encoder.encode(crlf);
}

bool SaveUnicodeTextFile(const QString& path, const QString& text)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        GetAppEnvironment()->WriteLog(u"Failed to create file: %1 (%2)"_s.arg(path, file.errorString()));
        return false;
    }
    const QByteArray bytes = EncodeUnicodeTextFile(text);
    // A full disk shows at the latest in commit(), which flushes and syncs before it renames.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        GetAppEnvironment()->WriteLog(u"Failed to write file: %1 (%2)"_s.arg(path, file.errorString()));
        // Returning without commit leaves QSaveFile to discard its temporary file, so the old file
        // stays as it was.
        return false;
    }
    return true;
}
