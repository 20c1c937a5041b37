/*
 * Tests the translator against translation files written into a temporary home. It covers which
 * language folder the registry value or the locale variables pick, how the program file is decoded
 * and parsed, how shared files merge with it, and how string resources and translations.ini are
 * read. The fixture points the home variable at a fresh folder and clears the locale variables
 * before each test. Each test chooses a language, writes its files and calls LoadTranslations
 * before any lookup, since lookups only see what the last load read.
 */
#include "common/Charset.h"
#include "common/MessageText.h"
#include "common/Registry.h"
#include "common/Translator.h"

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// ChooseLanguage stores a language id per product under this key, with the product name as the
// value name.
const QString kLanguageKey = u"Software\\Korvane\\NuoTranslations"_s;
// The program's own translation file inside a language folder; a load without it fails even when
// shared files are there.
const QString kProgramFile = u"common_translator_test.ini"_s;

enum class Encoding
{
    Utf8,
    Utf8WithMark,
    Utf16Le,
    Utf16LeWithMark,
};

// Turns test text into the bytes a file would hold. The WithMark variants put a byte order mark
// before the same encoded bytes, so reading is exercised both with and without the mark.
QByteArray Encode(const QString& text, Encoding encoding)
{
    switch (encoding) {
    case Encoding::Utf8:
        return text.toUtf8();
    case Encoding::Utf8WithMark:
        return "\xEF\xBB\xBF" + text.toUtf8();
    case Encoding::Utf16Le:
    case Encoding::Utf16LeWithMark:
        QStringEncoder encoder(QStringConverter::Utf16LE);
        const QByteArray bytes = encoder.encode(text);
        return encoding == Encoding::Utf16LeWithMark ? "\xFF\xFE" + bytes : bytes;
    }
    // Reached only for a value outside the enumerators, which then writes an empty file.
    return {};
}

// Every test gets a home of its own (translations, "translations.ini" and the registry live
// there) and a locale it chooses; the translator is emptied again afterwards.
class TranslatorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home_.isValid());
        // Each variable is remembered, set or not, and then removed, so the language comes only
        // from what the test itself sets.
        for (const char* name : { "NUOVAULT_HOME", "LC_ALL", "LC_MESSAGES", "LANG" }) {
            saved_.push_back({ name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt });
            qunsetenv(name);
        }
        // Every path the translator reads now resolves under this test's own folder: translations,
        // translations.ini and the registry.
        qputenv("NUOVAULT_HOME", QFile::encodeName(home_.path()));
        // Unmarked files are 8-bit text in the ANSI code page; here that is UTF-8, as on most systems.
        SetAnsiCodePage(kCodePageUtf8);
    }

    void TearDown() override
    {
        // emptyHome_ holds no translations, no translations.ini and no registry, so this load
        // finds nothing to read and keeps nothing this test loaded.
        qputenv("NUOVAULT_HOME", QFile::encodeName(emptyHome_.path()));
        LoadTranslations(u"NuoVault"_s);
        SetAnsiCodePage(0);
        // A variable that was unset before the test is unset again, not set to an empty value.
        for (const auto& [name, value] : saved_) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }

    void WriteFile(const QString& relativePath, const QString& text, Encoding encoding = Encoding::Utf8)
    {
        const QString path = home_.filePath(relativePath);
        // Creates the language folders first, e.g. translations/2052 for
        // "translations/2052/common_translator_test.ini".
        ASSERT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Encode(text, encoding));
    }

    void ChooseLanguage(const QString& product, quint32 id)
    {
        // Writes the id as a DWORD value named after the product; the translator reads it for that
        // product only, as the "Other" case further down shows.
        ASSERT_TRUE(WriteRegDword(RegRoot::CurrentUser, kLanguageKey, product, id));
    }

    QTemporaryDir home_;
    QTemporaryDir emptyHome_;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

struct LanguageCase
{
    quint32 chosen; // the registry value; 0 lets the locale decide
    // Environment variable the case sets, or null to set none; locale is its value.
    const char* variable;
    const char* locale;
    QString folder; // the one language folder present
    // Whether the load succeeds, the text comes back translated and the language folder ends in
    // this folder; false expects none of the three.
    bool translated;
};

