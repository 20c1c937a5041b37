/*
 * Loads translation tables from a per-language folder and answers lookups of English texts through
 * one static Translator. A table maps escaped source texts to escaped translations read from
 * key=value lines. Translate escapes the source to find its key and unescapes the value found.
 * Until LoadTranslations fills the table, lookups give back the source text.
 */
#include "common/Translator.h"

#include "common/FileUtils.h"
#include "common/IniFile.h"
#include "common/PathUtils.h"
#include "common/Registry.h"
#include "common/TextFile.h"
#include "platform/AppPaths.h"

#include <QFile>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

Translator& GetTranslator()
{
    static Translator translator;
    return translator;
}

// The characters a translation file writes escaped. Escaping and unescaping both read this one
// table, so a text read back is the text looked up.
struct TranslationEscape
{
    char16_t plain;
    QLatin1StringView escaped;
};
constexpr TranslationEscape kTranslationEscapes[] = {
    { u'\t', "\\t"_L1 },
    { u'\n', "\\n"_L1 },
    { u'\r', "\\r"_L1 },
    { u'"', "\"\""_L1 },
    { u'\\', "\\\\"_L1 },
};

QString EscapeTranslationText(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        const auto escape = std::ranges::find(kTranslationEscapes, c.unicode(), &TranslationEscape::plain);
        if (escape != std::end(kTranslationEscapes))
            escaped += escape->escaped;
        else
            escaped += c;
    }
    return escaped;
}

QString UnescapeTranslationText(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QStringView rest = QStringView(text).sliced(i);
        const auto escape = std::ranges::find_if(
            kTranslationEscapes, [rest](const TranslationEscape& e) { return rest.startsWith(e.escaped); });
        if (escape != std::end(kTranslationEscapes)) {
            plain += QChar(escape->plain);
            i += escape->escaped.size() - 1;
        } else {
            plain += text[i];
        }
    }
    return plain;
}

// A file without a byte-order mark that holds a zero byte at an odd offset is UTF-16LE saved
// without its mark: 8-bit text has no zero bytes, and read as such it would lose every character
// outside ASCII.
TextLoadFlags DetectUnmarkedUtf16(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xEF\xBB\xBF"))
        return {};
    // Odd offsets hold the high bytes of UTF-16LE units, which are zero for ASCII: "A" is 41 00.
    for (qsizetype i = 1; i < bytes.size(); i += 2) {
        if (bytes[i] == 0)
            return TextLoadFlag::Utf16;
    }
    return {};
}

QString GetTranslationsIniPath()
{
    return ShippedFilePath(u"translations.ini"_s);
}

} // namespace

bool TranslationTable::LoadFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    const StringArray lines = SplitString(LoadTextFromMemory(bytes, DetectUnmarkedUtf16(bytes), 0, path), u'\n');
    for (const QString& rawLine : lines) {
        const QString line = rawLine.trimmed();
        // Only the whole line is trimmed, so spaces around '=' stay part of key and value. The key
        // ends at the first '=', so a value may itself contain '='.
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0)
            continue;
        texts_.insert(line.left(equals), line.mid(equals + 1));
    }
    return true;
}

bool TranslationTable::Translate(const QString& source, QString& translation) const
{
    // The source stands as the result from here on. A miss, or an entry whose translation is
    // empty, gives back the source unchanged.
    translation = source;
    if (source.isEmpty())
        return false;
    const auto found = texts_.constFind(EscapeTranslationText(source));
    if (found == texts_.constEnd())
        return false;
    const QString text = UnescapeTranslationText(*found);
    if (text.isEmpty())
        return false;
    translation = text;
    return true;
}

bool Translator::Load(const QString& productName)
{
    table_.Clear();
    const QString folder = GetLanguageFolder(productName);
    if (folder.isEmpty())
        return false;
    // The program's own file, named after the executable's title, must exist; without it nothing
    // is loaded and the table stays empty.
    const QString programFile = folder + ExtractFileTitle(GetAppFilePath()) + u".ini"_s;
    if (!PathExists(programFile))
        return false;
    // The shared files load first and their results are ignored; only the program file decides the
    // return value.
    table_.LoadFile(folder + u"globals.ini"_s);
    table_.LoadFile(folder + u"share.ini"_s);
    return table_.LoadFile(programFile);
}

bool LoadTranslations(const QString& productName)
{
    return GetTranslator().Load(productName);
}

QString GetTranslatedString(StringId id)
{
    QString resource;
    // An id missing from the resource table gives an empty text; a found text without a
    // translation gives the English text.
    if (!LoadStringResource(id, resource))
        return {};
    QString text;
    GetTranslator().GetTable().Translate(resource, text);
    return text;
}

QString GetTranslatedText(const QString& source)
{
    QString text;
    GetTranslator().GetTable().Translate(source, text);
    return text;
}

// Read anew on each call: only LoadTranslations asks, once per program.
QString GetTranslationProductName()
{
    const QString iniPath = GetTranslationsIniPath();
    const QString name = iniPath.isEmpty() ? QString() : GetIniString(u"Common"_s, u"ProductName"_s, {}, iniPath);
    return name.isEmpty() ? u"Scrivlet"_s : name;
}

QString GetTranslationsFolder()
{
    QString folder;
    const QString iniPath = GetTranslationsIniPath();
    if (!iniPath.isEmpty())
        folder = ResolveRelativePath(ExtractFileFolder(iniPath), GetIniString(u"Common"_s, u"Path"_s, {}, iniPath));
    if (folder.isEmpty())
        folder = ShippedFilePath(u"translations"_s);
    AppendTrailingBackslash(folder);
    return folder;
}

LangId GetTranslationLanguage(const QString& productName)
{
    const QString product = productName.isEmpty() ? GetTranslationProductName() : productName;
    LangId id = LangId(GetRegDword(RegRoot::CurrentUser, u"Software\\Korvane\\NuoTranslations"_s, product, 0));
    // A zero or missing registry value means no language was stored, so the user's default is used
    // before MapLanguageId maps it.
    if (id == 0)
        id = GetUserDefaultLangID();
    return MapLanguageId(id);
}

QString GetLanguageFolder(const QString& productName)
{
    const LangId id = GetTranslationLanguage(productName);
    const QString translations = GetTranslationsFolder();
    if (id == 0 || translations.isEmpty())
        return {};
    // Example: id 12 gives the translations folder plus "12/". A folder that does not exist gives
    // an empty text, which makes Load fail.
    const QString folder = translations + QString::number(id) + u'/';
    return PathExists(folder) ? folder : QString();
}
