#include "explorer/window/MainDlg.h"

#include "common/AppEnvironment.h"
#include "common/FileUtils.h"
#include "common/MessageText.h"
#include "common/Translator.h"
#include "common/gui/TranslateWidgets.h"
#include "database/AccountDatabase.h"
#include "explorer/core/CommandLine.h"
#include "explorer/core/DocumentFileAnswer.h"
#include "explorer/core/ExplorerInstance.h"
#include "explorer/core/ExplorerStrings.h"
#include "explorer/core/PageTable.h"
#include "explorer/core/ResourceIds.h"
#include "explorer/core/SyncState.h"
#include "explorer/dialogs/AboutDlg.h"
#include "explorer/dialogs/AccountsManagerDlg.h"
#include "explorer/dialogs/PhotoCapture.h"
#include "explorer/reader/DataFileCache.h"
#include "explorer/viewer/DocumentProtocolSession.h"
#include "explorer/viewer/DocumentViewer.h"
#include "explorer/views/DocumentListView.h"
#include "explorer/views/FolderTreeView.h"
#include "explorer/views/SoftKeyMenuBar.h"
#include "explorer/views/WaitCursor.h"
#include "explorer/views/WindowSize.h"
#include "explorer/window/MainMenus.h"
#include "explorer/window/StatusPageWidget.h"
#include "explorer/window/SyncPageWidget.h"
#include "platform/TimerReminderScheduler.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSignalBlocker>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWebEnginePage>

#include <memory>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

// A desktop window of a phone's proportions, free to be resized; a small screen makes it smaller.
constexpr QSize kDefaultSize(400, 680);
constexpr int kSyncButtonIntervalMs = 500;

} // namespace