class LanguageFolderTest : public TranslatorTest, public testing::WithParamInterface<LanguageCase>
{
};

TEST_P(LanguageFolderTest, ChoosesTheFolderOfTheLanguage)
{
    const LanguageCase& c = GetParam();
    if (c.chosen != 0)
        ChooseLanguage(u"NuoVault"_s, c.chosen);
    if (c.variable)
        qputenv(c.variable, c.locale);
    WriteFile(u"translations/"_s + c.folder + u'/' + kProgramFile, u"Sync Now=translated\n"_s);

    EXPECT_EQ(LoadTranslations(u"NuoVault"_s), c.translated);
    EXPECT_EQ(GetTranslatedText(u"Sync Now"_s), c.translated ? u"translated"_s : u"Sync Now"_s);
    // Folders are named by the id in decimal: 0x0804 is 2052 and 0x0407 is 1031, as the other
    // tests pair them.
    EXPECT_EQ(GetLanguageFolder(u"NuoVault"_s).endsWith(u"/translations/"_s + c.folder + u'/'), c.translated);
}

// 0x0C04 is 3076 in decimal. Its second case therefore shows that an id read from another
// language's folder does not fall back to its own. The 0x0409 case shows there is no fallback to
// another language either. A locale the translator knows no id for, "C" or "xx_YY", reads folder
// 1033, as does having no variable set at all.
INSTANTIATE_TEST_SUITE_P(Cases, LanguageFolderTest,
    testing::Values(LanguageCase { 0x0C04, nullptr, nullptr, u"1028"_s, true }, // Hong Kong reads Taiwan's texts
        LanguageCase { 0x1404, nullptr, nullptr, u"1028"_s, true }, // and so does Macao
        LanguageCase { 0x1004, nullptr, nullptr, u"2052"_s, true }, // Singapore reads the PRC's
        LanguageCase { 0x0C04, nullptr, nullptr, u"3076"_s, false },
        LanguageCase { 0x0409, nullptr, nullptr, u"2052"_s, false },
        LanguageCase { 0x0407, "LANG", "zh_CN.UTF-8", u"1031"_s, true }, // the registry value beats the locale
        LanguageCase { 0, "LANG", "zh_CN.UTF-8", u"2052"_s, true },
        LanguageCase { 0, "LANG", "zh_HK.UTF-8", u"1028"_s, true },
        LanguageCase { 0, "LANG", "zh_TW", u"1028"_s, true }, LanguageCase { 0, "LANG", "C.UTF-8", u"1033"_s, true },
        LanguageCase { 0, nullptr, nullptr, u"1033"_s, true },
        LanguageCase { 0, "LC_ALL", "de_DE.UTF-8", u"1031"_s, true },
        LanguageCase { 0, "LC_MESSAGES", "fr_CA.UTF-8@x", u"3084"_s, true },
        LanguageCase { 0, "LANG", "pt_BR.UTF-8", u"1046"_s, true }, LanguageCase { 0, "LANG", "pt", u"2070"_s, true },
        LanguageCase { 0, "LANG", "de_BE.UTF-8", u"1031"_s, true }, // an unknown territory: the language's own
        LanguageCase { 0, "LANG", "xx_YY.UTF-8", u"1033"_s, true }));

// LC_ALL beats LC_MESSAGES, which beats LANG; each step sets a stronger variable and the id
// follows it. "POSIX" gives the same id as "C" does in the folder cases.
TEST_F(TranslatorTest, LocaleVariablesAreReadInPosixOrder)
{
    qputenv("LANG", "fr_FR.UTF-8");
    EXPECT_EQ(GetUserDefaultLangID(), 0x040C);
    qputenv("LC_MESSAGES", "ja_JP.UTF-8");
    EXPECT_EQ(GetUserDefaultLangID(), 0x0411);
    qputenv("LC_ALL", "ko_KR.UTF-8");
    EXPECT_EQ(GetUserDefaultLangID(), 0x0412);
    qputenv("LC_ALL", "POSIX");
    EXPECT_EQ(GetUserDefaultLangID(), 0x0409);
}

class EncodingTest : public TranslatorTest, public testing::WithParamInterface<Encoding>
{
};

