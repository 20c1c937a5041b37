// The main window driving the real sync program against the stand-in server: Sync Now, the File
// menu's Start Sync and Stop Sync, the status page filled from the reports, and the single download
// of a document whose data file is missing.
#include "common/DateTimeText.h"
#include "common/Registry.h"
#include "common/SingleInstance.h"
#include "common/Translator.h"
#include "database/AccountDatabase.h"
#include "explorer/core/Accounts.h"
#include "explorer/core/ExplorerStrings.h"
#include "explorer/core/NewDocument.h"
#include "explorer/core/PageTable.h"
#include "explorer/core/ResourceIds.h"
#include "explorer/viewer/DocumentViewer.h"
#include "explorer/viewer/tests/PageText.h"
#include "explorer/views/DocumentListView.h"
#include "explorer/views/FolderTreeView.h"
#include "explorer/views/tests/ModelTexts.h"
#include "explorer/window/MainDlg.h"
#include "platform/Process.h"
#include "sync/ServerSession.h"
#include "sync/tests/StandInServer.h"
#include "sync/tests/TidewellHome.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QJsonArray>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <ostream>
#include <string>

using namespace Qt::StringLiterals;

namespace {

const QString kUserName = u"demo@example.com"_s;
const QStringList kPhaseLines = { u"Open database"_s, u"Logon to server"_s, u"Connect to database server"_s,
    u"Sync deleted GUID"_s, u"Sync Tag Group"_s, u"Sync Tag"_s, u"Sync Style"_s, u"Sync Document"_s,
    u"Sync Attachment"_s, u"Sync Complete"_s };
constexpr int kWaitMs = 60000;

// The tests start Tidewell through a script that notes the exit code of each run.
class RecordingTidewell final
{
public:
    RecordingTidewell()
    {
        QFile script(Path());
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(u"#!/bin/sh\n\"%1\" \"$@\"\ncode=$?\necho $code >> \"%2\"\nexit $code\n"_s
                         .arg(TidewellHome::ProgramPath(), CodesPath())
                         .toUtf8());
        script.close();
        EXPECT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }

    QString Path() const { return folder_.filePath(u"Tidewell"_s); }

    // The exit codes of the runs ended so far, signed as the programs read them.
    QList<int> ExitCodes() const
    {
        QFile file(CodesPath());
        QList<int> codes;
        if (!file.open(QIODevice::ReadOnly))
            return codes;
        for (const QByteArray& line : file.readAll().split('\n')) {
            if (!line.isEmpty())
                codes.append(static_cast<qint8>(line.toInt()));
        }
        return codes;
    }

    QList<int> WaitForRuns(int runs) const
    {
        static_cast<void>(QTest::qWaitFor([&] { return ExitCodes().size() >= runs; }, kWaitMs));
        return ExitCodes();
    }

private:
    QString CodesPath() const { return folder_.filePath(u"codes"_s); }

    QTemporaryDir folder_;
};

// One more window registered for the account, as any window may be. It keeps the sync program
// waiting at its first percentage report (once it has "Syncing" set and its mutex held) until it
// is released, well within the time the sync program waits for an answer.
class SyncHold final
{
public:
    explicit SyncHold(const QString& accountFolder)
    {
        EXPECT_TRUE(WriteRegString(RegRoot::CurrentUser, GetDatabaseRegistryKey(accountFolder), u"Helper"_s,
            QString::number(window_.Handle())));
    }
    ~SyncHold() { Release(); }
    SyncHold(const SyncHold&) = delete;
    SyncHold& operator=(const SyncHold&) = delete;

    bool WaitUntilHolding() const
    {
        return QTest::qWaitFor([this] { return holding_.load(); }, kWaitMs);
    }
    void Release() { release_.release(); }

private:
    qint64 Hold(const WindowMessage& message)
    {
        if (message.name == u"NuoPadSyncProgress"_s && !held_.exchange(true)) {
            holding_ = true;
            release_.tryAcquire(1, 8000);
            holding_ = false;
        }
        return 1;
    }

    QSemaphore release_;
    std::atomic<bool> held_ = false;
    std::atomic<bool> holding_ = false;
    // Last: its thread calls Hold as soon as a message comes.
    ReceiverThread window_ { [this](const WindowMessage& message) { return Hold(message); } };
};

class MainWindowSyncTest : public testing::Test
{
protected:
    MainWindowSyncTest()
    {
        SetExplorerStringResources();
        EXPECT_TRUE(server_.IsRunning());
        // The server's param digests as this client computes them, so nothing synced counts as
        // changed here and goes back up.
        QJsonObject kb = server_.KnowledgeBase();
        StampParamMD5(kb);
        EXPECT_TRUE(server_.Load(kb));
    }
    ~MainWindowSyncTest() override
    {
        window_.reset();
        SetStringResources({});
    }

