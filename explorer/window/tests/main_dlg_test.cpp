/*
 * Drives a MainDlg over a TestKnowledgeBase and checks what a user sees: the current page, the
 * listed titles, the soft keys' labels and enabled state, the log text and what the database ends
 * up storing. The fixture builds two folders and three documents, only one of them with a data
 * file on disk, then shows the window and waits until it is exposed. Controls are found by the
 * object name ControlName gives a resource ID, and input is simulated with QTest keys and mouse
 * clicks. A dialog a command opens is answered by an OnNextDialog callback registered before that
 * command runs, so it is in place when the dialog appears. Two parameterised suites cover the
 * reloads and the page-switching keys.
 */
#include "common/Registry.h"
#include "common/testing/TestEnvironment.h"
#include "explorer/core/ExplorerStrings.h"
#include "explorer/core/PageTable.h"
#include "explorer/core/ResourceIds.h"
#include "explorer/core/tests/TestTranslations.h"
#include "explorer/dialogs/FileChooserCapture.h"
#include "explorer/reader/tests/ReaderTestFiles.h"
#include "explorer/viewer/DocumentViewer.h"
#include "explorer/viewer/tests/PageText.h"
#include "explorer/views/DocumentListView.h"
#include "explorer/views/FolderTreeView.h"
#include "explorer/views/tests/DialogAnswers.h"
#include "explorer/views/tests/ModelTexts.h"
#include "explorer/views/tests/TestKnowledgeBase.h"
#include "explorer/window/MainDlg.h"
#include "explorer/window/MainMenus.h"
#include "platform/NamedMutex.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWindow>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

using namespace Qt::StringLiterals;

