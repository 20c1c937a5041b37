/*
 * Checks that GenerateGuid gives a different lowercase 8-4-4-4-12 hexadecimal text without braces
 * on each call. It also checks that IsPlainGuid accepts letters, digits, hyphens, underscores and
 * braces up to kMaxPlainGuidLength, and rejects empty text, separators, escapes, spaces, dots and
 * non-ASCII letters.
 */
#include "common/Guid.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(Guid, LowerCaseWithoutBracesAndNewEachTime)
{
    const QString guid = GenerateGuid();
    const QRegularExpression form(u"^[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}$"_s);
    EXPECT_TRUE(form.match(guid).hasMatch()) << guid.toStdString();
    // Two calls in a row must give different texts.
    EXPECT_NE(GenerateGuid(), guid);
}

TEST(Guid, PlainGuidsHoldOnlyLettersDigitsHyphensUnderscoresAndBraces)
{
    struct Case
    {
        QString guid;
        bool plain;
    } cases[] = {
        { GenerateGuid(), true },
        { u"{5E0C-Note_1}"_s, true },
        { QString(kMaxPlainGuidLength, u'a'), true },
        { QString(kMaxPlainGuidLength + 1, u'a'), false },
        { QString(), false },
        { u"other/index_files"_s, false },
        { u"user@other"_s, false },
        { u"other:80"_s, false },
        { u"%6Fther"_s, false },
        { u"a b"_s, false },
        { u"a.b"_s, false },
        { u"a\\b"_s, false },
        { u"a?b"_s, false },
        { u"a#b"_s, false },
        { u"\u00e9t\u00e9"_s, false },
        { u"/ObjectType=folder"_s, false },
    };
    // kMaxPlainGuidLength characters pass and one more fails, so the length limit is inclusive.
    for (const Case& c : cases)
        EXPECT_EQ(IsPlainGuid(c.guid), c.plain) << c.guid.toStdString();
}