    void CreateAccount(const QString& password, bool downloadAll = false)
    {
        ASSERT_TRUE(AccountList().CreateAccount(kUserName, password));
        AccountDatabase account;
        ASSERT_TRUE(account.OpenFolder(folder_));
        ASSERT_TRUE(account.SetDownloadAll(downloadAll));
    }

    // The knowledge base as a sync without "Download all data" leaves it: documents without
    // their data files. Run before the window exists, which would otherwise get its reports.
    void SyncWithoutData()
    {
        CreateAccount(u"demo"_s);
        ASSERT_EQ(home_.Run({ u"/DatabasePath="_s + folder_ }).exitCode, SyncExitSuccess);
        ASSERT_FALSE(QFile::exists(DataFile()));
    }

    void OpenWindow()
    {
        ASSERT_TRUE(database_.OpenFolder(folder_));
        window_ = std::make_unique<MainDlg>(database_);
        window_->SetSyncProgram(tidewell_.Path());
        window_->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    template <typename Control> Control& Find(int id) const { return *window_->findChild<Control*>(ControlName(id)); }
    QToolButton& Key(bool left) const { return *window_->findChild<QToolButton*>(left ? u"LeftKey"_s : u"RightKey"_s); }
    FolderTreeView& Tree() const { return Find<FolderTreeView>(IdcFolderTree); }
    DocumentListView& List() const { return Find<DocumentListView>(IdcDocumentList); }
    QStringList LogLines() const { return Find<QPlainTextEdit>(IdcLog).toPlainText().split(u'\n'); }
    // Both bars full, as the last run may have left them.
    void FillProgressBars() const
    {
        window_->OnItemProgress(5, 5);
        window_->OnTransferProgress(100, 100);
        ASSERT_TRUE(QTest::qWaitFor([this] { return FinishedBars() == 2; }, kWaitMs));
    }
    int FinishedBars() const
    {
        int finished = 0;
        for (const int id : { IdcObjectsProgress, IdcTransferProgress }) {
            const QProgressBar& bar = Find<QProgressBar>(id);
            finished += bar.value() == bar.maximum() ? 1 : 0;
        }
        return finished;
    }
    bool BarsAtStart() const
    {
        return Find<QProgressBar>(IdcObjectsProgress).value() == 0
            && Find<QProgressBar>(IdcTransferProgress).value() == 0;
    }
    QStringList PhaseLines() const
    {
        QStringList lines = LogLines();
        lines.removeIf([](const QString& line) { return !kPhaseLines.contains(line); });
        return lines;
    }
    bool WaitForLogLine(const QString& line) const
    {
        return QTest::qWaitFor([&] { return LogLines().contains(line); }, kWaitMs);
    }

    // Opens the File menu with its soft key and reads its sync item; chooses it when asked to.
    QString FileMenuSyncItem(bool choose) const
    {
        QString caption;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
                return;
            poll.stop();
            const QList<QAction*> actions = menu->actions();
            const auto item = std::find_if(actions.cbegin(), actions.cend(),
                [](const QAction* action) { return action->data().toInt() == IdmStopSync; });
            if (item == actions.cend()) {
                menu->close();
                return;
            }
            caption = (*item)->text();
            if (choose)
                QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(*item).center());
            else
                menu->close();
        });
        poll.start(10);
        QTest::mouseClick(&Key(false), Qt::LeftButton);
        return caption;
    }

    // Opens the document in the list of its folder, as a tap on its row does.
    void OpenDocument(const QString& location, const QString& title)
    {
        Tree().setCurrentIndex(Tree().model()->index(RowTexts(*Tree().model()).indexOf(location), 0));
        window_->ShowPage(DocumentsPage);
        const int row = RowTexts(*List().model()).indexOf(title);
        ASSERT_GE(row, 0);
        List().setCurrentIndex(List().model()->index(row, 0));
        window_->OpenSelectedDocument();
    }

    QString DataFile() const { return folder_ + u"My Notes/Welcome.ouz"_s; }
    QByteArray DataFileBytes() const
    {
        QFile file(DataFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    QByteArray ServerDataFile()
    {
        for (const QJsonValue& item : server_.KnowledgeBase().value(u"documents"_s).toArray()) {
            const QJsonObject document = item.toObject();
            if (document.value(u"document_guid"_s).toString() == u"d1"_s)
                return QByteArray::fromBase64(
                    document.value(u"document_zip_data"_s).toObject().value(u"base64"_s).toString().toLatin1());
        }
        return {};
    }
    QString Meta(const QString& name, const QString& key) const
    {
        return QueryDatabase(folder_ + u"index.db"_s,
            u"SELECT META_VALUE FROM NUO_META WHERE META_NAME = '%1' AND META_KEY = '%2'"_s.arg(name, key))
            .value(0);
    }

    StandInServer server_ { QStringLiteral(NUO_SOURCE_DIR "/sync/tests/data/sample_kb.py") };
    TidewellHome home_ { u"127.0.0.1:%1"_s.arg(server_.Port()) };
    const QString folder_ = home_.AccountFolder(kUserName);
    RecordingTidewell tidewell_;
    AccountDatabase database_;
    std::unique_ptr<MainDlg> window_;
};

TEST_F(MainWindowSyncTest, SyncNowStoresTheCredentialsAndTheViewsShowWhatTheSyncBrought)
{
    CreateAccount(u"stale"_s);
    OpenWindow();
    const QString key = GetDatabaseRegistryKey(folder_);
    EXPECT_EQ(GetRegString(RegRoot::CurrentUser, key, u"SyncDetails"_s), QString::number(window_->Handle()));
    EXPECT_TRUE(RowTexts(*Tree().model()).isEmpty());

    window_->ShowPage(SyncPage);
    Find<QLineEdit>(IdcPasswordEdit).setText(u"demo"_s);
    Find<QCheckBox>(IdcDownloadAll).setChecked(true);
    QTest::mouseClick(&Find<QPushButton>(IdcSyncNow), Qt::LeftButton);
    EXPECT_EQ(window_->CurrentPage(), StatusPage);
    ASSERT_TRUE(WaitForLogLine(u"Sync Complete"_s)) << LogLines().join(u'\n').toStdString();
    // The sync logged in with what was typed, so that was stored before it started.
    EXPECT_EQ(tidewell_.WaitForRuns(1), QList<int> { SyncExitSuccess });
    EXPECT_EQ(Meta(u"ACCOUNT"_s, u"USERNAME"_s), kUserName);
    EXPECT_EQ(Meta(u"SYNC"_s, u"DOWNLOADALL"_s), u"1"_s);
    EXPECT_NE(Meta(u"ACCOUNT"_s, u"PASSWORD"_s), u"demo"_s) << "stored encrypted";
    EXPECT_EQ(database_.GetPassword(), u"demo"_s);

    EXPECT_EQ(PhaseLines(),
        (QStringList { u"Connect to database server"_s, u"Sync deleted GUID"_s, u"Sync Tag Group"_s, u"Sync Tag"_s,
            u"Sync Style"_s, u"Sync Document"_s, u"Sync Attachment"_s, u"Sync Complete"_s }));
    EXPECT_TRUE(LogLines().contains(u"Welcome"_s)) << "status lines are logged too";
    for (const int bar : { IdcObjectsProgress, IdcTransferProgress }) {
        const QProgressBar& progress = Find<QProgressBar>(bar);
        EXPECT_GT(progress.maximum(), 0) << bar;
        EXPECT_EQ(progress.value(), progress.maximum()) << bar;
    }

    // Refreshed without a restart.
    EXPECT_EQ(RowTexts(*Tree().model()), QStringList { u"My Notes (1)"_s });
    Tree().setCurrentIndex(Tree().model()->index(0, 0));
    window_->ShowPage(DocumentsPage);
    EXPECT_EQ(RowTexts(*List().model()), QStringList { u"Welcome"_s });
    EXPECT_EQ(DataFileBytes(), ServerDataFile());

    window_.reset();
    EXPECT_EQ(GetRegString(RegRoot::CurrentUser, key, u"SyncDetails"_s, u"(none)"_s), u"(none)"_s);
    EXPECT_EQ(GetRegString(RegRoot::CurrentUser, key, u"DatabasePath"_s), folder_);
}

TEST_F(MainWindowSyncTest, SyncNowAndTheFileMenuFollowTheSyncAsItRunsAndEnds)
{
    CreateAccount(u"demo"_s);
    OpenWindow();
    // Left set by a sync program that did not end cleanly: the sync page's timer repairs it.
    ASSERT_TRUE(WriteRegBool(RegRoot::CurrentUser, kAppRegistryKey.toString(), u"Syncing"_s, true));
    window_->ShowPage(SyncPage);
    EXPECT_TRUE(QTest::qWaitFor(
        [] { return !GetRegBool(RegRoot::CurrentUser, kAppRegistryKey.toString(), u"Syncing"_s, true); }, kWaitMs));
    QPushButton& syncNow = Find<QPushButton>(IdcSyncNow);
    EXPECT_TRUE(syncNow.isEnabled());
    EXPECT_EQ(syncNow.text(), u"Sync Now"_s);
    EXPECT_EQ(FileMenuSyncItem(false), u"Start Sync"_s);

    SyncHold hold(folder_);
    QTest::mouseClick(&syncNow, Qt::LeftButton);
    ASSERT_TRUE(hold.WaitUntilHolding());
    Find<QTabBar>(IdcTab).setCurrentIndex(SyncPage);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !syncNow.isEnabled(); }, kWaitMs)) << "the timer saw the sync";
    EXPECT_EQ(syncNow.text(), u"Sync Process is Running"_s);
    EXPECT_FALSE(Key(true).isEnabled());
    EXPECT_EQ(FileMenuSyncItem(false), u"Stop Sync"_s);

    hold.Release();
    EXPECT_EQ(tidewell_.WaitForRuns(1), QList<int> { SyncExitSuccess });
    EXPECT_TRUE(QTest::qWaitFor([&] { return syncNow.isEnabled(); }, kWaitMs));
    EXPECT_EQ(syncNow.text(), u"Sync Now"_s);
    EXPECT_EQ(FileMenuSyncItem(false), u"Start Sync"_s);
}