// Lines end in CR LF, and the second line uses the "\\n" escape on both sides, so the key looked
// up must hold a real line break.
TEST_P(EncodingTest, ReadsTheFileInEachEncoding)
{
    ChooseLanguage(u"NuoVault"_s, 0x0804);
    WriteFile(u"translations/2052/"_s + kProgramFile,
        u"Sync Now=\u7acb\u5373\u540c\u6b65\r\n"
        "Line\\nBreak=\u7b2c\u4e00\u884c\\n\u7b2c\u4e8c\u884c\r\n"_s,
        GetParam());
    ASSERT_TRUE(LoadTranslations(u"NuoVault"_s));
    EXPECT_EQ(GetTranslatedText(u"Sync Now"_s), u"\u7acb\u5373\u540c\u6b65"_s);
    EXPECT_EQ(GetTranslatedText(u"Line\nBreak"_s), u"\u7b2c\u4e00\u884c\n\u7b2c\u4e8c\u884c"_s);
}

// Indexes by the enumerator's value, so the array must keep the enum's order.
std::string EncodingName(const testing::TestParamInfo<Encoding>& info)
{
    constexpr const char* names[] = { "Utf8", "Utf8WithMark", "Utf16Le", "Utf16LeWithMark" };
    return names[int(info.param)];
}

INSTANTIATE_TEST_SUITE_P(Encodings, EncodingTest,
    testing::Values(Encoding::Utf8, Encoding::Utf8WithMark, Encoding::Utf16Le, Encoding::Utf16LeWithMark),
    EncodingName);

// Lines starting with ';' or '[' are skipped, and so are lines without '='. The key ends at the
// first '=' ("a=b=c" gives "b=c") and loses leading but keeps trailing blanks ("Spaced " matches,
// "Spaced" does not). The value keeps leading but loses trailing blanks. An empty value is no
// translation, and doubled quotes become one. "\\t", "\\n" and "\\\\" are escapes, while an
// unknown escape such as "\\q" stays as written.
TEST_F(TranslatorTest, FileLinesFollowTheTranslationFileRules)
{
    ChooseLanguage(u"NuoVault"_s, 0x0407);
    WriteFile(u"translations/1031/"_s + kProgramFile,
        u"; Comment=Kommentar\n"
        "[Section]\n"
        "No equals sign\n"
        "   \n"
        "Spaced =Leerzeichen\n"
        "  Padded  =  gepolstert  \n"
        "a=b=c\n"
        "Empty=\n"
        "Say \"\"hi\"\"=Sag \"\"hallo\"\"\n"
        "Tab\\there\\\\=Tab\\tda\\\\\n"
        "Odd=a\\qb\n"
        "\\n\\nError Code: %1=\\n\\nFehlercode: %1\n"_s);
    ASSERT_TRUE(LoadTranslations(u"NuoVault"_s));

    const struct
    {
        QString source;
        QString expected;
    } cases[] = {
        { u"; Comment"_s, u"; Comment"_s },
        { u"[Section]"_s, u"[Section]"_s },
        { u"Spaced "_s, u"Leerzeichen"_s },
        { u"Spaced"_s, u"Spaced"_s },
        { u"Padded  "_s, u"  gepolstert"_s },
        { u"a"_s, u"b=c"_s },
        { u"Empty"_s, u"Empty"_s },
        { u"Say \"hi\""_s, u"Sag \"hallo\""_s },
        { u"Tab\there\\"_s, u"Tab\tda\\"_s },
        { u"Odd"_s, u"a\\qb"_s },
        { QString(), QString() },
    };
    // A source without a translation comes back unchanged, the null string included.
    for (const auto& c : cases)
        EXPECT_EQ(GetTranslatedText(c.source), c.expected) << qPrintable(c.source);

    QString text = u"Fehler"_s;
    // AppendErrorCode looks up the "\\n\\nError Code: %1" source, so the German text is used, with
    // 5 written as "0x5".
    AppendErrorCode(text, 5);
    EXPECT_EQ(text, u"Fehler\n\nFehlercode: 0x5"_s);
}