MainDlg::MainDlg(AccountDatabase& database, QWidget* parent)
    : QWidget(parent)
    , database_(database)
    , tabs_(WithControlId(new QTabBar(this), IdcTab))
    , pages_(new QStackedWidget(this))
    , tree_(new FolderTreeView(database, this))
    , list_(new DocumentListView(database, this))
    , syncPage_(new SyncPageWidget(this))
    , statusPage_(new StatusPageWidget(this))
    , menuBar_(new SoftKeyMenuBar(this))
    , syncButtonTimer_(new QTimer(this))
    , window_([this](const WindowMessage& message) { return OnWindowMessage(message); })
    , reminders_(std::make_unique<TimerReminderScheduler>([this](const QString& guid) { ShowReminder(guid); }))
{
    setObjectName(ControlName(IddMain));
    setWindowTitle(kMainWindowTitle.toString());
    ResizeWithinScreen(*this, kDefaultSize);
    pages_->setObjectName(u"Pages"_s);
    tabs_->setExpanding(true);
    tabs_->setDrawBase(false);
    for (QWidget* page : { static_cast<QWidget*>(tree_), static_cast<QWidget*>(list_), CreateReader(),
             static_cast<QWidget*>(syncPage_), static_cast<QWidget*>(statusPage_) })
        pages_->addWidget(page);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(tabs_);
    layout->addWidget(pages_, 1);
    layout->addWidget(menuBar_);

    TranslateWindow(this);
    if (!window_.Create() || !window_.SetTitle(kMainWindowTitle.toString()))
        GetAppEnvironment()->WriteLog(u"Failed to open the explorer's message window"_s);
    RegisterSyncWindow();
    menuBar_->Create(kMainMenu);
    InitPages();

    connect(menuBar_, &SoftKeyMenuBar::CommandChosen, this, &MainDlg::OnCommand);
    connect(tabs_, &QTabBar::currentChanged, this, &MainDlg::OnTabSelChange);
    connect(tree_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &MainDlg::UpdateLeftKeyState);
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &MainDlg::UpdateLeftKeyState);
    // A reload resets a model, which clears its selection without telling of a selection change.
    connect(tree_->model(), &QAbstractItemModel::modelReset, this, &MainDlg::UpdateLeftKeyState);
    connect(list_->model(), &QAbstractItemModel::modelReset, this, &MainDlg::UpdateLeftKeyState);
    connect(tree_, &FolderTreeView::doubleClicked, menuBar_, [this] { menuBar_->PressKey(true); });
    connect(tree_, &FolderTreeView::ReturnPressed, menuBar_, [this] { menuBar_->PressKey(true); });
    // A click opens a row already, so the second click of a double-click finds the reader.
    connect(list_, &DocumentListView::clicked, this, &MainDlg::OpenSelectedDocument);
    connect(list_, &DocumentListView::ReturnPressed, this, &MainDlg::OpenSelectedDocument);
    connect(&syncPage_->UserNameEdit(), &QLineEdit::textChanged, this, &MainDlg::UpdateSyncButton);
    connect(&syncPage_->PasswordEdit(), &QLineEdit::textChanged, this, &MainDlg::UpdateSyncButton);
    connect(&syncPage_->PasswordEdit(), &QLineEdit::returnPressed, &syncPage_->SyncNowButton(), &QPushButton::click);
    connect(&syncPage_->SyncNowButton(), &QPushButton::clicked, this, &MainDlg::StartSync);
    // The keys by which a desktop's tabbed windows go through their pages, wherever the focus is;
    // they take the way of a tab's click, so a busy window refuses them too.
    const std::pair<QKeySequence, int> pageKeys[]
        = { { QKeySequence(Qt::CTRL | Qt::Key_Tab), 1 }, { QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab), -1 },
              { QKeySequence(Qt::CTRL | Qt::Key_PageDown), 1 }, { QKeySequence(Qt::CTRL | Qt::Key_PageUp), -1 } };
    for (const auto& [keys, step] : pageKeys) {
        connect(new QShortcut(keys, this), &QShortcut::activated, tabs_,
            [this, step] { tabs_->setCurrentIndex(AdjacentPage(CurrentPage(), step)); });
    }
    connect(syncButtonTimer_, &QTimer::timeout, this, [this] {
        if (CurrentPage() == SyncPage)
            UpdateSyncButton();
    });
    syncButtonTimer_->start(kSyncButtonIntervalMs);

    ShowCurrentPage();
    ScheduleReminders();
}

MainDlg::~MainDlg()
{
    delete viewer_;
    UnregisterDocumentProtocol(session_);
}

QWidget* MainDlg::CreateReader()
{
    session_ = RegisterDocumentProtocol([this](const QString& guid) { return OnGetDocumentFileName(guid); });
    if (!session_) {
        GetAppEnvironment()->WriteLog(u"Failed to register the document protocol"_s);
        return WithControlId(new QWidget(this), IdcHtmlViewer);
    }
    viewer_ = WithControlId(new DocumentViewer(*session_, this), IdcHtmlViewer);
    connect(viewer_, &DocumentViewer::DocumentLinkClicked, this, &MainDlg::OpenDocumentLink);
    // The page makes the widget it draws into only when first used, and that widget draws through
    // OpenGL: a window that gains it once shown is made anew by Qt, under another native window
    // (for a moment no window at all without a window manager). Stopping a page that loads nothing
    // makes the widget now, so the window is made for it from its first show on.
    viewer_->page()->triggerAction(QWebEnginePage::Stop);
    return viewer_;
}

void MainDlg::InitPages()
{
    for (const PageInfo& page : MainPages())
        tabs_->addTab(GetTranslatedString(page.tabCaption));
    ShowStoredCredentials();
    syncPage_->DownloadAllCheck().setChecked(database_.GetDownloadAll());
    tree_->Reload();
}

void MainDlg::ShowStoredCredentials()
{
    QString userName;
    QString password;
    database_.GetNextLogin(userName, password);
    syncPage_->UserNameEdit().setText(userName);
    syncPage_->PasswordEdit().setText(password);
    UpdateSyncButton();
}