TEST_F(MainWindowSyncTest, StopSyncEndsARunningSyncWithTheCancelCodeAndStartSyncStartsOne)
{
    CreateAccount(u"demo"_s);
    OpenWindow();
    {
        SyncHold hold(folder_);
        window_->StartSync();
        ASSERT_TRUE(hold.WaitUntilHolding());
        EXPECT_EQ(FileMenuSyncItem(true), u"Stop Sync"_s);
        hold.Release();
        EXPECT_EQ(tidewell_.WaitForRuns(1), QList<int> { SyncExitCanceled });
    }
    ASSERT_TRUE(WaitForLogLine(u"Sync stopped by you."_s));
    EXPECT_EQ(LogLines().last(), u"Sync stopped by you."_s);
    EXPECT_EQ(PhaseLines(), (QStringList { u"Connect to database server"_s, u"Sync deleted GUID"_s }))
        << "a stopped sync is not complete";
    EXPECT_FALSE(Methods(server_.Requests()).contains(u"deleted.getList"_s)) << "stopped before its first list";

    // No sync runs now: the same item starts one, and with a credential missing shows where to
    // enter it.
    Find<QPlainTextEdit>(IdcLog).clear();
    EXPECT_EQ(FileMenuSyncItem(true), u"Start Sync"_s);
    EXPECT_EQ(window_->CurrentPage(), StatusPage);
    EXPECT_EQ(tidewell_.WaitForRuns(2), (QList<int> { SyncExitCanceled, SyncExitSuccess }));
    ASSERT_TRUE(WaitForLogLine(u"Sync Complete"_s));
    EXPECT_EQ(PhaseLines().size(), 8);

    Find<QLineEdit>(IdcUserNameEdit).clear();
    window_->OnStopSync();
    EXPECT_EQ(window_->CurrentPage(), SyncPage);
}

