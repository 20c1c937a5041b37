#include "explorer/views/AccountListView.h"
#include "explorer/views/ListRowPainting.h"
#include "explorer/views/tests/TestKnowledgeBase.h"

#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

TEST(AccountListView, ListsEachAccountInTwoLinesAndGivesTheOneSelected)
{
    TestKnowledgeBase first(u"ann@example.com"_s);
    ASSERT_TRUE(AccountList().CreateAccount(u"bob@example.com"_s, u"pw"_s));

    AccountListView list;
    ASSERT_EQ(list.model()->rowCount(), 2);
    EXPECT_EQ(list.model()->index(1, 0).data().toString(), u"bob@example.com"_s);
    AccountInfo chosen;
    EXPECT_FALSE(list.GetSelectedAccount(chosen));
    list.setCurrentIndex(list.model()->index(1, 0));
    ASSERT_TRUE(list.GetSelectedAccount(chosen));
    EXPECT_EQ(chosen.folder, GetAccountFolder(u"bob@example.com"_s));

    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    EXPECT_EQ(list.visualRect(list.model()->index(0, 0)).height(), (list.LineHeight() + 3) * 2 + 4);

    ASSERT_TRUE(AccountList().CreateAccount(u"cy"_s, u"pw"_s));
    list.LoadAccounts();
    EXPECT_EQ(list.model()->rowCount(), 3);
}

} // namespace