namespace {

// Base creation time; the documents are offset from it by whole days, and the list shows the
// latest first, so "Newer" (one day later) comes above "Older".
const QDateTime kCreated(QDate(2009, 3, 1), QTime(10, 0));

// The main window on a small knowledge base: two folders, one with a data file on disk.
class MainWindow : public testing::Test
{
protected:
    // String resources are set before anything else, and the documents are added before MainDlg is
    // built, so the tree reads them on construction and labels the folder "Notes (2)".
    MainWindow()
    {
        SetExplorerStringResources();
        // Only this document is of type "zip" with a data file written where the database says it
        // belongs, so it is the one the reader can open without a download.
        older_ = base_.AddDocument(u"Older"_s, u"/Notes/"_s, kCreated, "zip");
        WriteDataFile(base_.Database().GetDocumentFileName(older_),
            { { u"index.html"_s, Utf16Text(u"<html><body><p>Harbour walk</p></body></html>"_s) } });
        // No data file is written for this one; tests open it to reach the failed-download path.
        newer_ = base_.AddDocument(u"Newer"_s, u"/Notes/"_s, kCreated.addDays(1));
        base_.AddDocument(u"Cake"_s, u"/Recipes/"_s, kCreated);
        window_ = std::make_unique<MainDlg>(base_.Database());
        window_->show();
        // Waits until the window is exposed so focus and geometry checks see it on screen.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }
    // The window is destroyed before the string resources set in the constructor are cleared, so
    // the next test starts without them.
    ~MainWindow() override
    {
        window_.reset();
        SetStringResources({});
    }

    // Looks a control up by the object name ControlName derives from its resource ID and returns a
    // reference.
    template <typename Control> Control& Find(int id) const { return *window_->findChild<Control*>(ControlName(id)); }
    // The soft keys carry fixed object names rather than resource IDs.
    QToolButton& Key(bool left) const { return *window_->findChild<QToolButton*>(left ? u"LeftKey"_s : u"RightKey"_s); }
    FolderTreeView& Tree() const { return Find<FolderTreeView>(IdcFolderTree); }
    DocumentListView& List() const { return Find<DocumentListView>(IdcDocumentList); }

    // Row 0 of the tree is the "/Notes/" folder and row 1 "/Recipes/", as the tests below rely on.
    void SelectFolder(int row) const { Tree().setCurrentIndex(Tree().model()->index(row, 0)); }
    // Titles in model order, which is the order the list shows.
    QStringList ListedTitles() const { return RowTexts(*List().model()); }

    // Owns the database the window reads; it is constructed before window_ and so outlives it.
    TestKnowledgeBase base_;
    DocumentRecord older_;
    DocumentRecord newer_;
    // Held by pointer so the destructor can destroy the window at a chosen point.
    std::unique_ptr<MainDlg> window_;
};

// The window opens on the Folders page of five tabs; the left key is labelled for the next page
// but is disabled until a folder is chosen, and the tree holds the focus.
TEST_F(MainWindow, OpensOnTheFolderTreeWithFivePagesAndTheLeftKeyFollowsTheSelection)
{
    EXPECT_EQ(window_->windowTitle(), u"NuoVault"_s);
    QTabBar& tabs = Find<QTabBar>(IdcTab);
    ASSERT_EQ(tabs.count(), 5);
    EXPECT_EQ(tabs.tabText(ReadingPage), u"Reading"_s);
    EXPECT_EQ(window_->CurrentPage(), FoldersPage);
    // A folder's label carries its document count.
    EXPECT_EQ(Tree().model()->index(0, 0).data().toString(), u"Notes (2)"_s);
    EXPECT_EQ(Key(true).text(), u"Documents"_s);
    EXPECT_FALSE(Key(true).isEnabled());
    SelectFolder(0);
    EXPECT_TRUE(Key(true).isEnabled());
    EXPECT_TRUE(Tree().hasFocus());
}

TEST_F(MainWindow, TheDocumentListIsFilledWhenItsPageIsShownAndOnlyWhenTheFolderChanged)
{
    SelectFolder(0);
    // The left key on the Folders page moves to the Documents page, which is where the list is
    // read.
    QTest::mouseClick(&Key(true), Qt::LeftButton);
    EXPECT_EQ(window_->CurrentPage(), DocumentsPage);
    EXPECT_EQ(ListedTitles(), QStringList({ u"Newer"_s, u"Older"_s }));
    EXPECT_EQ(Key(true).text(), u"Open"_s);
    // Showing the list gives it the focus, and the framed first row counts as selected, so the key
    // is enabled at once.
    EXPECT_EQ(List().GetSelectedIndex(), 0) << "the list took the focus, which frames its first row";
    EXPECT_TRUE(Key(true).isEnabled());

    // Added after the list was read, to show that returning to the same folder keeps the old rows.
    base_.AddDocument(u"Latest"_s, u"/Notes/"_s, kCreated.addDays(2));
    window_->ShowPage(FoldersPage);
    window_->ShowPage(DocumentsPage);
    EXPECT_EQ(ListedTitles(), QStringList({ u"Newer"_s, u"Older"_s })) << "the same folder is not read again";

    window_->ShowPage(FoldersPage);
    SelectFolder(1);
    EXPECT_EQ(ListedTitles(), QStringList({ u"Newer"_s, u"Older"_s })) << "choosing a folder alone reads nothing";
    // Changing the tab bar directly reaches the same fill step as ShowPage.
    Find<QTabBar>(IdcTab).setCurrentIndex(DocumentsPage);
    EXPECT_EQ(ListedTitles(), QStringList({ u"Cake"_s }));

    // RefreshAll rereads the tree, so the count now includes the document added above.
    window_->RefreshAll();
    EXPECT_EQ(Tree().model()->index(0, 0).data().toString(), u"Notes (3)"_s);
}

// What reloads the tree and the list: Refresh All, the end of a sync, a new note (a photo reloads as
// a note does).
struct ReloadCase
{
    // Used both as the test name and for printing the case.
    const char* name;
    // The page shown when the reload runs.
    int page;
    // Performs the reload on the window.
    std::function<void(MainDlg&)> reload;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const ReloadCase& reloadCase, std::ostream* out)
{
    *out << reloadCase.name;
}

class LeftKeyAfterAReload : public MainWindow, public testing::WithParamInterface<ReloadCase>
{
};

TEST_P(LeftKeyAfterAReload, FollowsTheSelectionTheReloadKeptOrCleared)
{
    // A folder is chosen first; on the Documents page the first row is selected too, so the left
    // key starts enabled in every case.
    SelectFolder(0);
    if (GetParam().page == DocumentsPage) {
        window_->ShowPage(DocumentsPage);
        List().setCurrentIndex(List().model()->index(0, 0));
    }
    ASSERT_TRUE(Key(true).isEnabled());
    GetParam().reload(*window_);
    EXPECT_EQ(window_->CurrentPage(), GetParam().page);
    EXPECT_EQ(Tree().GetSelectedLocation(), u"/Notes/"_s)
        << "the tree keeps its place, though a new note's folder comes first";
    // The list is read afresh; the row it frames then, if any, is the selected one.
    EXPECT_EQ(List().GetSelectedIndex(), List().currentIndex().row());
    // On the Folders page the key stays enabled because the tree keeps its selection; on the
    // Documents page it depends on whether the reread list frames a row.
    EXPECT_EQ(Key(true).isEnabled(), GetParam().page == FoldersPage || List().GetSelectedIndex() >= 0)
        << "the key acts on a selection only while it is there";
}

void RefreshAllCommand(MainDlg& window)
{
    // The menu command path, not RefreshAll directly.
    window.OnCommand(IdmRefreshAll);
}

void SyncEnd(MainDlg& window)
{
    // Called as the window is when a sync finishes.
    window.OnSyncEnd();
}

void NewNote(MainDlg& window)
{
    // The answer is registered before the command so it meets the note dialog: it types text and
    // presses the dialog's left key to save.
    OnNextDialog([](QWidget& dialog) {
        QTest::keyClicks(dialog.findChild<QPlainTextEdit*>(ControlName(IdcNoteEdit)), u"Harbour walk"_s);
        QTest::mouseClick(&Key(dialog, true), Qt::LeftButton);
    });
    window.OnCommand(IdmNewNote);
}

// The name generator turns each case's name into the test's suffix, so names must stay valid test
// identifiers.
INSTANTIATE_TEST_SUITE_P(Reloads, LeftKeyAfterAReload,
    testing::Values(ReloadCase { "RefreshAllOnTheFolders", FoldersPage, RefreshAllCommand },
        ReloadCase { "RefreshAllOnTheDocuments", DocumentsPage, RefreshAllCommand },
        ReloadCase { "SyncEndOnTheFolders", FoldersPage, SyncEnd },
        ReloadCase { "SyncEndOnTheDocuments", DocumentsPage, SyncEnd },
        ReloadCase { "NewNoteOnTheFolders", FoldersPage, NewNote },
        ReloadCase { "NewNoteOnTheDocuments", DocumentsPage, NewNote }),
    [](const testing::TestParamInfo<ReloadCase>& info) { return info.param.name; });

TEST_F(MainWindow, OpeningADocumentShowsTheReaderOnlyWhenItsDataFileIsThereOrCanBeFetched)
{
    // Points the window at a sync program path that does not exist, so no download can succeed.
    window_->SetSyncProgram(u"/nonexistent/Tidewell"_s);
    SelectFolder(0);
    window_->ShowPage(DocumentsPage);
    List().setCurrentIndex(List().model()->index(0, 0));
    EXPECT_TRUE(Key(true).isEnabled());
    // Return opens row 0, which is "Newer", the document without a data file.
    QTest::keyClick(&List(), Qt::Key_Return);
    EXPECT_EQ(window_->CurrentPage(), StatusPage) << "\"Newer\" has no data file and none can be fetched";
    // The log shows the attempt and its failure, and the window is no longer busy afterwards.
    EXPECT_EQ(Find<QPlainTextEdit>(IdcLog).toPlainText(), u"Download document: Newer\nDownload Failed."_s);
    EXPECT_FALSE(window_->IsBusy());

    auto& viewer = Find<DocumentViewer>(IdcHtmlViewer);
    // The spy is made before the open so a load that finishes during the click is still counted;
    // the later check looks at count() before waiting for that reason.
    QSignalSpy loaded(&viewer, &DocumentViewer::loadFinished);
    window_->ShowPage(DocumentsPage);
    // Row 1 is "Older", which has its data file.
    List().setCurrentIndex(List().model()->index(1, 0));
    QTest::mouseClick(&Key(true), Qt::LeftButton);
    EXPECT_EQ(window_->CurrentPage(), ReadingPage);
    // On the Reading page the left key becomes Stop.
    EXPECT_EQ(Key(true).text(), u"Stop"_s);
    EXPECT_TRUE(Key(true).isEnabled());
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(30000));
    // loadFinished's argument is true for a successful load.
    EXPECT_TRUE(loaded.first().at(0).toBool());
    EXPECT_EQ(ShownPageText(*viewer.page(), 30000), u"Harbour walk"_s);
}

// Offscreen the page draws without OpenGL, so only the first check can fail there; CTest also runs
// this test on a real X server (MainWindowKeepsItsNativeWindowOnX), where the others matter.
TEST_F(MainWindow, OpeningTheFirstDocumentKeepsTheWindowsNativeWindow)
{
    auto& viewer = Find<DocumentViewer>(IdcHtmlViewer);
    // The viewer's focus proxy is taken as the widget the page draws into, recorded before any
    // document loads.
    const QWidget* drawnInto = viewer.focusProxy();
    EXPECT_NE(drawnInto, nullptr) << "the widget the page draws into is there before the window shows";
    QWindow* native = window_->windowHandle();
    ASSERT_NE(native, nullptr);
    const WId id = window_->winId();
    // A destroyed QWindow means the native window was replaced.
    QSignalSpy replaced(native, &QObject::destroyed);
    QSignalSpy loaded(&viewer, &DocumentViewer::loadFinished);

    SelectFolder(0);
    window_->ShowPage(DocumentsPage);
    List().setCurrentIndex(List().model()->index(1, 0));
    QTest::mouseClick(&Key(true), Qt::LeftButton);
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(30000));
    EXPECT_TRUE(loaded.first().at(0).toBool());
    // Gives pending events 100 ms to run after the load before the checks.
    QTest::qWait(100);
    EXPECT_TRUE(replaced.isEmpty()) << "the native window was made anew";
    EXPECT_EQ(window_->winId(), id);
    EXPECT_EQ(viewer.focusProxy(), drawnInto);
}