// The wait for the download ends with the program, also where the system gives no process
// descriptor to wait on (older kernels, container filters).
class MainWindowDownloadTest : public MainWindowSyncTest, public testing::WithParamInterface<bool>
{
protected:
    MainWindowDownloadTest() { ProcessExitNotifier::SetProcessDescriptorsRefused(GetParam()); }
    ~MainWindowDownloadTest() override { ProcessExitNotifier::SetProcessDescriptorsRefused(false); }
};

TEST_P(MainWindowDownloadTest, ADocumentWithoutItsDataFileIsFetchedAndShown)
{
    SyncWithoutData();
    OpenWindow();
    auto& viewer = Find<DocumentViewer>(IdcHtmlViewer);
    QSignalSpy loaded(&viewer, &DocumentViewer::loadFinished);
    OpenDocument(u"My Notes (1)"_s, u"Welcome"_s);

    EXPECT_EQ(tidewell_.ExitCodes(), QList<int> { SyncExitSuccess }) << "the window waited for the download";
    EXPECT_EQ(LogLines().first(), u"Download document: Welcome"_s);
    EXPECT_TRUE(LogLines().contains(u"Downloading document object: d1"_s)) << "its reports were handled meanwhile";
    EXPECT_EQ(LogLines().last(), u"Download Complete"_s);
    EXPECT_FALSE(window_->IsBusy());
    EXPECT_EQ(window_->CurrentPage(), ReadingPage);
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(kWaitMs));
    EXPECT_EQ(ShownPageText(*viewer.page(), kWaitMs), u"Welcome"_s);
}

