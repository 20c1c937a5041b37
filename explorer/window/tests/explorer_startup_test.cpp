#include "common/gui/MessageBox.h"
#include "explorer/core/ExplorerInstance.h"
#include "explorer/core/ExplorerStrings.h"
#include "explorer/core/ResourceIds.h"
#include "explorer/views/AccountListView.h"
#include "explorer/views/tests/DialogAnswers.h"
#include "explorer/views/tests/TestKnowledgeBase.h"
#include "explorer/window/ExplorerStartup.h"
#include "explorer/window/MainDlg.h"
#include "platform/AppPaths.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>

using namespace Qt::StringLiterals;

namespace {

// Notes the object name of every modal dialog shown while choosing, and answers each with the step.
class ChoosingAccount : public testing::Test
{
protected:
    ChoosingAccount()
    {
        SetExplorerStringResources();
        QDir(GetAccountsFolder()).removeRecursively();
    }
    ~ChoosingAccount() override
    {
        SetMessageBoxResponder({});
        SetStringResources({});
    }

    void AnswerNextDialog(std::function<void(QWidget&)> step)
    {
        QTimer::singleShot(0, [this, step = std::move(step)] {
            QWidget* dialog = QApplication::activeModalWidget();
            ASSERT_NE(dialog, nullptr);
            shown_ << dialog->objectName();
            step(*dialog);
        });
    }

