/*
 * Drives the account dialogs as a person would, with gtest and QTest. Each test passes
 * OnNextDialog a callback that gets the next shown dialog and feeds it clicks or keys, and the
 * test then checks exec's return and the dialog's results. The fixture loads the explorer's
 * strings, and on teardown it clears the message box responder and the string resources so nothing
 * carries into the next test. Keyboard tests send keys through KeyboardTarget and guard each step
 * with EndWhenStepIsOver.
 */
#include "common/gui/MessageBox.h"
#include "explorer/core/ExplorerStrings.h"
#include "explorer/core/ResourceIds.h"
#include "explorer/dialogs/AccountsManagerDlg.h"
#include "explorer/dialogs/ChooseAccountDlg.h"
#include "explorer/dialogs/CreateAccountDlg.h"
#include "explorer/views/AccountListView.h"
#include "explorer/views/tests/DialogAnswers.h"
#include "explorer/views/tests/TestKnowledgeBase.h"

#include <QDialog>
#include <QLineEdit>
#include <QScopeGuard>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <ostream>

using namespace Qt::StringLiterals;

namespace {

void FillCreateAccount(QWidget& dialog, const QString& userName, const QString& password)
{
    // The edits are found by their control names rather than by focus, so both are filled
    // whichever one has focus.
    QTest::keyClicks(dialog.findChild<QLineEdit*>(ControlName(IdcUserNameEdit)), userName);
    QTest::keyClicks(dialog.findChild<QLineEdit*>(ControlName(IdcPasswordEdit)), password);
}

// Keys go where a keyboard sends them: to the focused control of the active window, else to the
// window itself.
QWidget& KeyboardTarget(QWidget& dialog)
{
    // Not isActiveWindow(): a dialog shares it with the dialog it was opened from.
    EXPECT_TRUE(QTest::qWaitFor([&dialog] { return QApplication::activeWindow() == &dialog; }));
    QWidget* focused = QApplication::focusWidget();
    return focused ? *focused : dialog;
}

// A step whose keys did not end the dialog fails its test instead of leaving it open: once the
// step is over, a dialog still open is ended with -1.
[[nodiscard]] auto EndWhenStepIsOver(QWidget& dialog)
{
    // The check is posted on a zero timer rather than run at once, so it runs after the handler
    // returns, from the dialog's event loop. A dialog that the keys already closed is left alone,
    // and with the dialog as context the timer is dropped if the dialog is gone.
    return qScopeGuard([&dialog] {
        QTimer::singleShot(0, &dialog, [&dialog] {
            if (dialog.isVisible())
                static_cast<QDialog&>(dialog).done(-1);
        });
    });
}

void Press(QWidget& dialog, Qt::Key key)
{
    QTest::keyClick(&KeyboardTarget(dialog), key);
}

void Type(QWidget& dialog, const QString& text)
{
    QTest::keyClicks(&KeyboardTarget(dialog), text);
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
        // Escape must end the dialog as Cancel, and the typed name must not reach UserName.
        QTest::keyClick(&shown, Qt::Key_Escape);
    });
    EXPECT_EQ(cancelled.exec(), IdCancelCommand);
    EXPECT_TRUE(cancelled.UserName().isEmpty());
}