INSTANTIATE_TEST_SUITE_P(Roads, MainWindowDownloadTest, testing::Bool(),
    [](const testing::TestParamInfo<bool>& road) { return road.param ? "WaitingThread" : "ProcessDescriptor"; });

// A note whose page is one link, filling it, to the note "Welcome" (d1).
void AddLinkingNote(StandInServer& server)
{
    QJsonObject kb = server.KnowledgeBase();
    QJsonArray documents = kb.value(u"documents"_s).toArray();
    QJsonObject note = documents.first().toObject();
    note.insert(u"document_guid"_s, u"d2"_s);
    note.insert(u"document_title"_s, u"Links"_s);
    note.insert(u"document_filename"_s, u"Links.ouz"_s);
    note.insert(u"document_attachment_count"_s, 0);
    note.insert(u"document_zip_data"_s,
        QJsonObject { { u"zip"_s,
            QJsonArray { QJsonArray { u"index.html"_s,
                u"<html><body><a href=\"nuopad://d1/\" style=\"display:block;position:fixed;left:0;top:0;"
                u"width:100%;height:100%\">Go to Welcome</a></body></html>"_s } } } });
    documents.append(note);
    kb.insert(u"documents"_s, documents);
    StampParamMD5(kb);
    ASSERT_TRUE(server.Load(kb));
}

// Waits for a page to be shown: the link a page is refused to follow ends a load that failed.
bool WaitForShown(QSignalSpy& loaded)
{
    return QTest::qWaitFor(
        [&loaded] {
            return std::any_of(loaded.cbegin(), loaded.cend(), [](const auto& ok) { return ok[0].toBool(); });
        },
        kWaitMs);
}

// A click on a link to a note takes the road of opening it from the list: its data file is fetched
// when missing, and Back returns to the note of the link.
TEST_F(MainWindowSyncTest, ALinkToADocumentWithoutItsDataFileFetchesItFirst)
{
    AddLinkingNote(server_);
    SyncWithoutData();
    OpenWindow();
    auto& viewer = Find<DocumentViewer>(IdcHtmlViewer);
    QSignalSpy loaded(&viewer, &DocumentViewer::loadFinished);
    OpenDocument(u"My Notes (2)"_s, u"Links"_s);
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(kWaitMs));
    ASSERT_EQ(ShownPageText(*viewer.page(), kWaitMs), u"Go to Welcome"_s);
    const QUrl links = viewer.url();
    Find<QPlainTextEdit>(IdcLog).clear();

    // A download that fails shows so and leaves the note of the link where it is.
    ASSERT_TRUE(server_.Inject(u"document.getData"_s, { { u"fault"_s, QJsonArray { 500, u"no data"_s } } }));
    QTest::mouseClick(viewer.focusProxy(), Qt::LeftButton, {}, viewer.rect().center());
    ASSERT_TRUE(WaitForLogLine(u"Download Failed."_s)) << LogLines().join(u'\n').toStdString();
    EXPECT_EQ(LogLines().first(), u"Download document: Welcome"_s);
    EXPECT_EQ(window_->CurrentPage(), StatusPage);
    EXPECT_EQ(viewer.url(), links);

    window_->ShowPage(ReadingPage);
    loaded.clear();
    QTest::mouseClick(viewer.focusProxy(), Qt::LeftButton, {}, viewer.rect().center());
    ASSERT_TRUE(WaitForShown(loaded));
    EXPECT_EQ(LogLines().mid(LogLines().lastIndexOf(u"Download document: Welcome"_s)).last(), u"Download Complete"_s);
    EXPECT_EQ(tidewell_.ExitCodes(), (QList<int> { SyncExitSuccess, SyncExitFailed, SyncExitSuccess }));
    EXPECT_EQ(window_->CurrentPage(), ReadingPage);
    EXPECT_EQ(ShownPageText(*viewer.page(), kWaitMs), u"Welcome"_s);

    loaded.clear();
    viewer.back();
    ASSERT_TRUE(WaitForShown(loaded));
    EXPECT_EQ(viewer.url(), links);
    EXPECT_EQ(ShownPageText(*viewer.page(), kWaitMs), u"Go to Welcome"_s);
}

// A document whose data file is not here and cannot be fetched: the server does not give it, or
// its row names no file (a database written before syncs gave every document a name).
class UnopenableDocumentTest : public MainWindowSyncTest, public testing::WithParamInterface<bool>
{
};

