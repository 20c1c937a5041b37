/*
 * Tests AccountListView against accounts made in the test's home. The list has one row per
 * account, each two lines tall. It gives back an account only once a row is current. It draws
 * names and folders with their directional controls shown. For an account whose index cannot be
 * used, it draws the reason below the name. TestKnowledgeBase empties the accounts folder when it
 * is built, so each test sees only the accounts it makes.
 */
#include "database/tests/DamagedIndex.h"
#include "explorer/core/DisplayText.h"
#include "explorer/views/AccountListView.h"
#include "explorer/views/ListRowPainting.h"
#include "explorer/views/tests/DrawnTexts.h"
#include "explorer/views/tests/TestKnowledgeBase.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(AccountListView, ListsEachAccountInTwoLinesAndGivesTheOneSelected)
{
    // Creates ann and opens her folder. With bob made next, the list starts with exactly two rows.
    TestKnowledgeBase first(u"ann@example.com"_s);
    ASSERT_TRUE(AccountList().CreateAccount(u"bob@example.com"_s, u"pw"_s));

    AccountListView list;
    ASSERT_EQ(list.model()->rowCount(), 2);
    EXPECT_EQ(list.model()->index(1, 0).data().toString(), u"bob@example.com"_s);
    AccountInfo chosen;
    // No row is current yet, so no account is given.
    EXPECT_FALSE(list.GetSelectedAccount(chosen));
    list.setCurrentIndex(list.model()->index(1, 0));
    ASSERT_TRUE(list.GetSelectedAccount(chosen));
    EXPECT_EQ(chosen.folder, GetAccountFolder(u"bob@example.com"_s));

    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Each row is two lines, each the line height plus 3, and 4 more. A 16-pixel line gives (16 +
    // 3) * 2 + 4 = 42.
    EXPECT_EQ(list.visualRect(list.model()->index(0, 0)).height(), (list.LineHeight() + 3) * 2 + 4);
    EXPECT_EQ(list.visualRect(list.model()->index(0, 0)).width(), list.viewport()->width());

    ASSERT_TRUE(AccountList().CreateAccount(u"cy"_s, u"pw"_s));
    // LoadAccounts reads the account list again, and this picks up cy.
    list.LoadAccounts();
    EXPECT_EQ(list.model()->rowCount(), 3);
}

TEST(AccountListView, DrawsNamesWithTheirDirectionalControlsShown)
{
    // The user name holds U+202E, the right-to-left override, in the middle of its text.
    const QString userName = u"ann\u202Emoc.elpmaxe@"_s;
    TestKnowledgeBase account(userName);
    AccountListView list;
    // The folder line holds the test's home, whose random letters may be wide: the list is made wide
    // enough to draw it whole, which is what is looked at here.
    const int folderWidth = list.fontMetrics().horizontalAdvance(TextForDisplay(GetAccountFolder(userName)));
    list.resize(folderWidth + 100, list.height());
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // The viewport's texts, captured through a TextRecorder, are joined with '|' so that each
    // check can look for a run anywhere in them.
    const QString drawn = Strings(DrawnTextsOf(*list.viewport())).join(u'|');
    // The override is drawn as U+FFFD, both on the name line and inside the folder line, and is
    // never drawn itself.
    EXPECT_TRUE(drawn.contains(u"ann\uFFFDmoc.elpmaxe@"_s)) << drawn.toStdString();
    EXPECT_TRUE(drawn.contains(u"/ann\uFFFDmoc"_s)) << "the folder too: " << drawn.toStdString();
    EXPECT_FALSE(drawn.contains(QChar(0x202E)));
    AccountInfo chosen;
    list.setCurrentIndex(list.model()->index(0, 0));
    ASSERT_TRUE(list.GetSelectedAccount(chosen));
    // Only the display replaces the control. The account keeps its user name as typed.
    EXPECT_EQ(chosen.userName, userName);
}

TEST(AccountListView, AnAccountWhoseIndexCannotBeUsedShowsItsFolderNameAboveWhy)
{
    {
        TestKnowledgeBase account(u"ann@example.com"_s);
        account.AddDocument(u"Kept"_s, u"/Notes/"_s, QDateTime::currentDateTime(), "zip");
    }
    ASSERT_TRUE(DamageIndex(GetAccountFolder(u"ann@example.com"_s) + u"index.db"_s, IndexDamage::Empty));
    AccountListView list;
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    // Only two texts are drawn for the damaged account, in this order: the name, then the reason.
    EXPECT_EQ(Strings(DrawnTextsOf(*list.viewport())),
        (QStringList { u"ann@example.com"_s, u"index.db is empty (0 bytes)"_s }));
}

} // namespace
