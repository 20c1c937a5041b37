/*
 * Exercises the registry helpers on the current-user and classes roots. Values are written, read
 * back by type, deleted and listed. A missing value or key falls back to the caller's default.
 * Names match without regard to letter case. The classes root takes no writes and answers Content
 * Type by file extension.
 */
#include "common/Registry.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Converted once, so every test addresses the same key as a QString.
const QString kKey = kAppRegistryKey.toString();

TEST(Registry, ValuesReadBackByType)
{
    // Non-ASCII letters must survive the string round trip.
    ASSERT_TRUE(WriteRegString(RegRoot::CurrentUser, kKey, u"DatabasePath"_s, u"/home/u/Data/Grüße/"_s));
    EXPECT_EQ(GetRegString(RegRoot::CurrentUser, kKey, u"DatabasePath"_s), u"/home/u/Data/Grüße/"_s);

    // The high bit is set, so the value checks that a DWORD comes back as the full unsigned
    // number.
    ASSERT_TRUE(WriteRegDword(RegRoot::CurrentUser, kKey, u"Language"_s, 0x80000409u));
    EXPECT_EQ(GetRegDword(RegRoot::CurrentUser, kKey, u"Language"_s, 7), 0x80000409u);

    ASSERT_TRUE(WriteRegQword(RegRoot::CurrentUser, kKey, u"NuoPadSyncUI_HWND"_s, 0x0102030405060708ull));
    // The raw bytes come back lowest byte first: 0x0102030405060708 reads as 08 07 06 05 04 03 02
    // 01.
    QByteArray data;
    ASSERT_TRUE(ReadRegValue(RegRoot::CurrentUser, kKey, u"NuoPadSyncUI_HWND"_s, data, 8));
    EXPECT_EQ(data, QByteArray::fromHex("0807060504030201"));
    // Eight bytes are no DWORD.
    quint32 number = 0;
    EXPECT_FALSE(ReadRegDword(RegRoot::CurrentUser, kKey, u"NuoPadSyncUI_HWND"_s, number));
    // GetRegDword turns the refused read into the default 7.
    EXPECT_EQ(GetRegDword(RegRoot::CurrentUser, kKey, u"NuoPadSyncUI_HWND"_s, 7), 7u);

    ASSERT_TRUE(WriteRegBool(RegRoot::CurrentUser, kKey, u"Syncing"_s, true));
    EXPECT_TRUE(GetRegBool(RegRoot::CurrentUser, kKey, u"Syncing"_s, false));
    ASSERT_TRUE(WriteRegBool(RegRoot::CurrentUser, kKey, u"Syncing"_s, false));
    EXPECT_FALSE(GetRegBool(RegRoot::CurrentUser, kKey, u"Syncing"_s, true));
}

TEST(Registry, NamesIgnoreLetterCase)
{
    ASSERT_TRUE(WriteRegBool(RegRoot::CurrentUser, kKey, u"Canceled"_s, true));
    // Both the key path and the value name differ from the written ones only in letter case.
    EXPECT_TRUE(GetRegBool(RegRoot::CurrentUser, u"SOFTWARE\\korvane\\NUOVAULT"_s, u"CANCELED"_s, false));
}

TEST(Registry, BoolIsAnyNonZeroNumber)
{
    // A DWORD of 2, not 1, shows that ReadRegBool and GetRegBool accept any non-zero number.
    ASSERT_TRUE(WriteRegDword(RegRoot::CurrentUser, kKey, u"Two"_s, 2));
    bool value = false;
    ASSERT_TRUE(ReadRegBool(RegRoot::CurrentUser, kKey, u"Two"_s, value));
    EXPECT_TRUE(value);
    EXPECT_TRUE(GetRegBool(RegRoot::CurrentUser, kKey, u"Two"_s, false));
    // A missing value gives the default, here true.
    EXPECT_TRUE(GetRegBool(RegRoot::CurrentUser, kKey, u"Missing"_s, true));
}