TEST_P(UnopenableDocumentTest, SaysTheDownloadFailedLeavesTheStatusPageShownAndOpensNothing)
{
    SyncWithoutData();
    const bool namesNoFile = GetParam();
    if (namesNoFile)
        QueryDatabase(folder_ + u"index.db"_s, u"UPDATE NUO_DOCUMENT SET DOCUMENT_NAME = NULL"_s);
    else
        ASSERT_TRUE(server_.Inject(u"document.getData"_s, { { u"fault"_s, QJsonArray { 500, u"no data"_s } } }));
    OpenWindow();
    const QUrl before = Find<DocumentViewer>(IdcHtmlViewer).url();
    FillProgressBars();
    OpenDocument(u"My Notes (1)"_s, u"Welcome"_s);

    EXPECT_EQ(tidewell_.ExitCodes(), QList<int> { SyncExitFailed });
    EXPECT_EQ(LogLines().first(), u"Download document: Welcome"_s);
    EXPECT_EQ(LogLines().last(), u"Download Failed."_s);
    EXPECT_FALSE(LogLines().contains(u"Sync Complete"_s)) << "its end message is no success";
    EXPECT_EQ(window_->CurrentPage(), StatusPage);
    EXPECT_EQ(Find<DocumentViewer>(IdcHtmlViewer).url(), before);
    EXPECT_FALSE(QFile::exists(DataFile()));
    EXPECT_EQ(FinishedBars(), 0) << "as the status line says, nothing finished";
}

INSTANTIATE_TEST_SUITE_P(Documents, UnopenableDocumentTest, testing::Bool(),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "NamingNoFile" : "TheServerDoesNotGive"; });

// A data file cut short on disk: the reader says it could not be opened, and opening the document
// again fetches it anew, unless its row holds a change made here, which the server's would replace.
class UnreadableDataFileTest : public MainWindowSyncTest, public testing::WithParamInterface<bool>
{
};

TEST_P(UnreadableDataFileTest, SaysSoAndIsFetchedAnewUnlessItHoldsALocalChange)
{
    const bool localChange = GetParam();
    SyncWithoutData();
    const QByteArray whole = ServerDataFile();
    ASSERT_FALSE(whole.isEmpty());
    ASSERT_TRUE(QDir().mkpath(QFileInfo(DataFile()).path()));
    QFile cut(DataFile());
    ASSERT_TRUE(cut.open(QIODevice::WriteOnly));
    ASSERT_EQ(cut.write(whole.left(whole.size() / 2)), whole.size() / 2);
    cut.close();
    if (localChange)
        QueryDatabase(
            folder_ + u"index.db"_s, u"UPDATE NUO_DOCUMENT SET NUO_VERSION = -1 WHERE DOCUMENT_GUID = 'd1'"_s);
    OpenWindow();
    auto& viewer = Find<DocumentViewer>(IdcHtmlViewer);
    const auto shownSaying = [&](const QString& text) {
        return QTest::qWaitFor(
            [&] { return viewer.title() == u"Welcome"_s && ShownPageText(*viewer.page(), kWaitMs).contains(text); }, kWaitMs);
    };

    OpenDocument(u"My Notes (1)"_s, u"Welcome"_s);
    EXPECT_TRUE(tidewell_.ExitCodes().isEmpty());
    ASSERT_TRUE(shownSaying(u"could not be opened"_s));

    OpenDocument(u"My Notes (1)"_s, u"Welcome"_s);
    if (localChange) {
        EXPECT_TRUE(shownSaying(u"could not be opened"_s));
        EXPECT_TRUE(tidewell_.ExitCodes().isEmpty());
        EXPECT_EQ(DataFileBytes(), whole.left(whole.size() / 2));
        return;
    }
    EXPECT_EQ(tidewell_.ExitCodes(), QList<int> { SyncExitSuccess });
    EXPECT_EQ(LogLines().last(), u"Download Complete"_s);
    EXPECT_EQ(DataFileBytes(), whole);
    EXPECT_TRUE(QTest::qWaitFor([&] { return ShownPageText(*viewer.page(), kWaitMs) == u"Welcome"_s; }, kWaitMs));
}

INSTANTIATE_TEST_SUITE_P(Rows, UnreadableDataFileTest, testing::Bool(),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "ChangedHere" : "AsTheServerHasIt"; });