void MainDlg::ShowPage(int page)
{
    const QSignalBlocker blocker(tabs_);
    tabs_->setCurrentIndex(page);
    ShowCurrentPage();
}

int MainDlg::CurrentPage() const
{
    return tabs_->currentIndex();
}

void MainDlg::ShowCurrentPage()
{
    shownPage_ = CurrentPage();
    pages_->setCurrentIndex(shownPage_);
    if (shownPage_ == DocumentsPage)
        list_->ShowLocation(tree_->GetSelectedLocation());
    const PageInfo* page = FindPage(shownPage_);
    if (page) {
        menuBar_->SetLeftKeyTextById(page->leftKeyCaption);
        if (QWidget* focus = findChild<QWidget*>(ControlName(page->focusControl)))
            focus->setFocus();
    }
    UpdateLeftKeyState();
}

void MainDlg::OnTabSelChange(int index)
{
    if (busy_ && index != shownPage_) {
        const QSignalBlocker blocker(tabs_);
        tabs_->setCurrentIndex(shownPage_);
        return;
    }
    ShowCurrentPage();
}

void MainDlg::SetBusy(bool busy)
{
    if (busy)
        ShowPage(StatusPage);
    busy_ = busy;
}

void MainDlg::UpdateLeftKeyState()
{
    const PageState state { tree_->HasSelection(), int(list_->selectionModel()->selectedIndexes().size()),
        syncPage_->SyncNowButton().isEnabled() };
    menuBar_->EnableLeftKey(IsLeftKeyEnabled(CurrentPage(), state));
}

void MainDlg::UpdateSyncButton()
{
    QPushButton& button = syncPage_->SyncNowButton();
    const SyncNowButtonState state = UpdateSyncNowButton(HasCredentials(), IsSyncRunning(), button.isEnabled());
    button.setEnabled(state.enabled);
    if (state.caption != 0)
        button.setText(GetTranslatedString(state.caption));
    UpdateLeftKeyState();
}

void MainDlg::RefreshAll()
{
    tree_->Reload();
    list_->Refresh();
    ScheduleReminders();
}

void MainDlg::ProcessCommandLine(const QString& commandLine)
{
    const QString guid = GetReminderDocumentGuid(commandLine);
    if (!guid.isEmpty())
        ShowReminder(guid);
}

QString MainDlg::OnGetDocumentFileName(const QString& documentGuid)
{
    return AnswerDocumentFileName(database_, documentGuid);
}

void MainDlg::OpenSelectedDocument()
{
    DocumentRecord document;
    if (list_->GetSelectedDocument(document))
        OpenDocument(document, {});
}

void MainDlg::OpenDocumentLink(const QString& documentGuid, const QUrl& link)
{
    // A click that reaches the window while it waits for a download is not acted on.
    if (busy_)
        return;
    DocumentRecord document;
    if (!database_.DocumentFromGuid(documentGuid, document)) {
        const QString line = FormatMessageText(u"Linked document not found: %1"_s, documentGuid);
        GetAppEnvironment()->WriteLog(line);
        AppendLog(line);
        ShowPage(StatusPage);
        return;
    }
    OpenDocument(document, link);
}

void MainDlg::OpenDocument(const DocumentRecord& document, const QUrl& link)
{
    {
        const WaitCursor wait;
        if (!EnsureDocumentFile(document))
            return;
    }
    if (viewer_ && link.isEmpty())
        viewer_->ShowDocument(document.guid, document.title);
    else if (viewer_)
        viewer_->ShowDocumentLink(link, document.title);
    ShowPage(ReadingPage);
}

