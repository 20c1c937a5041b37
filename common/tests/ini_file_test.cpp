/*
 * Tests IniFile lookups and the path helper against one settings text that SetUp writes to a
 * temporary file. The text holds the edge cases together: a key before any section, a commented
 * line, differences of case, padding, a value holding ';', a repeated key, a section name used
 * twice and a header that is never closed. IniString checks that the GetString member agrees with
 * the free GetIniString, which reads the file by path. IniInt checks which texts GetInt takes as
 * numbers, and RelativePath covers ResolveRelativePath with both separator styles.
 */
#include "common/IniFile.h"
#include "common/TextFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Only the first [common] section is searched, so Second under the later [Common] is not found; B,
// after the unclosed header, is not found under Broken.
const QString kSettings = uR"(Before=outside any section
[common]
; CountPerPage=1
  countperpage=50   
Spaced =1
Padded= 50
Twelve=12abc
Plus=+5
Leading=0200
Negative=-7
Huge=99999999999
Empty=
Url=http://a/b?x=1;y
Twice=first
Twice=second
[Other]
Only=other
[Common]
Second=only in the second section
[Broken]
A=1
[not a header
B=2
)"_s;

class IniFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder_.isValid());
        path_ = folder_.filePath(u"settings.ini"_s);
        ASSERT_TRUE(SaveUnicodeTextFile(path_, kSettings));
        // Loaded once for each test; a test may load further files into the same object.
        ASSERT_TRUE(ini_.LoadFile(path_));
    }

    QTemporaryDir folder_;
    QString path_;
    IniFile ini_;
};

struct StringCase
{
    const char16_t* section;
    const char16_t* key;
    const char16_t* value; // nullptr: not found, the default comes back
};

class IniString : public IniFileTest, public testing::WithParamInterface<StringCase>
{
};

TEST_P(IniString, FollowsTheLookupRules)
{
    const StringCase& c = GetParam();
    const QString section = QString::fromUtf16(c.section);
    const QString key = QString::fromUtf16(c.key);
    QString value;
    // The return value tells a found key from a defaulted one, and the default is stored in value
    // when the key is not found.
    EXPECT_EQ(ini_.GetString(value, section, key, u"default"_s), c.value != nullptr);
    const QString expected = c.value ? QString::fromUtf16(c.value) : u"default"_s;
    EXPECT_EQ(value, expected);
    // The free function reads the file again by path and must agree with the loaded object.
    EXPECT_EQ(GetIniString(section, key, u"default"_s, path_), expected);
}

// Spaced is missing because the blank before '=' stays in the key, the blank after '=' in Padded
// stays in the value, and the trailing blank in "common " makes that section miss.
INSTANTIATE_TEST_SUITE_P(Cases, IniString,
    testing::Values(StringCase { u"Common", u"CountPerPage", u"50" }, // case-blind header and key, trimmed line
        StringCase { u"COMMON", u"Padded", u" 50" }, StringCase { u"Common", u"Empty", u"" },
        StringCase { u"Common", u"Url", u"http://a/b?x=1;y" }, StringCase { u"Common", u"Twice", u"first" },
        StringCase { u"Common", u"Spaced", nullptr }, StringCase { u"Common", u"Before", nullptr },
        StringCase { u"Common", u"Only", nullptr }, StringCase { u"Other", u"Only", u"other" },
        StringCase { u"Common", u"Second", nullptr }, StringCase { u"Broken", u"A", u"1" },
        StringCase { u"Broken", u"B", nullptr }, StringCase { u"Missing", u"A", nullptr },
        StringCase { u"common ", u"Padded", nullptr }));

struct IntCase
{
    const char16_t* key;
    int value;
};

class IniInt : public IniFileTest, public testing::WithParamInterface<IntCase>
{
};

TEST_P(IniInt, OnlyTextThatReadsBackUnchangedIsANumber)
{
    EXPECT_EQ(ini_.GetInt(u"Common"_s, QString::fromUtf16(GetParam().key), 200), GetParam().value);
}

// Only an optional minus and decimal digits count as a number; padding, trailing letters, '+', a
// leading zero, a value beyond int and empty text all give the default 200.
INSTANTIATE_TEST_SUITE_P(Cases, IniInt,
    testing::Values(IntCase { u"CountPerPage", 50 }, IntCase { u"Negative", -7 }, IntCase { u"Padded", 200 },
        IntCase { u"Twelve", 200 }, IntCase { u"Plus", 200 }, IntCase { u"Leading", 200 }, IntCase { u"Huge", 200 },
        IntCase { u"Empty", 200 }, IntCase { u"Missing", 200 }));

TEST_F(IniFileTest, UnreadableFilesGiveDefaults)
{
    const QString missing = folder_.filePath(u"missing.ini"_s);
    IniFile ini;
    // A missing file makes LoadFile fail and leaves an object that answers lookups with their
    // defaults.
    EXPECT_FALSE(ini.LoadFile(missing));
    EXPECT_EQ(ini.GetInt(u"Common"_s, u"CountPerPage"_s, 200), 200);
    EXPECT_EQ(GetIniString(u"Common"_s, u"Path"_s, u"translations/"_s, missing), u"translations/"_s);
}

TEST_F(IniFileTest, LoadingAgainAppendsBehindTheFirstFile)
{
    const QString second = folder_.filePath(u"second.ini"_s);
    ASSERT_TRUE(SaveUnicodeTextFile(second, u"[Common]\nCountPerPage=7\n[Late]\nKey=late\n"_s));
    ASSERT_TRUE(ini_.LoadFile(second));
    // The first loaded file wins for a section both files have, so CountPerPage stays 50 rather
    // than 7, while a section found only in the second file is still read.
    EXPECT_EQ(ini_.GetInt(u"Common"_s, u"CountPerPage"_s, 200), 50);
    QString value;
    ini_.GetString(value, u"Late"_s, u"Key"_s);
    EXPECT_EQ(value, u"late"_s);
}

struct PathCase
{
    const char16_t* base;
    const char16_t* path;
    const char16_t* resolved;
};

class RelativePath : public testing::TestWithParam<PathCase>
{
};

TEST_P(RelativePath, IsTakenFromTheBaseFolder)
{
    const PathCase& c = GetParam();
    EXPECT_EQ(
        ResolveRelativePath(QString::fromUtf16(c.base), QString::fromUtf16(c.path)), QString::fromUtf16(c.resolved));
}

// Backslashes become '/', and a leading separator is taken relative to the base. Leading ".."
// steps climb out of the base, an inner ".." is kept as written, the trailing separator stays and
// an empty path stays empty.
INSTANTIATE_TEST_SUITE_P(Cases, RelativePath,
    testing::Values(PathCase { u"/opt/App", u"..\\Shared\\tr", u"/opt/Shared/tr" },
        PathCase { u"/opt/App/", u"../../x/", u"/x/" }, PathCase { u"/opt/App", u".\\a", u"/opt/App/a" },
        PathCase { u"/opt/App", u"\\x", u"/opt/App/x" }, PathCase { u"/opt/App", u"/x", u"/opt/App/x" },
        PathCase { u"/opt/App", u"a/../b", u"/opt/App/a/../b" },
        PathCase { u"/opt/App", u"translations\\", u"/opt/App/translations/" }, PathCase { u"/opt/App", u"", u"" }));

} // namespace