TEST_F(MainWindow, F1AndF2PressTheSoftKeys)
{
    // The window must be active for the keys sent below to act as in use.
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    SelectFolder(0);
    // F1 is the left key: with a folder chosen it shows the Documents page.
    QTest::keyClick(&Tree(), Qt::Key_F1);
    EXPECT_EQ(window_->CurrentPage(), DocumentsPage);
    List().setCurrentIndex(List().model()->index(1, 0));
    QTest::keyClick(&List(), Qt::Key_F1);
    EXPECT_EQ(window_->CurrentPage(), ReadingPage) << "\"Open\"";

    QString shownMenu;
    // Queued before F2 is sent, so it runs once the event loop turns with the popup open; it
    // records the popup's object name and closes it with Escape.
    QTimer::singleShot(0, [&shownMenu] {
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        shownMenu = popup->objectName();
        QTest::keyClick(popup, Qt::Key_Escape);
    });
    QTest::keyClick(window_->focusWidget(), Qt::Key_F2);
    // Runs the queued check in case the menu did not run an event loop of its own.
    QCoreApplication::processEvents();
    EXPECT_EQ(shownMenu, ControlName(IdrFileMenu)) << "the right key opens the File menu";
}

TEST_F(MainWindow, AfterADialogClosesTheSoftKeysReachTheWindowAgain)
{
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    // The About dialog is dismissed with Escape as soon as it shows.
    OnNextDialog([](QWidget& shown) { QTest::keyClick(&shown, Qt::Key_Escape); });
    window_->OnCommand(IdmAbout);
    // After the dialog closes the window must be active again, or F1 below would not reach it.
    EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get(), 2000)) << "nothing else gives it the keys back";
    SelectFolder(0);
    QTest::keyClick(&Tree(), Qt::Key_F1);
    EXPECT_EQ(window_->CurrentPage(), DocumentsPage);
}