TEST(Registry, ShortValueFillsTheLowBytesOfADword)
{
    // A text of one character is stored in four bytes, an empty one in two.
    ASSERT_TRUE(WriteRegString(RegRoot::CurrentUser, kKey, u"Short"_s, u"A"_s));
    // The four bytes read as 0x41, the code of A, in the low bytes. The empty text's two bytes are
    // taken as 0 rather than refused like the eight-byte value.
    EXPECT_EQ(GetRegDword(RegRoot::CurrentUser, kKey, u"Short"_s, 7), 0x41u);
    ASSERT_TRUE(WriteRegString(RegRoot::CurrentUser, kKey, u"Short"_s, u""_s));
    EXPECT_EQ(GetRegDword(RegRoot::CurrentUser, kKey, u"Short"_s, 7), 0u);
}

// A text length, and whether GetRegString should return that text whole rather than the default.
struct StringCase
{
    qsizetype length;
    bool readWhole;
};

class GetRegStringLengthTest : public testing::TestWithParam<StringCase>
{
};

TEST_P(GetRegStringLengthTest, LongerTextsGiveTheDefault)
{
    const QString text(GetParam().length, u'x');
    ASSERT_TRUE(WriteRegString(RegRoot::CurrentUser, kKey, u"CommandLine"_s, text));
    EXPECT_EQ(GetRegString(RegRoot::CurrentUser, kKey, u"CommandLine"_s, u"default"_s),
        GetParam().readWhole ? text : u"default"_s);
}

// The cut lies between 1023 and 1024 characters. Up to 1023 the text comes back, and from 1024 on
// GetRegString gives the default.
INSTANTIATE_TEST_SUITE_P(Lengths, GetRegStringLengthTest,
    testing::Values(StringCase { 0, true }, StringCase { 1022, true }, StringCase { 1023, true },
        StringCase { 1024, false }, StringCase { 5000, false }));

TEST(Registry, MissingValuesGiveTheDefault)
{
    EXPECT_EQ(GetRegString(RegRoot::CurrentUser, kKey, u"Missing"_s), QString());
    EXPECT_EQ(GetRegString(RegRoot::CurrentUser, kKey, u"Missing"_s, u"default"_s), u"default"_s);
    // A missing key behaves like a missing value.
    EXPECT_EQ(GetRegString(RegRoot::CurrentUser, u"Software\\Missing"_s, u"Missing"_s, u"default"_s), u"default"_s);
    EXPECT_EQ(GetRegDword(RegRoot::CurrentUser, kKey, u"Missing"_s, 42), 42u);
}

TEST(Registry, WriteCreatesTheKeysOnItsPath)
{
    const QString key = u"Software\\Korvane\\NuoTranslations\\Sub"_s;
    // The key and its parent are both absent before the write, so RegKeyExists afterwards shows
    // every key on the path was created.
    EXPECT_FALSE(RegKeyExists(RegRoot::CurrentUser, key));
    ASSERT_TRUE(WriteRegDword(RegRoot::CurrentUser, key, u"NuoVault"_s, 1033));
    EXPECT_TRUE(RegKeyExists(RegRoot::CurrentUser, u"Software\\Korvane\\NuoTranslations"_s));
    EXPECT_TRUE(RegKeyExists(RegRoot::CurrentUser, key));
    EXPECT_EQ(GetRegDword(RegRoot::CurrentUser, key, u"NuoVault"_s, 0), 1033u);
}

TEST(Registry, DeleteRemovesOnlyAnExistingValue)
{
    const QString key = u"Software\\Delete"_s;
    // Deleting from a missing key fails and does not create the key.
    EXPECT_FALSE(DeleteRegValue(RegRoot::CurrentUser, key, u"SyncDetails"_s));
    EXPECT_FALSE(RegKeyExists(RegRoot::CurrentUser, key));
    ASSERT_TRUE(WriteRegString(RegRoot::CurrentUser, key, u"SyncDetails"_s, u"12345"_s));
    ASSERT_TRUE(WriteRegString(RegRoot::CurrentUser, key, u"DatabasePath"_s, u"/a/"_s));
    EXPECT_FALSE(DeleteRegValue(RegRoot::CurrentUser, key, u"Other"_s));
    // The lower-case name still finds SyncDetails. Only that value goes, and its sibling and the
    // key stay.
    EXPECT_TRUE(DeleteRegValue(RegRoot::CurrentUser, key, u"syncdetails"_s));
    EXPECT_EQ(GetRegString(RegRoot::CurrentUser, key, u"SyncDetails"_s, u"gone"_s), u"gone"_s);
    EXPECT_EQ(GetRegString(RegRoot::CurrentUser, key, u"DatabasePath"_s), u"/a/"_s);
    // A second delete of the same value fails.
    EXPECT_FALSE(DeleteRegValue(RegRoot::CurrentUser, key, u"SyncDetails"_s));
    EXPECT_TRUE(RegKeyExists(RegRoot::CurrentUser, key));
}

