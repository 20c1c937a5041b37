#include "common/gui/MessageBox.h"
#include "database/tests/DamagedIndex.h"
#include "explorer/core/ExplorerInstance.h"
#include "explorer/core/ExplorerStrings.h"
#include "explorer/core/ResourceIds.h"
#include "explorer/reader/tests/ReaderTestFiles.h"
#include "explorer/views/AccountListView.h"
#include "explorer/views/tests/DialogAnswers.h"
#include "explorer/views/tests/TestKnowledgeBase.h"
#include "explorer/window/ExplorerStartup.h"
#include "explorer/window/MainDlg.h"
#include "platform/AppPaths.h"
#include "platform/NamedMutex.h"

#include <QApplication>
#include <QDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTemporaryFile>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>
#include <ostream>
#include <unistd.h>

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

    // Notes the object name of every modal dialog shown from now on and cancels it.
    void CancelEveryDialog()
    {
        QObject::connect(&dialogs_, &QTimer::timeout, [this] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                shown_ << dialog->objectName();
                dialog->reject();
            }
        });
        dialogs_.start(10);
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
    QTimer dialogs_;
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

// An account whose index cannot be used is neither dropped nor opened empty: taken as the only
// account, the start says which file and why, offers no new account and ends; its files stay.
TEST_F(ChoosingAccount, TheOnlyAccountWithADamagedIndexIsNamedWithWhyAndNotOpened)
{
    const QString folder = GetAccountFolder(u"ann@example.com"_s);
    const QString index = folder + u"index.db"_s;
    {
        TestKnowledgeBase base(u"ann@example.com"_s);
        base.AddDocument(u"Kept"_s, u"/Notes/"_s, QDateTime::currentDateTime(), "zip");
    }
    ASSERT_TRUE(DamageIndex(index, IndexDamage::ZeroedPage));
    const QString before = DescribePathContent(index);
    QStringList boxes;
    SetMessageBoxResponder([&boxes](const MessageBoxRequest& request) {
        boxes << request.text;
        return int(IdOk);
    });
    CancelEveryDialog();

    EXPECT_EQ(RunExplorer({}), -1);
    EXPECT_TRUE(shown_.isEmpty()) << shown_.join(u' ').toStdString();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].startsWith(u"Failed to open database: "_s + folder)) << boxes[0].toStdString();
    EXPECT_TRUE(boxes[0].contains(index + u" is damaged: "_s)) << boxes[0].toStdString();
    EXPECT_EQ(DescribePathContent(index), before);
}

// Among several accounts one whose index cannot be used is listed; choosing it says why, and
// another can be chosen still.
TEST_F(ChoosingAccount, ChoosingAnAccountWhoseIndexIsMissingSaysWhyAndAnotherCanBeChosen)
{
    const QString bob = GetAccountFolder(u"bob@example.com"_s);
    {
        TestKnowledgeBase base(u"bob@example.com"_s);
        base.AddDocument(u"Kept"_s, u"/Notes/"_s, QDateTime::currentDateTime(), "zip");
    }
    ASSERT_TRUE(AccountList().CreateAccount(u"ann@example.com"_s, u"pw"_s));
    ASSERT_TRUE(DamageIndex(bob + u"index.db"_s, IndexDamage::Missing));
    QStringList boxes;
    SetMessageBoxResponder([&boxes](const MessageBoxRequest& request) {
        boxes << request.text;
        return int(IdOk);
    });
    AnswerNextDialog([&boxes](QWidget& dialog) {
        auto* list = dialog.findChild<AccountListView*>(ControlName(IdcAccountList));
        ASSERT_EQ(list->model()->rowCount(), 2);
        list->setCurrentIndex(list->model()->index(1, 0));
        QTest::mouseClick(&Key(dialog, true), Qt::LeftButton);
        EXPECT_EQ(boxes.size(), 1);
        EXPECT_EQ(QApplication::activeModalWidget(), &dialog) << "the dialog stays";
        list->setCurrentIndex(list->model()->index(0, 0));
        QTest::mouseClick(&Key(dialog, true), Qt::LeftButton);
    });
    QString folder;
    ASSERT_TRUE(ChooseAccount(folder));
    EXPECT_EQ(folder, GetAccountFolder(u"ann@example.com"_s));
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes[0].contains(bob + u"index.db is missing."_s)) << boxes[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(bob + u"index.db"_s));
}

// What the program writes to standard error while the step runs.
QString StandardErrorOf(const std::function<void()>& step)
{
    QTemporaryFile captured;
    if (!captured.open())
        return u"(standard error not captured)"_s;
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(captured.handle(), STDERR_FILENO);
    step();
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    captured.seek(0);
    return QString::fromLocal8Bit(captured.readAll());
}

