#pragma once

#include "database/Records.h"
#include "explorer/core/SyncCommandLine.h"
#include "explorer/core/SyncEventSink.h"
#include "explorer/core/SyncMessageHandler.h"
#include "explorer/core/SyncWindowRegistration.h"
#include "explorer/window/StartedSyncPrograms.h"
#include "platform/WindowChannel.h"

#include <QSet>
#include <QUrl>
#include <QWidget>

#include <memory>

class AccountDatabase;
class DocumentListView;
class DocumentProtocolSession;
class DocumentViewer;
class FolderTreeView;
class PhotoCapture;
class QStackedWidget;
class QTabBar;
class QTimer;
class ReminderScheduler;
class SoftKeyMenuBar;
class StatusPageWidget;
class SyncPageWidget;

// The explorer's one window, titled "NuoVault": a tab strip over five pages (folders, documents,
// reading, sync, status) and the soft-key bar below. The pages' table says what each page's left
// key does; the right key opens the File menu. Enter and Escape close nothing; Exit and the
// window's close button end the program with 2. The window is also the explorer's receiving
// window, found by its title by a second start, and the window the sync program reports to.
class MainDlg final : public QWidget, public SyncEventSink, public SyncMessageHandler<MainDlg>
{
    Q_OBJECT

public:
    explicit MainDlg(AccountDatabase& database, QWidget* parent = nullptr);
    ~MainDlg() override;

    // Selects the page's tab and shows the page.
    void ShowPage(int page);
    int CurrentPage() const;
    // While busy, the status page stays shown: tabs are refused and Exit does nothing.
    void SetBusy(bool busy);
    bool IsBusy() const { return busy_; }
    // Reloads the folder tree and the document list and schedules the reminders again.
    void RefreshAll();
    // Acts on "/ReminderDocumentGUID=<GUID>"; anything else is ignored.
    void ProcessCommandLine(const QString& commandLine);
    // The data-file path the reader asks for: whole, and only when the file exists.
    QString OnGetDocumentFileName(const QString& documentGuid);
    // Opens the document selected in the list in the reader, fetching its data file when missing.
    void OpenSelectedDocument();
    // Opens the document of a link a person clicked in the reader the same way, and goes where the
    // link leads; Back returns to the document of the link. A document the index does not hold is
    // named in the log and on the status page.
    void OpenDocumentLink(const QString& documentGuid, const QUrl& link);
    // True when the document's data file is there or has been fetched; otherwise the status page
    // shows that the download failed.
    bool EnsureDocumentFile(const DocumentRecord& document);
    void UpdateLeftKeyState();
    // "Sync Now" is enabled only with a user name and a password and while no sync runs.
    void UpdateSyncButton();
    // A soft key or File menu command.
    void OnCommand(int commandId);
    // The handle under which the sync program reaches this window.
    WindowHandle Handle() const { return window_.Handle(); }

    // Sync launch and reports (MainDlgSync.cpp).
    // Both the user name and the password are filled in.
    bool HasCredentials() const;
    // Stores the credentials and "Download all data", starts a full sync and shows the status page.
    void StartSync();
    // Runs the sync program for the document's data file and waits, handling every report and
    // refusing tabs and Exit meanwhile. False when the file did not come, or the window closed.
    // Without a path (the document's name cannot be a file here) the file is looked for where the
    // row names it once the program has ended.
    bool DownloadDocument(const DocumentRecord& document, const QString& dataFilePath);
    // "Stop Sync" while a sync runs; else "Start Sync", or the sync page when credentials are missing.
    void OnStopSync();
    // A sync program has begun a run, whoever started it: the progress bars start from 0.
    void OnSyncBegin();
    // The sync has ended: the views are reloaded. "Sync Complete" is logged here only for a sync
    // program this window did not start; one it started ends with a line of its exit code, and
    // with empty progress bars unless it did all it had to.
    void OnSyncEnd();
    void AppendLog(const QString& text);
    void OnSyncLog(const QString& text) override;
    void OnSyncStatus(const QString& text) override;
    void OnTransferProgress(int position, int maximum) override;
    void OnItemProgress(int position, int maximum) override;
    void OnSyncPhase(int phase) override;
    // Tidewell beside the explorer unless another program is named here.
    void SetSyncProgram(const QString& programPath) { syncProgram_ = programPath; }

    // New notes, photos and reminders (MainDlgNotes.cpp).
    void OnNewNote();
    void OnPhoto();
    void ScheduleReminders();
    void ShowReminder(const QString& documentGuid);
    // The window keeps reminders with timers of its own until it is given another back end, and
    // takes the camera or the file chooser at the first photo unless it is given a capture.
    void SetReminderScheduler(std::unique_ptr<ReminderScheduler> scheduler);
    void SetPhotoCapture(std::unique_ptr<PhotoCapture> capture);

Q_SIGNALS:
    // The window has closed; the program ends with the code.
    void Closed(int exitCode);

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void InitPages();
    // The user name and password the open account's next sync logs in with into the sync page:
    // those typed there for it while they wait, else the account's own.
    void ShowStoredCredentials();
    void ShowCurrentPage();
    void OnTabSelChange(int index);
    void OnLeftKey();
    void OnFileMenu();
    void OnAbout();
    void OnAccountManager();
    void OnExit();
    qint64 OnWindowMessage(const WindowMessage& message);
    qint64 OnSyncWindowMessage(const WindowMessage& message);
    void RegisterSyncWindow();
    void Restore();
    QWidget* CreateReader();
    // Shows the document in the reader, at the link when one is given, once its data file is here.
    void OpenDocument(const DocumentRecord& document, const QUrl& link);

    AccountDatabase& database_;
    QTabBar* tabs_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    FolderTreeView* tree_ = nullptr;
    DocumentListView* list_ = nullptr;
    // The session serves the reader's documents; the viewer must be gone before it is.
    std::unique_ptr<DocumentProtocolSession> session_;
    DocumentViewer* viewer_ = nullptr;
    SyncPageWidget* syncPage_ = nullptr;
    StatusPageWidget* statusPage_ = nullptr;
    SoftKeyMenuBar* menuBar_ = nullptr;
    QTimer* syncButtonTimer_ = nullptr;
    MessageWindow window_;
    std::unique_ptr<ReminderScheduler> reminders_;
    // The events whose reminder dialog is open.
    QSet<QString> remindersOnScreen_;
    std::unique_ptr<PhotoCapture> capture_;
    SyncWindowRegistration syncRegistration_;
    QString syncProgram_ = GetSyncProgramPath();
    StartedSyncPrograms syncPrograms_;
    bool busy_ = false;
    int shownPage_ = 0;
};