// Return and a double-click do what the left key does: the tree shows the folder's documents, the
// list opens the document (which a click does already).
TEST_F(MainWindow, ReturnAndADoubleClickInTheTreeAndTheListDoWhatTheLeftKeyDoes)
{
    // No folder is chosen yet, so Return does nothing.
    QTest::keyClick(&Tree(), Qt::Key_Return);
    EXPECT_EQ(window_->CurrentPage(), FoldersPage) << "no folder chosen, and the key is disabled";
    SelectFolder(0);
    QTest::keyClick(&Tree(), Qt::Key_Return);
    EXPECT_EQ(window_->CurrentPage(), DocumentsPage);
    EXPECT_EQ(ListedTitles(), QStringList({ u"Newer"_s, u"Older"_s }));

    // A double-click comes as a click, then a press that is a double-click, then a release.
    const auto doubleClick = [](QAbstractItemView& view, const QModelIndex& index) {
        // Clicks at the centre of the item's rectangle, in viewport coordinates.
        const QPoint at = view.visualRect(index).center();
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(view.viewport(), Qt::LeftButton, {}, at);
        QTest::mouseRelease(view.viewport(), Qt::LeftButton, {}, at);
    };
    window_->ShowPage(FoldersPage);
    // Row 1 is the "/Recipes/" folder, holding only "Cake".
    doubleClick(Tree(), Tree().model()->index(1, 0));
    EXPECT_EQ(window_->CurrentPage(), DocumentsPage);
    EXPECT_EQ(ListedTitles(), QStringList({ u"Cake"_s }));

    window_->ShowPage(FoldersPage);
    SelectFolder(0);
    window_->ShowPage(DocumentsPage);
    auto& viewer = Find<DocumentViewer>(IdcHtmlViewer);
    QSignalSpy loaded(&viewer, &DocumentViewer::loadFinished);
    // Row 1 of the list is "Older", the document with a data file.
    doubleClick(List(), List().model()->index(1, 0));
    EXPECT_EQ(window_->CurrentPage(), ReadingPage);
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(30000));
    // The viewer's URL names the document by its GUID in lower case, so the GUID is lowered before
    // comparing.
    EXPECT_EQ(viewer.url().host(), older_.guid.toLower());
}

// The keys of a desktop's tabbed windows go through the pages from wherever the focus is, round
// from the last to the first; a busy window refuses them as it refuses the tabs.
struct PageKeyCase
{
    // Used as the test name and for printing.
    const char* name;
    // Sent as a Qt::Key.
    int key;
    Qt::KeyboardModifiers modifiers;
    // The page shown before the key, and the page expected after it.
    int from;
    int to;
};

// Lets gtest print a case by its name.
void PrintTo(const PageKeyCase& keyCase, std::ostream* out)
{
    *out << keyCase.name;
}

class PageKeys : public MainWindow, public testing::WithParamInterface<PageKeyCase>
{
};

TEST_P(PageKeys, SwitchThePage)
{
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    // The key is sent to whichever widget has the focus on that page, so each page's own focused
    // control is covered.
    window_->ShowPage(GetParam().from);
    QWidget* focused = QApplication::focusWidget();
    ASSERT_NE(focused, nullptr);
    QTest::keyClick(focused, Qt::Key(GetParam().key), GetParam().modifiers);
    EXPECT_EQ(window_->CurrentPage(), GetParam().to);
    EXPECT_EQ(Find<QTabBar>(IdcTab).currentIndex(), GetParam().to);

    // Going busy shows the Status page, and the same key must then leave it there.
    window_->SetBusy(true);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key(GetParam().key), GetParam().modifiers);
    EXPECT_EQ(window_->CurrentPage(), StatusPage);
    // Leaves the window idle again at the end of the test.
    window_->SetBusy(false);
}

