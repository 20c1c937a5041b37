#pragma once

#include "database/Records.h"
#include "platform/WindowChannel.h"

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
// window, found by its title by a second start.
class MainDlg final : public QWidget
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
    bool EnsureDocumentFile(const DocumentRecord& document);
    void UpdateLeftKeyState();
    // "Sync Now" is enabled only with a user name and a password and while no sync runs.
    void UpdateSyncButton();
    // A soft key or File menu command.
    void OnCommand(int commandId);
    // The handle under which the sync program reaches this window.
    WindowHandle Handle() const { return window_.Handle(); }

    // Sync launch and reports (MainDlgSync.cpp).
    void StartSync();
    bool DownloadDocument(const DocumentRecord& document, const QString& dataFilePath);
    void OnStopSync();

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
    void closeEvent(QCloseEvent* event) override;

private:
    void InitPages();
    void ShowCurrentPage();
    void OnTabSelChange(int index);
    void OnLeftKey();
    void OnFileMenu();
    void OnAbout();
    void OnAccountManager();
    void OnExit();
    qint64 OnWindowMessage(const WindowMessage& message);
    qint64 OnSyncWindowMessage(const WindowMessage& message);
    void Restore();
    QWidget* CreateReader();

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
    std::unique_ptr<PhotoCapture> capture_;
    bool busy_ = false;
    int shownPage_ = 0;
};
