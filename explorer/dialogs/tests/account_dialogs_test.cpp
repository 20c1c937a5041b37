#include "common/gui/MessageBox.h"
#include "explorer/core/ExplorerStrings.h"
#include "explorer/core/ResourceIds.h"
#include "explorer/dialogs/AccountsManagerDlg.h"
#include "explorer/dialogs/ChooseAccountDlg.h"
#include "explorer/dialogs/CreateAccountDlg.h"
#include "explorer/views/AccountListView.h"
#include "explorer/views/tests/DialogAnswers.h"
#include "explorer/views/tests/TestKnowledgeBase.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

void FillCreateAccount(QWidget& dialog, const QString& userName, const QString& password)
{
    QTest::keyClicks(dialog.findChild<QLineEdit*>(ControlName(IdcUserNameEdit)), userName);
    QTest::keyClicks(dialog.findChild<QLineEdit*>(ControlName(IdcPasswordEdit)), password);
}

class AccountDialogs : public testing::Test
{
protected:
    AccountDialogs() { SetExplorerStringResources(); }
    ~AccountDialogs() override
    {
        SetMessageBoxResponder({});
        SetStringResources({});
    }
};

TEST_F(AccountDialogs, CreateAccountGivesTheTypedTextsOnOkAndNothingOnCancel)
{
    CreateAccountDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), u"Create Account"_s);
    OnNextDialog([](QWidget& shown) {
        FillCreateAccount(shown, u"ann@example.com"_s, u"pw"_s);
        QTest::mouseClick(&Key(shown, true), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), IdOkCommand);
    EXPECT_EQ(dialog.UserName(), u"ann@example.com"_s);
    EXPECT_EQ(dialog.Password(), u"pw"_s);

    CreateAccountDlg cancelled;
    OnNextDialog([](QWidget& shown) {
        FillCreateAccount(shown, u"bob"_s, u"pw"_s);
        QTest::keyClick(&shown, Qt::Key_Escape);
    });
    EXPECT_EQ(cancelled.exec(), IdCancelCommand);
    EXPECT_TRUE(cancelled.UserName().isEmpty());
}

TEST_F(AccountDialogs, ChooseAccountAcceptsOkOnlyWhileAnAccountIsSelected)
{
    TestKnowledgeBase ann(u"ann@example.com"_s);
    ASSERT_TRUE(AccountList().CreateAccount(u"bob@example.com"_s, u"pw"_s));
    ChooseAccountDlg dialog;
    OnNextDialog([](QWidget& shown) {
        QToolButton& ok = Key(shown, true);
        EXPECT_FALSE(ok.isEnabled());
        // Enter with nothing chosen leaves the dialog open.
        QTest::keyClick(&shown, Qt::Key_Return);
        EXPECT_TRUE(shown.isVisible());
        auto* list = shown.findChild<AccountListView*>(ControlName(IdcAccountList));
        list->setCurrentIndex(list->model()->index(1, 0));
        EXPECT_TRUE(ok.isEnabled());
        QTest::mouseClick(&ok, Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), IdOkCommand);
    EXPECT_EQ(dialog.Result().userName, u"bob@example.com"_s);
    EXPECT_EQ(dialog.Result().folder, GetAccountFolder(u"bob@example.com"_s));
}

TEST_F(AccountDialogs, TheAccountsManagerListsANewAccountAtOnceAndReportsAFailedOne)
{
    TestKnowledgeBase ann(u"ann@example.com"_s);
    AccountsManagerDlg manager;
    auto* list = manager.findChild<AccountListView*>(ControlName(IdcAccountList));
    ASSERT_EQ(list->model()->rowCount(), 1);
    QStringList boxes;
    SetMessageBoxResponder([&boxes](const MessageBoxRequest& request) {
        boxes << request.text;
        return int(IdOk);
    });

    OnNextDialog([](QWidget& shown) {
        OnNextDialog([](QWidget& create) {
            FillCreateAccount(create, u"cy@example.com"_s, u"pw"_s);
            QTest::mouseClick(&Key(create, true), Qt::LeftButton);
        });
        QTest::mouseClick(&Key(shown, true), Qt::LeftButton);
        OnNextDialog([](QWidget& create) {
            FillCreateAccount(create, u"../outside"_s, u"pw"_s);
            QTest::mouseClick(&Key(create, true), Qt::LeftButton);
        });
        QTest::mouseClick(&Key(shown, true), Qt::LeftButton);
        QTest::mouseClick(&Key(shown, false), Qt::LeftButton);
    });
    EXPECT_EQ(manager.exec(), IdCancelCommand);
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), u"cy@example.com"_s);
    EXPECT_EQ(boxes, QStringList({ u"Failed to create account!"_s }));
}

} // namespace