// The page order is Folders, Documents, Reading, Sync, Status; for example Ctrl+Tab from Status,
// the last, goes round to Folders, and Ctrl+Shift+Tab from Folders goes to Status.
INSTANTIATE_TEST_SUITE_P(Keys, PageKeys,
    testing::Values(PageKeyCase { "CtrlTabFromTheTree", Qt::Key_Tab, Qt::ControlModifier, FoldersPage, DocumentsPage },
        PageKeyCase { "CtrlTabFromTheReader", Qt::Key_Tab, Qt::ControlModifier, ReadingPage, SyncPage },
        PageKeyCase { "CtrlTabFromTheUserName", Qt::Key_Tab, Qt::ControlModifier, SyncPage, StatusPage },
        PageKeyCase { "CtrlTabFromTheLogRoundToTheTree", Qt::Key_Tab, Qt::ControlModifier, StatusPage, FoldersPage },
        // Shift+Tab comes as Backtab.
        PageKeyCase { "CtrlShiftTabFromTheTreeRoundToTheLog", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier,
            FoldersPage, StatusPage },
        PageKeyCase { "CtrlShiftTabFromTheList", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier,
            DocumentsPage, FoldersPage },
        PageKeyCase {
            "CtrlShiftTabFromTheLog", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, StatusPage, SyncPage },
        PageKeyCase { "CtrlPageDownFromTheList", Qt::Key_PageDown, Qt::ControlModifier, DocumentsPage, ReadingPage },
        PageKeyCase { "CtrlPageUpFromTheReader", Qt::Key_PageUp, Qt::ControlModifier, ReadingPage, DocumentsPage },
        PageKeyCase { "CtrlPageUpFromTheUserName", Qt::Key_PageUp, Qt::ControlModifier, SyncPage, ReadingPage },
        PageKeyCase { "CtrlPageDownFromTheLog", Qt::Key_PageDown, Qt::ControlModifier, StatusPage, FoldersPage }),
    [](const testing::TestParamInfo<PageKeyCase>& info) { return info.param.name; });

// Whenever the list shows, the row with the focus frame is the selected row: Return and the left
// key act on it, and Down goes to the row below it. Coming back to the page after a sync has read
// the list afresh is no different.
TEST_F(MainWindow, TheFramedRowOfTheShownListIsTheRowTheKeysActOn)
{
    // No download can succeed, so opening "Newer" only writes the failure to the log.
    window_->SetSyncProgram(u"/nonexistent/Tidewell"_s);
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    SelectFolder(0);
    QTest::keyClick(&Tree(), Qt::Key_Return);
    ASSERT_EQ(window_->CurrentPage(), DocumentsPage);
    EXPECT_EQ(List().currentIndex().row(), 0);
    EXPECT_EQ(List().GetSelectedIndex(), 0);
    // Return opens the framed row 0, "Newer".
    QTest::keyClick(&List(), Qt::Key_Return);
    EXPECT_EQ(Find<QPlainTextEdit>(IdcLog).toPlainText(), u"Download document: Newer\nDownload Failed."_s)
        << "Return opened the framed row, whose data file cannot be fetched";

    // The same checks run twice, once opening with Return and once with F1.
    for (const int key : { int(Qt::Key_Return), int(Qt::Key_F1) }) {
        window_->ShowPage(FoldersPage);
        // A sync end while on the Folders page rereads the list, so coming back must frame and
        // select its first row again.
        window_->OnSyncEnd();
        QTest::keyClick(&Tree(), Qt::Key_F1);
        ASSERT_EQ(window_->CurrentPage(), DocumentsPage);
        EXPECT_EQ(List().currentIndex().row(), 0);
        EXPECT_EQ(List().GetSelectedIndex(), 0);
        EXPECT_TRUE(Key(true).isEnabled());
        // Down moves the frame and the selection together to row 1, "Older", which can be opened.
        QTest::keyClick(&List(), Qt::Key_Down);
        EXPECT_EQ(List().currentIndex().row(), 1);
        EXPECT_EQ(List().GetSelectedIndex(), 1) << "the row below the framed one";
        QTest::keyClick(&List(), Qt::Key(key));
        EXPECT_EQ(window_->CurrentPage(), ReadingPage) << QKeySequence(key).toString().toStdString();
    }
}

// Alt+Left and Backspace go back through the documents the reader showed, Alt+Right forward.
TEST_F(MainWindow, TheReadersKeysGoBackAndForward)
{
    // A second document with a data file gives the reader two documents to move between.
    const DocumentRecord third = base_.AddDocument(u"Third"_s, u"/Notes/"_s, kCreated.addDays(3), "zip");
    WriteDataFile(base_.Database().GetDocumentFileName(third),
        { { u"index.html"_s, Utf16Text(u"<html><body><p>Lighthouse</p></body></html>"_s) } });
    window_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    auto& viewer = Find<DocumentViewer>(IdcHtmlViewer);
    QSignalSpy loaded(&viewer, &DocumentViewer::loadFinished);
    // True once a load has finished and the viewer shows the given document, checked for up to 30
    // seconds.
    const auto shows = [&](const DocumentRecord& document) {
        return QTest::qWaitFor(
            [&] { return loaded.count() > 0 && viewer.url().host() == document.guid.toLower(); }, 30000);
    };
    SelectFolder(0);
    window_->ShowPage(DocumentsPage);
    // Opens "Older" then "Third" from the list, leaving both in the reader's history.
    for (const DocumentRecord& document : { older_, third }) {
        // The row is found by title because the list is ordered by date, not by the order
        // documents were added.
        List().setCurrentIndex(List().model()->index(ListedTitles().indexOf(document.title), 0));
        loaded.clear();
        QTest::mouseClick(&Key(true), Qt::LeftButton);
        ASSERT_TRUE(shows(document));
        // Back to the list for the next open.
        window_->ShowPage(DocumentsPage);
    }
    window_->ShowPage(ReadingPage);
    // From "Third", Alt+Left goes back to "Older", Alt+Right forward to "Third", then Backspace
    // back to "Older".
    const struct
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        const DocumentRecord& shown;
    } steps[] = { { Qt::Key_Left, Qt::AltModifier, older_ }, { Qt::Key_Right, Qt::AltModifier, third },
        { Qt::Key_Backspace, Qt::NoModifier, older_ } };
    for (const auto& step : steps) {
        loaded.clear();
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClick(focused, Qt::Key(step.key), step.modifiers);
        EXPECT_TRUE(shows(step.shown)) << QKeySequence(step.key | step.modifiers).toString().toStdString();
    }

    // Elsewhere the keys are the other controls' own.
    window_->ShowPage(SyncPage);
    QLineEdit& userName = Find<QLineEdit>(IdcUserNameEdit);
    // On the Sync page Backspace edits the user name field, removing its last character, and
    // neither switches the page nor moves the reader.
    QTest::keyClick(&userName, Qt::Key_Backspace);
    EXPECT_EQ(userName.text(), u"ann@example.co"_s);
    EXPECT_EQ(window_->CurrentPage(), SyncPage);
    EXPECT_EQ(viewer.url().host(), older_.guid.toLower());
}