TEST(Registry, ValueNamesAreAppended)
{
    const QString key = u"Software\\Names"_s;
    // names starts with one item to show that the call appends to the list, and that a failed call
    // leaves it untouched.
    StringArray names { u"kept"_s };
    EXPECT_FALSE(GetRegValueNames(RegRoot::CurrentUser, key, names));
    EXPECT_EQ(names, StringArray { u"kept"_s });

    ASSERT_TRUE(WriteRegString(RegRoot::CurrentUser, key, u"DatabasePath"_s, u"/a/"_s));
    ASSERT_TRUE(WriteRegString(RegRoot::CurrentUser, key, u"SyncDetails"_s, u"1"_s));
    ASSERT_TRUE(WriteRegQword(RegRoot::CurrentUser, key, u"Explorer"_s, 2));
    ASSERT_TRUE(GetRegValueNames(RegRoot::CurrentUser, key, names));
    // The order of the listed names is not checked, so the three found are sorted before
    // comparing. The QWORD value is listed like the strings.
    ASSERT_EQ(names.size(), 4);
    EXPECT_EQ(names.first(), u"kept"_s);
    names.removeFirst();
    names.sort();
    EXPECT_EQ(names, (StringArray { u"DatabasePath"_s, u"Explorer"_s, u"SyncDetails"_s }));

    // A key whose values are all gone still answers, with no names.
    for (const QString& name : names)
        ASSERT_TRUE(DeleteRegValue(RegRoot::CurrentUser, key, name));
    StringArray none;
    EXPECT_TRUE(GetRegValueNames(RegRoot::CurrentUser, key, none));
    EXPECT_TRUE(none.isEmpty());
}

// An extension and the Content Type text expected for it under the classes root. An empty expected
// text means no type is found.
struct ContentTypeCase
{
    const char16_t* extension;
    const char16_t* expected;
};

class ClassesRootTest : public testing::TestWithParam<ContentTypeCase>
{
};

TEST_P(ClassesRootTest, ContentTypeComesFromTheMimeDatabase)
{
    EXPECT_EQ(GetRegString(RegRoot::ClassesRoot, QString::fromUtf16(GetParam().extension), u"Content Type"_s),
        QString::fromUtf16(GetParam().expected));
}

// The extension matches in any letter case. A name without its leading dot, an unknown extension
// or an empty one gives an empty text.
INSTANTIATE_TEST_SUITE_P(Extensions, ClassesRootTest,
    testing::Values(ContentTypeCase { u".htm", u"text/html" }, ContentTypeCase { u".HTML", u"text/html" },
        ContentTypeCase { u".png", u"image/png" }, ContentTypeCase { u".css", u"text/css" },
        ContentTypeCase { u".nuo-unknown", u"" }, ContentTypeCase { u"htm", u"" }, ContentTypeCase { u"", u"" }));

TEST(Registry, ClassesRootIsReadOnly)
{
    // Other value names under an extension read as empty.
    EXPECT_EQ(GetRegString(RegRoot::ClassesRoot, u".htm"_s, u"Other"_s), QString());
    // Writes and deletes under the classes root fail, and the read between them shows text/html
    // unchanged.
    EXPECT_FALSE(WriteRegString(RegRoot::ClassesRoot, u".htm"_s, u"Content Type"_s, u"text/plain"_s));
    EXPECT_EQ(GetRegString(RegRoot::ClassesRoot, u".htm"_s, u"Content Type"_s), u"text/html"_s);
    EXPECT_FALSE(DeleteRegValue(RegRoot::ClassesRoot, u".htm"_s, u"Content Type"_s));
}

} // namespace