TEST_F(AccountDialogs, ChooseAccountAcceptsOkOnlyWhileAnAccountIsSelected)
{
    TestKnowledgeBase ann(u"ann@example.com"_s);
    // With ann's knowledge base in place, bob comes second, at row 1.
    ASSERT_TRUE(AccountList().CreateAccount(u"bob@example.com"_s, u"pw"_s));
    ChooseAccountDlg dialog;
    OnNextDialog([](QWidget& shown) {
        QToolButton& ok = Key(shown, true);
        auto* list = shown.findChild<AccountListView*>(ControlName(IdcAccountList));
        EXPECT_TRUE(ok.isEnabled()) << "the first account is chosen when the dialog opens";
        // Clearing the selection must disable OK through UpdateOkKey's selectionChanged
        // connection.
        list->clearSelection();
        EXPECT_FALSE(ok.isEnabled());
        // Enter with nothing chosen leaves the dialog open.
        QTest::keyClick(&shown, Qt::Key_Return);
        EXPECT_TRUE(shown.isVisible());
        // Making row 1 current is expected to select it and enable OK again.
        list->setCurrentIndex(list->model()->index(1, 0));
        EXPECT_TRUE(ok.isEnabled());
        QTest::mouseClick(&ok, Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), IdOkCommand);
    EXPECT_EQ(dialog.Result().userName, u"bob@example.com"_s);
    EXPECT_EQ(dialog.Result().folder, GetAccountFolder(u"bob@example.com"_s));
}

TEST_F(AccountDialogs, CreateAccountIsFilledAndConfirmedWithTheKeyboardAlone)
{
    CreateAccountDlg dialog;
    OnNextDialog([](QWidget& shown) {
        // Kept in a named variable: a discarded guard would fire at once, before any key is
        // pressed.
        const auto end = EndWhenStepIsOver(shown);
        // Focus must start in the user-name edit for the keyboard-only path to work.
        EXPECT_EQ(&KeyboardTarget(shown), shown.findChild<QLineEdit*>(ControlName(IdcUserNameEdit)));
        Type(shown, u"ann@example.com"_s);
        Press(shown, Qt::Key_Tab);
        Type(shown, u"pw"_s);
        // Return in the password edit must act as OK.
        Press(shown, Qt::Key_Return);
    });
    EXPECT_EQ(dialog.exec(), IdOkCommand);
    EXPECT_EQ(dialog.UserName(), u"ann@example.com"_s);
    EXPECT_EQ(dialog.Password(), u"pw"_s);

    CreateAccountDlg cancelled;
    OnNextDialog([](QWidget& shown) {
        const auto end = EndWhenStepIsOver(shown);
        Type(shown, u"bob"_s);
        Press(shown, Qt::Key_F2);
    });
    EXPECT_EQ(cancelled.exec(), IdCancelCommand) << "F2 is the right key";
    EXPECT_TRUE(cancelled.UserName().isEmpty());

    CreateAccountDlg confirmed;
    OnNextDialog([](QWidget& shown) {
        const auto end = EndWhenStepIsOver(shown);
        Type(shown, u"cy"_s);
        Press(shown, Qt::Key_F1);
    });
    EXPECT_EQ(confirmed.exec(), IdOkCommand) << "F1 is the left key";
    EXPECT_EQ(confirmed.UserName(), u"cy"_s);
}

// Choose Account opens on the first account: Return alone opens it, and the keys that move in the
// list go on from there.
struct ChooseByKeysCase
{
    // Names the case in failure output and, through the instantiation's name generator, in the
    // test's name, so each must be unique and a name gtest accepts.
    const char* name;
    QList<Qt::Key> keys;
    // The row of the account Return takes.
    int row;
};

// Prints only the name, so failures show the case instead of a byte dump of the struct.
void PrintTo(const ChooseByKeysCase& keysCase, std::ostream* out)
{
    *out << keysCase.name;
}

// Derives from AccountDialogs so that each case gets the same string setup and teardown.
class ChooseAccountByKeys : public AccountDialogs, public testing::WithParamInterface<ChooseByKeysCase>
{
};

TEST_P(ChooseAccountByKeys, ReturnTakesTheAccountTheKeysLeftChosen)
{
    TestKnowledgeBase ann(u"ann@example.com"_s);
    // Three accounts, so the rows run from 0 to 2.
    ASSERT_TRUE(AccountList().CreateAccount(u"bob@example.com"_s, u"pw"_s));
    ASSERT_TRUE(AccountList().CreateAccount(u"cy@example.com"_s, u"pw"_s));
    ChooseAccountDlg dialog;
    OnNextDialog([](QWidget& shown) {
        const auto end = EndWhenStepIsOver(shown);
        // The list must hold focus at the start, since the keys go to the focused control.
        EXPECT_EQ(&KeyboardTarget(shown), shown.findChild<AccountListView*>(ControlName(IdcAccountList)));
        for (const Qt::Key key : GetParam().keys)
            Press(shown, key);
        Press(shown, Qt::Key_Return);
    });
    ASSERT_EQ(dialog.exec(), IdOkCommand);
    // Compared against the list's own order by row, not against a fixed name.
    EXPECT_EQ(dialog.Result().userName, AccountList().Accounts().at(GetParam().row).userName);
}

// Worked cases: Up on the first row stays at 0, End goes to the last row (2), and Down then Up
// comes back to 0.
INSTANTIATE_TEST_SUITE_P(Keys, ChooseAccountByKeys,
    testing::Values(ChooseByKeysCase { "ReturnAlone", {}, 0 }, ChooseByKeysCase { "Down", { Qt::Key_Down }, 1 },
        ChooseByKeysCase { "DownDown", { Qt::Key_Down, Qt::Key_Down }, 2 },
        ChooseByKeysCase { "DownUp", { Qt::Key_Down, Qt::Key_Up }, 0 }, ChooseByKeysCase { "Up", { Qt::Key_Up }, 0 },
        ChooseByKeysCase { "End", { Qt::Key_End }, 2 }),
    [](const testing::TestParamInfo<ChooseByKeysCase>& info) { return info.param.name; });

TEST_F(AccountDialogs, TheAccountsManagerListsANewAccountAtOnceAndReportsAFailedOne)
{
    TestKnowledgeBase ann(u"ann@example.com"_s);
    AccountsManagerDlg manager;
    auto* list = manager.findChild<AccountListView*>(ControlName(IdcAccountList));
    ASSERT_EQ(list->model()->rowCount(), 1);
    QStringList boxes;
    // Every message box is answered OK and its text recorded, so a failed creation is collected in
    // boxes instead of waiting for an answer.
    SetMessageBoxResponder([&boxes](const MessageBoxRequest& request) {
        boxes << request.text;
        return int(IdOk);
    });

    // Each inner handler is registered before the click that opens Create Account, so it is in
    // place when that dialog is shown.
    OnNextDialog([](QWidget& shown) {
        OnNextDialog([](QWidget& create) {
            FillCreateAccount(create, u"cy@example.com"_s, u"pw"_s);
            QTest::mouseClick(&Key(create, true), Qt::LeftButton);
        });
        QTest::mouseClick(&Key(shown, true), Qt::LeftButton);
        OnNextDialog([](QWidget& create) {
            // "../outside" is a name expected to fail: it must give exactly one message box and no
            // new row.
            FillCreateAccount(create, u"../outside"_s, u"pw"_s);
            QTest::mouseClick(&Key(create, true), Qt::LeftButton);
        });
        QTest::mouseClick(&Key(shown, true), Qt::LeftButton);
        // The right key ends the manager with Cancel.
        QTest::mouseClick(&Key(shown, false), Qt::LeftButton);
    });
    EXPECT_EQ(manager.exec(), IdCancelCommand);
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), u"cy@example.com"_s);
    EXPECT_EQ(boxes, QStringList({ u"Failed to create account!"_s }));
}