// While the window waits for a download it is busy; closing it ends the wait and the program's
// loop with 2 while the sync program is left to write its file.
TEST_F(MainWindowSyncTest, ADownloadKeepsTheWindowBusyAndClosingItEndsTheWaitNotTheDownload)
{
    SyncWithoutData();
    OpenWindow();
    QEventLoop program;
    QObject::connect(window_.get(), &MainDlg::Closed, &program, &QEventLoop::exit);
    SyncHold hold(folder_);
    QTimer::singleShot(0, [&] { OpenDocument(u"My Notes (1)"_s, u"Welcome"_s); });
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(hold.WaitUntilHolding());
        EXPECT_TRUE(window_->IsBusy());
        Find<QTabBar>(IdcTab).setCurrentIndex(FoldersPage);
        EXPECT_EQ(window_->CurrentPage(), StatusPage) << "tabs are refused";
        window_->OnCommand(IdmExit);
        EXPECT_TRUE(window_->isVisible()) << "Exit is refused";
        window_->close();
        hold.Release();
    });
    // Bound to the loop, so that the timer goes with it when the test ends sooner.
    QTimer::singleShot(kWaitMs, &program, [&program] { program.exit(-1); });
    EXPECT_EQ(program.exec(), 2);

    EXPECT_FALSE(window_->isVisible());
    EXPECT_EQ(tidewell_.WaitForRuns(1), QList<int> { SyncExitSuccess });
    for (const QString& outcome : { u"Download Complete"_s, u"Download Failed."_s })
        EXPECT_FALSE(LogLines().contains(outcome)) << "the wait ended with the window, without a word";
    EXPECT_TRUE(Find<DocumentViewer>(IdcHtmlViewer).url().isEmpty());
    EXPECT_EQ(DataFileBytes(), ServerDataFile()) << "written whole";
}

// How a sync this window started can fail, and the line its end leaves on the status page.
enum class SyncFault
{
    WrongPassword,
    AccountsServerGone,
    KbServerGone,
    KindFails,
    UploadRefused,
};

struct SyncEndingCase
{
    const char* name;
    SyncFault fault;
    int exitCode;
    QString line;
};

void PrintTo(const SyncEndingCase& item, std::ostream* out)
{
    *out << item.name;
}

class MainWindowSyncEndingTest : public MainWindowSyncTest, public testing::WithParamInterface<SyncEndingCase>
{
protected:
    void Prepare(SyncFault fault)
    {
        switch (fault) {
        case SyncFault::WrongPassword:
            Find<QLineEdit>(IdcPasswordEdit).setText(u"wrong"_s);
            break;
        case SyncFault::AccountsServerGone:
            // Nothing listens there.
            home_.SetAccountsServer(u"127.0.0.1:1"_s);
            break;
        case SyncFault::KbServerGone: {
            QJsonObject kb = server_.KnowledgeBase();
            QJsonArray users = kb.value(u"users"_s).toArray();
            QJsonObject user = users.at(0).toObject();
            user.insert(u"server"_s, u"127.0.0.1:1/kb"_s);
            users.replace(0, user);
            kb.insert(u"users"_s, users);
            ASSERT_TRUE(server_.Load(kb));
            break;
        }
        case SyncFault::KindFails:
            ASSERT_TRUE(server_.Inject(u"tag.getList"_s, { { u"fault"_s, QJsonArray { 500, u"broken"_s } } }));
            break;
        case SyncFault::UploadRefused: {
            DocumentRecord note;
            FilingFailure failure;
            ASSERT_TRUE(
                CreateNoteDocument(database_, u"/My Notes/"_s, u"Written here"_s, GetCurrentDateTime(), note, failure));
            ASSERT_TRUE(server_.Inject(u"document.postData"_s, { { u"fault"_s, QJsonArray { 500, u"refused"_s } } }));
            break;
        }
        }
    }
};

TEST_P(MainWindowSyncEndingTest, AFailedSyncEndsWithWhatHappenedInsteadOfSyncComplete)
{
    CreateAccount(u"demo"_s);
    OpenWindow();
    Prepare(GetParam().fault);
    FillProgressBars();
    window_->StartSync();
    EXPECT_TRUE(BarsAtStart()) << "nothing of the last run's progress stays";
    EXPECT_EQ(tidewell_.WaitForRuns(1), QList<int> { GetParam().exitCode });
    ASSERT_TRUE(WaitForLogLine(GetParam().line)) << LogLines().join(u'\n').toStdString();
    EXPECT_EQ(LogLines().last(), GetParam().line);
    EXPECT_FALSE(LogLines().contains(u"Sync Complete"_s));
    // The reports of the run may still be drawn; then they must not show it finished either.
    QTest::qWait(200);
    EXPECT_EQ(FinishedBars(), 0);
}