// Return in the password field is Sync Now, and, like the button, nothing without a password.
TEST_F(MainWindow, ReturnInThePasswordFieldPressesSyncNow)
{
    window_->SetSyncProgram(u"/nonexistent/Tidewell"_s);
    window_->ShowPage(SyncPage);
    QLineEdit& password = Find<QLineEdit>(IdcPasswordEdit);
    // The stored password fills the field on start, so it is cleared to test the empty case.
    password.clear();
    // With no password, Return does nothing, as the button would.
    QTest::keyClick(&password, Qt::Key_Return);
    EXPECT_EQ(window_->CurrentPage(), SyncPage);
    QTest::keyClicks(&password, u"secret"_s);
    QTest::keyClick(&password, Qt::Key_Return);
    EXPECT_EQ(window_->CurrentPage(), StatusPage);
    // The sync logs in with what was typed; the account's own password stays until a login proves it.
    QString typedUserName;
    QString typedPassword;
    // GetTypedLogin fills both strings from the typed login and returns whether one was found.
    EXPECT_TRUE(base_.Database().GetTypedLogin(typedUserName, typedPassword));
    EXPECT_EQ(typedPassword, u"secret"_s);
    // The stored password is still the fixture's one, since no login succeeded.
    EXPECT_EQ(base_.Database().GetPassword(), u"pw"_s);
}

// What a person does in the Accounts Manager: makes a new account, then closes it.
std::function<void(QWidget&)> CreateAccountInTheManager(const QString& userName, const QString& password)
{
    // The strings are captured by value so the callback can run after the caller's arguments are
    // gone.
    return [userName, password](QWidget& manager) {
        // The create dialog's answer is registered before the manager's left key opens it.
        OnNextDialog([userName, password](QWidget& create) {
            QTest::keyClicks(create.findChild<QLineEdit*>(ControlName(IdcUserNameEdit)), userName);
            QTest::keyClicks(create.findChild<QLineEdit*>(ControlName(IdcPasswordEdit)), password);
            QTest::mouseClick(&::Key(create, true), Qt::LeftButton);
        });
        QTest::mouseClick(&::Key(manager, true), Qt::LeftButton);
        // The right key closes the manager.
        QTest::mouseClick(&::Key(manager, false), Qt::LeftButton);
    };
}

// A sync that failed on a wrong password, then the account made again from the Accounts Manager
// with the right one: the sync page shows the stored password, so the next sync does not put the
// wrong one back.
TEST_F(MainWindow, TheSyncPageShowsTheCredentialsTheAccountsManagerStored)
{
    window_->SetSyncProgram(u"/nonexistent/Tidewell"_s);
    // The manager makes the account again with the right password, and the Sync page fields take
    // the stored credentials.
    OnNextDialog(CreateAccountInTheManager(u"ann@example.com"_s, u"right"_s));
    window_->OnCommand(IdmAccountManager);
    ASSERT_EQ(base_.Database().GetPassword(), u"right"_s);
    EXPECT_EQ(Find<QLineEdit>(IdcUserNameEdit).text(), u"ann@example.com"_s);
    EXPECT_EQ(Find<QLineEdit>(IdcPasswordEdit).text(), u"right"_s);

    window_->ShowPage(SyncPage);
    // The left key on the Sync page starts a sync, which fails here, and the stored password is
    // not replaced.
    QTest::mouseClick(&Key(true), Qt::LeftButton);
    EXPECT_EQ(window_->CurrentPage(), StatusPage);
    EXPECT_EQ(base_.Database().GetPassword(), u"right"_s);
}

// What is typed on the sync page and not yet synced stays when the Accounts Manager leaves the open
// account's stored credentials as they were: opened and closed, or another account made there.
TEST_F(MainWindow, ATypedPasswordStaysThroughTheAccountsManagerWhenTheStoredOneStays)
{
    // Two manager visits: closed at once, or another account made; neither changes the open
    // account's stored credentials.
    const std::function<void(QWidget&)> managerSteps[] = {
        [](QWidget& manager) { QTest::mouseClick(&::Key(manager, false), Qt::LeftButton); },
        CreateAccountInTheManager(u"bob@example.com"_s, u"his"_s),
    };
    window_->ShowPage(SyncPage);
    QLineEdit& password = Find<QLineEdit>(IdcPasswordEdit);
    for (const auto& steps : managerSteps) {
        // The typed text is set afresh before each visit.
        password.setText(u"typed"_s);
        OnNextDialog(steps);
        window_->OnCommand(IdmAccountManager);
        EXPECT_EQ(password.text(), u"typed"_s);
        EXPECT_EQ(Find<QLineEdit>(IdcUserNameEdit).text(), u"ann@example.com"_s);
        EXPECT_EQ(base_.Database().GetPassword(), u"pw"_s);
    }
}