// globals.ini and share.ini count only beside the program file: without it the load fails and none
// of their entries is used. With it, the program file's entry wins over both shared files, and
// their other entries still fill in.
TEST_F(TranslatorTest, ProgramFileWinsAndIsRequired)
{
    ChooseLanguage(u"NuoVault"_s, 0x0804);
    WriteFile(u"translations/2052/globals.ini"_s, u"Shared=globals\nGlobal only=G\n"_s);
    WriteFile(u"translations/2052/share.ini"_s, u"Shared=share\nShare only=S\n"_s);
    ASSERT_FALSE(LoadTranslations(u"NuoVault"_s));
    EXPECT_EQ(GetTranslatedText(u"Global only"_s), u"Global only"_s);

    WriteFile(u"translations/2052/"_s + kProgramFile, u"Shared=program\n"_s);
    ASSERT_TRUE(LoadTranslations(u"NuoVault"_s));
    EXPECT_EQ(GetTranslatedText(u"Shared"_s), u"program"_s);
    EXPECT_EQ(GetTranslatedText(u"Global only"_s), u"G"_s);
    EXPECT_EQ(GetTranslatedText(u"Share only"_s), u"S"_s);
}

// Pairs of id and English text; a lookup by id translates the English text as a key.
constexpr StringResource kStrings[] = {
    { 130, u"Failed to open database: %1" },
    { 156, u"Failed to create document!" },
};

TEST_F(TranslatorTest, StringResourcesAreTranslatedBeforeTheyAreFilled)
{
    SetStringResources(kStrings);
    ChooseLanguage(u"NuoVault"_s, 0x0407);
    WriteFile(u"translations/1031/"_s + kProgramFile, u"Failed to open database: %1=Datenbank %1 nicht offen\n"_s);
    ASSERT_TRUE(LoadTranslations(u"NuoVault"_s));
    EXPECT_EQ(GetTranslatedString(130), u"Datenbank %1 nicht offen"_s);
    // FormatMessageText fills %1 after translating, so the path lands where the German text puts
    // it.
    EXPECT_EQ(FormatMessageText(130, u"/data/a"_s), u"Datenbank /data/a nicht offen"_s);
    EXPECT_EQ(GetTranslatedString(156), u"Failed to create document!"_s);
    // An id missing from the table gives an empty string.
    EXPECT_TRUE(GetTranslatedString(157).isEmpty());
    // Clears the table so later tests see no string resources.
    SetStringResources({});
}

TEST_F(TranslatorTest, TranslationsIniNamesTheProductAndTheFolder)
{
    // Without translations.ini the product name is "Scrivlet". The translations folder is empty
    // before anything is written under the home, and the home's translations/ once a language
    // folder is there.
    EXPECT_EQ(GetTranslationProductName(), u"Scrivlet"_s);
    EXPECT_TRUE(GetTranslationsFolder().isEmpty());

    ChooseLanguage(u"Scrivlet"_s, 0x0411);
    WriteFile(u"translations/1041/"_s + kProgramFile, u"Sync Now=default folder\n"_s);
    EXPECT_EQ(GetTranslationsFolder(), home_.filePath(u"translations/"_s));
    // An empty product name loads the product GetTranslationProductName gives, so the registry
    // value written for "Scrivlet" chooses the folder.
    ASSERT_TRUE(LoadTranslations(QString()));
    EXPECT_EQ(GetTranslatedText(u"Sync Now"_s), u"default folder"_s);

    ChooseLanguage(u"Other"_s, 0x0412);
    // translations.ini names the product and a folder relative to the home, written with
    // backslashes: ".\\lang\\" resolves to the home's lang/.
    WriteFile(u"translations.ini"_s, u"[common]\nproductname=Other\nPath=.\\lang\\\n"_s);
    WriteFile(u"lang/1042/"_s + kProgramFile, u"Sync Now=moved folder\n"_s);
    EXPECT_EQ(GetTranslationProductName(), u"Other"_s);
    EXPECT_EQ(GetTranslationsFolder(), home_.filePath(u"lang/"_s));
    // The language now comes from the registry value of "Other", 0x0412, whose folder is 1042.
    EXPECT_EQ(GetTranslationLanguage(QString()), 0x0412);
    ASSERT_TRUE(LoadTranslations(QString()));
    EXPECT_EQ(GetTranslatedText(u"Sync Now"_s), u"moved folder"_s);
}

} // namespace