INSTANTIATE_TEST_SUITE_P(Faults, MainWindowSyncEndingTest,
    testing::Values(SyncEndingCase { "WrongPassword", SyncFault::WrongPassword, SyncExitCredentialsRefused,
                        u"Sync failed: wrong user name or password."_s },
        SyncEndingCase { "AccountsServerGone", SyncFault::AccountsServerGone, SyncExitLoginFailed,
            u"Sync failed: the server could not be reached or did not let you log in."_s },
        SyncEndingCase { "KbServerGone", SyncFault::KbServerGone, SyncExitKbServerUnreachable,
            u"Sync failed: the knowledge-base server could not be reached."_s },
        SyncEndingCase { "KindFails", SyncFault::KindFails, SyncExitFailed,
            u"Sync incomplete: some objects could not be synced and will be tried again."_s },
        SyncEndingCase { "UploadRefused", SyncFault::UploadRefused, SyncExitFailed,
            u"Sync incomplete: some objects could not be synced and will be tried again."_s }),
    [](const testing::TestParamInfo<SyncEndingCase>& item) { return std::string(item.param.name); });

// Another user's name typed on the Sync page of an account that synced with its own knowledge
// base: the sync is refused before anything is listed or sent, the account stays its own user's
// (the account list names it so), and what was typed stays on the page, in a window opened anew
// too.
TEST_F(MainWindowSyncTest, AnotherUsersLoginIsRefusedAndTheAccountStaysItsOwn)
{
    QJsonObject kb = server_.KnowledgeBase();
    QJsonArray users = kb.value(u"users"_s).toArray();
    users.append(QJsonObject {
        { u"email"_s, u"bob@example.com"_s }, { u"password"_s, u"his"_s }, { u"kb_guid"_s, u"kb-bob"_s } });
    kb.insert(u"users"_s, users);
    ASSERT_TRUE(server_.Load(kb));
    SyncWithoutData();
    OpenWindow();
    server_.Clear();

    window_->ShowPage(SyncPage);
    Find<QLineEdit>(IdcUserNameEdit).setText(u"bob@example.com"_s);
    Find<QLineEdit>(IdcPasswordEdit).setText(u"his"_s);
    QTest::mouseClick(&Find<QPushButton>(IdcSyncNow), Qt::LeftButton);
    EXPECT_EQ(tidewell_.WaitForRuns(1), QList<int> { SyncExitOtherKnowledgeBase });
    const QString refused = GetTranslatedString(IdsSyncEndOtherKnowledgeBase);
    ASSERT_TRUE(WaitForLogLine(refused)) << LogLines().join(u'\n').toStdString();
    EXPECT_EQ(
        LogLines().filter(u"Not synced: the login of bob@example.com names the knowledge base kb-bob"_s).size(), 1)
        << LogLines().join(u'\n').toStdString();
    EXPECT_EQ(Methods(server_.Requests()), (QStringList { u"accounts.clientLogin"_s, u"accounts.clientLogout"_s }));

    EXPECT_EQ(database_.GetUserName(), kUserName);
    EXPECT_EQ(database_.GetPassword(), u"demo"_s);
    EXPECT_EQ(AccountList().Accounts().value(0).userName, kUserName);
    EXPECT_EQ(Find<QLineEdit>(IdcUserNameEdit).text(), u"bob@example.com"_s);
    window_.reset();
    database_.Close();
    OpenWindow();
    EXPECT_EQ(Find<QLineEdit>(IdcUserNameEdit).text(), u"bob@example.com"_s);
    EXPECT_EQ(Find<QLineEdit>(IdcPasswordEdit).text(), u"his"_s);
}

TEST_F(MainWindowSyncTest, AFullSyncWhoseProgramCannotBeStartedSaysSoOnTheStatusPage)
{
    CreateAccount(u"demo"_s);
    OpenWindow();
    window_->SetSyncProgram(u"/nonexistent/Tidewell"_s);
    window_->StartSync();
    EXPECT_EQ(window_->CurrentPage(), StatusPage);
    EXPECT_EQ(LogLines(), QStringList { u"Sync not started: the sync program could not be run."_s });
}

// A sync program this window did not start can be told by nothing but its end message.
TEST_F(MainWindowSyncTest, ASyncStartedElsewhereEndsWithSyncCompleteOnItsEndMessage)
{
    CreateAccount(u"demo"_s);
    OpenWindow();
    QProcess elsewhere;
    TidewellHome::Start(elsewhere, { u"/DatabasePath="_s + folder_ });
    ASSERT_TRUE(QTest::qWaitFor([&] { return elsewhere.state() == QProcess::NotRunning; }, kWaitMs));
    EXPECT_EQ(elsewhere.exitCode(), SyncExitSuccess);
    ASSERT_TRUE(WaitForLogLine(u"Sync Complete"_s));
    EXPECT_EQ(RowTexts(*Tree().model()), QStringList { u"My Notes (1)"_s }) << "and the views are reloaded";
}

} // namespace