    QStringList shown_;
};

TEST_F(ChoosingAccount, WithoutAccountsCreateAccountIsShownAndCancelEndsTheProgramWithMinusOne)
{
    AnswerNextDialog([](QWidget& dialog) { QTest::mouseClick(&Key(dialog, false), Qt::LeftButton); });
    EXPECT_EQ(RunExplorer({}), -1);
    EXPECT_EQ(shown_, QStringList({ ControlName(IddCreateAccount) }));
    EXPECT_TRUE(AccountList().Accounts().isEmpty());
}

TEST_F(ChoosingAccount, ANewAccountIsCreatedAndChosenOrItsFailureReported)
{
    QStringList boxes;
    SetMessageBoxResponder([&boxes](const MessageBoxRequest& request) {
        boxes << request.text;
        return int(IdOk);
    });
    AnswerNextDialog([](QWidget& dialog) {
        QTest::keyClicks(dialog.findChild<QLineEdit*>(ControlName(IdcUserNameEdit)), u"a/b"_s);
        QTest::mouseClick(&Key(dialog, true), Qt::LeftButton);
    });
    QString folder;
    EXPECT_FALSE(ChooseAccount(folder));
    EXPECT_EQ(boxes, QStringList({ u"Failed to create account!"_s }));

    AnswerNextDialog([](QWidget& dialog) {
        QTest::keyClicks(dialog.findChild<QLineEdit*>(ControlName(IdcUserNameEdit)), u"ann@example.com"_s);
        QTest::mouseClick(&Key(dialog, true), Qt::LeftButton);
    });
    ASSERT_TRUE(ChooseAccount(folder));
    EXPECT_EQ(folder, GetAccountFolder(u"ann@example.com"_s));
}

TEST_F(ChoosingAccount, TheOnlyAccountIsTakenWithoutADialog)
{
    TestKnowledgeBase base(u"ann@example.com"_s);
    QString folder;
    ASSERT_TRUE(ChooseAccount(folder));
    EXPECT_EQ(folder, GetAccountFolder(u"ann@example.com"_s));
}

TEST_F(ChoosingAccount, AmongSeveralTheChosenOneIsTakenAndCancelChoosesNone)
{
    TestKnowledgeBase base(u"ann@example.com"_s);
    ASSERT_TRUE(AccountList().CreateAccount(u"bob@example.com"_s, u"pw"_s));
    AnswerNextDialog([](QWidget& dialog) {
        EXPECT_TRUE(Key(dialog, true).isEnabled()) << "the first account is chosen";
        auto* list = dialog.findChild<AccountListView*>(ControlName(IdcAccountList));
        list->setCurrentIndex(list->model()->index(1, 0));
        QTest::mouseClick(&Key(dialog, true), Qt::LeftButton);
    });
    QString folder;
    ASSERT_TRUE(ChooseAccount(folder));
    EXPECT_EQ(folder, GetAccountFolder(u"bob@example.com"_s));

    AnswerNextDialog([](QWidget& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_FALSE(ChooseAccount(folder));
    EXPECT_EQ(shown_, QStringList({ ControlName(IddChooseAccount), ControlName(IddChooseAccount) }));
}

// However the explorer ends, it leaves no runtime folder behind; a start that finds no running
// explorer makes none just by looking.
struct ExitPathCase
{
    const char* name;
    // Accounts there before the start.
    QStringList accounts;
    // How the one dialog shown is answered.
    std::function<void(QWidget&)> answer;
};

void PrintTo(const ExitPathCase& exitCase, std::ostream* out)
{
    *out << exitCase.name;
}

class ExitPaths : public ChoosingAccount, public testing::WithParamInterface<ExitPathCase>
{
protected:
    void SetUp() override { qunsetenv("XDG_RUNTIME_DIR"); }
    void TearDown() override
    {
        if (!savedRuntimeDir_.isNull())
            qputenv("XDG_RUNTIME_DIR", savedRuntimeDir_);
    }

    const QByteArray savedRuntimeDir_
        = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR") ? qgetenv("XDG_RUNTIME_DIR") : QByteArray();
};

TEST_P(ExitPaths, LeaveNoRuntimeFolderBehind)
{
    for (const QString& userName : GetParam().accounts)
        ASSERT_TRUE(AccountList().CreateAccount(userName, u"pw"_s));
    SetMessageBoxResponder([](const MessageBoxRequest&) { return int(IdOk); });
    AnswerNextDialog(GetParam().answer);
    // What main() does first.
    ASSERT_FALSE(HandOverToRunningExplorer({}));
    EXPECT_EQ(RunExplorer({}), -1);
    EXPECT_FALSE(QFileInfo::exists(HomeFolder() + u"run"_s));
}

void TypeUserNameAndConfirm(QWidget& dialog, const QString& userName)
{
    QTest::keyClicks(dialog.findChild<QLineEdit*>(ControlName(IdcUserNameEdit)), userName);
    QTest::mouseClick(&Key(dialog, true), Qt::LeftButton);
}

INSTANTIATE_TEST_SUITE_P(Starts, ExitPaths,
    testing::Values(ExitPathCase { "CreateAccountCancelled", {},
                        [](QWidget& dialog) { QTest::mouseClick(&Key(dialog, false), Qt::LeftButton); } },
        ExitPathCase { "AccountNotCreated", {}, [](QWidget& dialog) { TypeUserNameAndConfirm(dialog, u"a/b"_s); } },
        ExitPathCase { "ChooseAccountCancelled", { u"ann@example.com"_s, u"bob@example.com"_s },
            [](QWidget& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); } }),
    [](const testing::TestParamInfo<ExitPathCase>& info) { return info.param.name; });

// Offscreen a shown window is active at once; CTest also runs this test on a real X server without
// a window manager (MainWindowOpensActiveOnX), where only asking for it makes it so.
TEST_F(ChoosingAccount, TheMainWindowOpensActiveSoTheKeysReachIt)
{
    TestKnowledgeBase base(u"ann@example.com"_s);
    bool active = false;
    QTimer::singleShot(0, [&active] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        const auto found = std::find_if(windows.begin(), windows.end(),
            [](const QWidget* window) { return qobject_cast<const MainDlg*>(window) && window->isVisible(); });
        if (found == windows.end()) {
            QCoreApplication::exit(-1);
            return;
        }
        active = QTest::qWaitForWindowActive(*found);
        (*found)->close();
    });
    EXPECT_EQ(RunMainWindow(base.Database(), {}), 2);
    EXPECT_TRUE(active);
}

} // namespace