bool MainDlg::EnsureDocumentFile(const DocumentRecord& document)
{
    // A document whose name or folder cannot be a file here is fetched all the same: the sync
    // program says why it cannot store it, or gives it a name that can.
    const QString path = database_.GetDocumentFileName(document);
    if (path.isEmpty() || !PathExists(path))
        return DownloadDocument(document, path);
    // A data file the reader found it could not read, as one cut short, is fetched anew, unless
    // its row holds a change made here (version -1), which only that file has.
    DocumentRecord stored;
    if (!GetDataFileCache().FoundUnreadable(path) || !database_.DocumentFromGuid(document.guid, stored)
        || stored.version == -1)
        return true;
    return DownloadDocument(stored, path);
}

void MainDlg::OnCommand(int commandId)
{
    switch (commandId) {
    case IdmLeftKey:
        OnLeftKey();
        break;
    case IdmFile:
        OnFileMenu();
        break;
    case IdmAbout:
        OnAbout();
        break;
    case IdmExit:
        OnExit();
        break;
    case IdmStopSync:
        OnStopSync();
        break;
    case IdmNewNote:
        OnNewNote();
        break;
    case IdmPhoto:
        OnPhoto();
        break;
    case IdmAccountManager:
        OnAccountManager();
        break;
    case IdmRefreshAll:
        RefreshAll();
        break;
    default:
        break;
    }
}

void MainDlg::OnLeftKey()
{
    const PageInfo* page = FindPage(CurrentPage());
    if (!page)
        return;
    switch (page->leftKeyAction) {
    case LeftKeyAction::ShowDocuments:
        ShowPage(DocumentsPage);
        break;
    case LeftKeyAction::OpenDocument:
        OpenSelectedDocument();
        break;
    case LeftKeyAction::StopViewer:
        if (viewer_)
            viewer_->stop();
        break;
    case LeftKeyAction::StartSync:
        StartSync();
        break;
    case LeftKeyAction::ClearLog:
        statusPage_->ClearLog();
        break;
    }
}

void MainDlg::OnFileMenu()
{
    const std::unique_ptr<QMenu> menu(BuildFileMenu(IsSyncRunning(), nullptr));
    menuBar_->ShowPopupMenu(*menu, false);
}

void MainDlg::OnAbout()
{
    AboutDlg(this).exec();
}

void MainDlg::OnAccountManager()
{
    const QString userName = database_.GetUserName();
    const QString password = database_.GetPassword();
    AccountsManagerDlg(this).exec();
    // A new account of the open account's user name overwrites its stored password: the sync page
    // must not keep the old one, which the next sync would store again. Otherwise what is typed
    // there and not yet synced stays.
    if (database_.GetUserName() != userName || database_.GetPassword() != password)
        ShowStoredCredentials();
}

void MainDlg::OnExit()
{
    if (!busy_)
        close();
}

bool MainDlg::event(QEvent* event)
{
    // Once its dialog has closed the window takes the keys again: without a window manager nothing
    // else would give it them back, and F1 and F2 reach only the active window.
    if (event->type() == QEvent::WindowUnblocked)
        activateWindow();
    return QWidget::event(event);
}

void MainDlg::closeEvent(QCloseEvent* event)
{
    if (viewer_)
        viewer_->stop();
    event->accept();
    Q_EMIT Closed(2);
}

qint64 MainDlg::OnWindowMessage(const WindowMessage& message)
{
    if (message.type == WindowMessage::Type::Registered && message.name == kProcessCommandLineMessage) {
        // Read now, before the second start deletes it, and acted on once this message has been
        // answered: a reminder's dialog must not keep the second start waiting.
        QMetaObject::invokeMethod(
            this, [this, commandLine = LoadCommandLine()] { ProcessCommandLine(commandLine); }, Qt::QueuedConnection);
        return 0;
    }
    if (message.type == WindowMessage::Type::Registered && message.name == kRestoreWindowMessage) {
        Restore();
        return 0;
    }
    return OnSyncWindowMessage(message);
}

void MainDlg::Restore()
{
    setWindowState(windowState() & ~Qt::WindowMinimized);
    show();
    raise();
    activateWindow();
}