// However small the screen, or however large its pixels are drawn, the window and its dialogs open
// within its available area, soft keys included. CTest runs this test again with the screen's pixels
// drawn twice their size (WindowsFitAScaledScreen, and on a real X server WindowsFitAScaledScreenOnX).
TEST_F(MainWindow, TheWindowAndItsDialogsOpenWithinTheScreen)
{
    // The area the screen leaves for windows.
    const QRect available = window_->screen()->availableGeometry();
    // Passes if the whole frame, decorations included, lies within the available area, and
    // otherwise reports its position and size against the area's size.
    const auto within = [&available](const QWidget& window) {
        return available.contains(window.frameGeometry()) ? testing::AssertionSuccess()
                                                          : testing::AssertionFailure()
                << window.objectName().toStdString() << " at " << window.frameGeometry().x() << ","
                << window.frameGeometry().y() << " " << window.frameGeometry().width() << "x"
                << window.frameGeometry().height() << " on " << available.width() << "x" << available.height();
    };
    EXPECT_TRUE(within(*window_));
    // The left key's rectangle in global coordinates.
    const QRect leftKey(Key(true).mapToGlobal(QPoint(0, 0)), Key(true).size());
    EXPECT_TRUE(available.contains(leftKey)) << "the soft keys show";

    // Without a camera, the toolkit's file chooser: it asks for more room than a small screen has.
    window_->SetPhotoCapture(std::make_unique<FileChooserCapture>(u"Photo"_s));
    // Each command opens one dialog; the answer checks it lies within the screen, then rejects it
    // so the command returns.
    for (const int command : { IdmAccountManager, IdmNewNote, IdmAbout, IdmPhoto }) {
        OnNextDialog([&within](QWidget& dialog) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&dialog));
            EXPECT_TRUE(within(dialog));
            static_cast<QDialog&>(dialog).reject();
        });
        window_->OnCommand(command);
    }
}

// A link to a document the index does not hold says so where a failed download does.
TEST_F(MainWindow, ALinkToADocumentTheIndexDoesNotHoldSaysSoOnTheStatusPage)
{
    window_->ShowPage(ReadingPage);
    // The GUID is not in the index, so the window reports it on the Status page.
    window_->OpenDocumentLink(u"d404"_s, QUrl(u"nuopad://d404/"_s));
    EXPECT_EQ(window_->CurrentPage(), StatusPage);
    EXPECT_EQ(Find<QPlainTextEdit>(IdcLog).toPlainText(), u"Linked document not found: d404"_s);
    // The same message reaches the test environment's log.
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Linked document not found: d404"_s));
}

TEST_F(MainWindow, TheReaderIsToldADataFilePathOnlyWhenTheFileExists)
{
    EXPECT_EQ(window_->OnGetDocumentFileName(older_.guid), base_.Database().GetDocumentFileName(older_));
    // A document without its file gets an empty path, and so does an empty GUID.
    EXPECT_TRUE(window_->OnGetDocumentFileName(newer_.guid).isEmpty());
    EXPECT_TRUE(window_->OnGetDocumentFileName(u""_s).isEmpty());
    // Asking for the path did not start a download.
    EXPECT_FALSE(QFileInfo::exists(base_.Database().GetDocumentFileName(newer_))) << "nothing was downloaded";
}

TEST_F(MainWindow, EnterAndEscapeCloseNothingExitEndsWithTwoUnlessBusy)
{
    QSignalSpy closed(window_.get(), &MainDlg::Closed);
    // Return and Escape, sent to the window and to the tree, close nothing.
    QTest::keyClick(window_.get(), Qt::Key_Return);
    QTest::keyClick(window_.get(), Qt::Key_Escape);
    QTest::keyClick(&Tree(), Qt::Key_Escape);
    EXPECT_TRUE(window_->isVisible());
    EXPECT_TRUE(closed.isEmpty());

    // Going busy shows the Status page; Exit and tab changes are refused while busy.
    window_->SetBusy(true);
    EXPECT_EQ(window_->CurrentPage(), StatusPage);
    window_->OnCommand(IdmExit);
    Find<QTabBar>(IdcTab).setCurrentIndex(FoldersPage);
    EXPECT_EQ(window_->CurrentPage(), StatusPage) << "tabs are refused while busy";
    EXPECT_TRUE(window_->isVisible());

    window_->SetBusy(false);
    // When idle, Exit hides the window and emits Closed once, with 2 as its argument.
    window_->OnCommand(IdmExit);
    EXPECT_FALSE(window_->isVisible());
    ASSERT_EQ(closed.size(), 1);
    EXPECT_EQ(closed[0][0].toInt(), 2);
}