// Where the explorer cannot start, it says why on standard error, and in a message box where there
// is a display; CTest runs this test again on a real X server (ExplorerSaysWhyItCannotStartOnX).
TEST_F(ChoosingAccount, AStartThatCannotGoOnSaysWhyOnStandardErrorAndWhereThereIsADisplayInABox)
{
    QStringList boxes;
    SetMessageBoxResponder([&boxes](const MessageBoxRequest& request) {
        boxes << request.text;
        return int(IdOk);
    });
    const QString text = u"Quillmere cannot start: why, and what to do."_s;
    EXPECT_EQ(StandardErrorOf([&text] { ShowStartFailure(text); }), text + u'\n');
    const bool display = QGuiApplication::platformName() != u"offscreen"_s;
    EXPECT_EQ(boxes, display ? QStringList { text } : QStringList()) << QGuiApplication::platformName().toStdString();
}

// Run as root, the reader's web engine would end the program at once, silently, unless its sandbox is
// turned off; the explorer says so before anything else.
TEST_F(ChoosingAccount, AsRootWithTheReadersSandboxOnItSaysWhatToDoAndEndsBeforeChoosing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "the engine refuses only root";
    SetMessageBoxResponder([](const MessageBoxRequest&) { return int(IdOk); });
    // Had the start gone on, its first dialog would be shown: it is noted and cancelled.
    CancelEveryDialog();
    // The test programs turn the sandbox off for the engine they start as root.
    const QByteArray saved = qgetenv("QTWEBENGINE_DISABLE_SANDBOX");
    qunsetenv("QTWEBENGINE_DISABLE_SANDBOX");
    int code = 0;
    const QString said = StandardErrorOf([&code] { code = RunExplorer({}); });
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", saved);
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(said.contains(u"cannot start as root"_s)) << said.toStdString();
    EXPECT_TRUE(said.contains(u"QTWEBENGINE_DISABLE_SANDBOX=1"_s)) << said.toStdString();
    EXPECT_TRUE(shown_.isEmpty()) << "no account was chosen or created";
}

// However the explorer ends before its main window, it leaves no runtime folder behind: the lock it
// holds from its first moment goes with it. The session ending it while a dialog asks ends it as a
// cancel does.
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
    {
        // What main() does first.
        NamedMutex instance;
        ASSERT_FALSE(HandOverToRunningExplorer({}, instance));
        EXPECT_EQ(RunExplorer({}), -1);
    }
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
            [](QWidget& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); } },
        ExitPathCase { "EndedWhileCreatingAnAccount", {}, [](QWidget&) { ::raise(SIGTERM); } },
        ExitPathCase { "EndedWhileChoosingAnAccount", { u"ann@example.com"_s, u"bob@example.com"_s },
            [](QWidget&) { ::raise(SIGHUP); } }),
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

// Ended by the session or a terminal, the window closes as on Exit whatever dialog it shows, also
// a reminder's shown for the command line it started with, before its loop ran.
TEST_F(ChoosingAccount, TheMainWindowEndsOnSigtermWhateverDialogIsOpen)
{
    TestKnowledgeBase base(u"ann@example.com"_s);
    const DocumentRecord event
        = base.AddDocument(u"Dentist"_s, u"/My Events/"_s, QDateTime(QDate(2009, 3, 1), QTime(9, 0)), "zip");
    WriteDataFile(base.Database().GetDocumentFileName(event), { { u"index.html"_s, "<p>Dentist at ten</p>" } });
    const struct
    {
        const char* name;
        QString commandLine;
        int command;
        int dialog;
    } cases[] = {
        { "a reminder it started with", u"/ReminderDocumentGUID="_s + event.guid, 0, IddReminder },
        { "About", {}, IdmAbout, IddAbout },
        { "New Note", {}, IdmNewNote, IddNewNote },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        base.Database().SetMeta(u"EventNotified"_s, event.guid, u"0"_s);
        if (c.command != 0) {
            QTimer::singleShot(0, [command = c.command] {
                for (QWidget* window : QApplication::topLevelWidgets()) {
                    if (auto* main = qobject_cast<MainDlg*>(window))
                        main->OnCommand(command);
                }
            });
        }
        QString shown;
        OnNextDialog([&shown](QWidget& dialog) {
            shown = dialog.objectName();
            ::raise(SIGTERM);
        });
        // Far past the few moments it takes: ends the loop the signal failed to end.
        QTimer hung;
        hung.setSingleShot(true);
        QObject::connect(&hung, &QTimer::timeout, [] { QCoreApplication::exit(-1000); });
        hung.start(60000);
        EXPECT_EQ(RunMainWindow(base.Database(), c.commandLine), 2);
        EXPECT_EQ(shown, ControlName(c.dialog));
    }
}

} // namespace