TEST_F(AccountDialogs, TheAccountsManagerIsWorkedWithTheKeyboardAlone)
{
    TestKnowledgeBase ann(u"ann@example.com"_s);
    AccountsManagerDlg manager;
    OnNextDialog([](QWidget& shown) {
        const auto end = EndWhenStepIsOver(shown);
        // Waited for first: the next dialog is looked for only once the keys are pressed.
        KeyboardTarget(shown);
        OnNextDialog([](QWidget& create) {
            const auto endCreate = EndWhenStepIsOver(create);
            Type(create, u"cy@example.com"_s);
            Press(create, Qt::Key_Tab);
            Type(create, u"pw"_s);
            Press(create, Qt::Key_Return);
        });
        // F1 in the manager opens Create Account, which the handler above fills and confirms.
        Press(shown, Qt::Key_F1);
        EXPECT_TRUE(QTest::qWaitFor([&shown] { return QApplication::activeWindow() == &shown; }, 2000))
            << "the manager takes the keys again";
        Press(shown, Qt::Key_F2);
    });
    EXPECT_EQ(manager.exec(), IdCancelCommand);
    auto* list = manager.findChild<AccountListView*>(ControlName(IdcAccountList));
    ASSERT_EQ(list->model()->rowCount(), 2);
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), u"cy@example.com"_s);
}

} // namespace