TEST_F(MainWindow, SyncNowNeedsBothCredentialsAndNoRunningSync)
{
    window_->ShowPage(SyncPage);
    QLineEdit& userName = Find<QLineEdit>(IdcUserNameEdit);
    QLineEdit& password = Find<QLineEdit>(IdcPasswordEdit);
    QPushButton& syncNow = Find<QPushButton>(IdcSyncNow);
    EXPECT_EQ(userName.text(), u"ann@example.com"_s);
    EXPECT_EQ(password.text(), u"pw"_s) << "the stored password, decrypted";
    EXPECT_TRUE(syncNow.isEnabled());
    EXPECT_TRUE(Key(true).isEnabled());
    EXPECT_EQ(Key(true).text(), u"Sync"_s);

    // Clearing the password disables both the button and the left key.
    password.clear();
    EXPECT_FALSE(syncNow.isEnabled());
    EXPECT_FALSE(Key(true).isEnabled());
    EXPECT_EQ(syncNow.text(), u"Sync Now"_s);
    password.setText(u"pw"_s);
    EXPECT_TRUE(syncNow.isEnabled());

    // A sync program starts: its flag and its lock.
    ASSERT_TRUE(WriteRegBool(RegRoot::CurrentUser, kAppRegistryKey.toString(), u"Syncing"_s, true));
    NamedMutex syncProgram;
    ASSERT_EQ(syncProgram.TryAcquire(u"Tidewell"_s), NamedMutex::Result::Acquired);
    window_->UpdateSyncButton();
    EXPECT_FALSE(syncNow.isEnabled());
    EXPECT_EQ(syncNow.text(), u"Sync Process is Running"_s);
    // Once the lock is released the button is enabled again, though the flag was left set.
    syncProgram.Release();
    window_->UpdateSyncButton();
    EXPECT_TRUE(syncNow.isEnabled());
    EXPECT_EQ(syncNow.text(), u"Sync Now"_s);
}

TEST_F(MainWindow, TheFileMenuOffersToStartASyncOrToStopTheRunningOne)
{
    // The flag chooses the label of the sync item: Start Sync when idle, Stop Sync when running.
    const std::unique_ptr<QMenu> idle(BuildFileMenu(false, nullptr));
    const std::unique_ptr<QMenu> running(BuildFileMenu(true, nullptr));
    EXPECT_EQ(FindMenuItem(*idle, IdmStopSync)->text(), u"Start Sync"_s);
    EXPECT_EQ(FindMenuItem(*running, IdmStopSync)->text(), u"Stop Sync"_s);
    EXPECT_EQ(FindMenuItem(*idle, IdmExit)->text(), u"Exit"_s);
    // actions() counts separators as well as commands.
    EXPECT_EQ(idle->actions().size(), 12);
}

TEST_F(MainWindow, TheStatusPageKeyClearsTheLog)
{
    window_->ShowPage(StatusPage);
    QPlainTextEdit& log = Find<QPlainTextEdit>(IdcLog);
    log.setPlainText(u"Sync Complete"_s);
    // Showing the Status page gives the log the focus.
    EXPECT_TRUE(log.hasFocus());
    QTest::mouseClick(&Key(true), Qt::LeftButton);
    EXPECT_TRUE(log.toPlainText().isEmpty());
}

TEST_F(MainWindow, ItsTextsAreTranslated)
{
    // The translations last as long as this object; the window is built after it, so its texts are
    // looked up translated.
    const TestTranslations german("Folders=Ordner\nDocuments=Dokumente\nDownload all data=Alles laden\n"
                                  "Start Sync=Abgleichen\n");
    MainDlg translated(base_.Database());
    EXPECT_EQ(translated.findChild<QTabBar*>(ControlName(IdcTab))->tabText(FoldersPage), u"Ordner"_s);
    EXPECT_EQ(translated.findChild<QToolButton*>(u"LeftKey"_s)->text(), u"Dokumente"_s);
    EXPECT_EQ(translated.findChild<QCheckBox*>(ControlName(IdcDownloadAll))->text(), u"Alles laden"_s);
    // A menu built afresh while the translations are in place is translated too.
    const std::unique_ptr<QMenu> menu(BuildFileMenu(false, nullptr));
    EXPECT_EQ(FindMenuItem(*menu, IdmStopSync)->text(), u"Abgleichen"_s);
}

TEST_F(MainWindow, AReminderOnTheCommandLineReachesShowReminder)
{
    // The reminder dialog must be the one shown; its right key dismisses it.
    OnNextDialog([](QWidget& dialog) {
        EXPECT_EQ(dialog.objectName(), ControlName(IddReminder));
        QTest::mouseClick(&::Key(dialog, false), Qt::LeftButton);
    });
    // After a dismissal through the right key, the document's EventNotified meta is "0".
    window_->ProcessCommandLine(u"/reminderdocumentguid="_s + older_.guid);
    EXPECT_EQ(base_.Database().GetMeta(u"EventNotified"_s, older_.guid), u"0"_s);
    // The switch name matches in either case; here no reminder shows, so no meta is stored.
    window_->ProcessCommandLine(u"/ReminderDocumentGUID="_s + newer_.guid + u" /X=1"_s);
    EXPECT_TRUE(base_.Database().GetMeta(u"EventNotified"_s, newer_.guid).isEmpty())
        << "the GUID followed by a blank names no document";
}

} // namespace
