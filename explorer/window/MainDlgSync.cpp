// The main window's side of the sync program: starting a sync, fetching one document's data file,
// cancelling, and the sync program's reports to this window.
#include "common/AppEnvironment.h"
#include "common/FileUtils.h"
#include "common/MessageText.h"
#include "common/Process.h"
#include "common/Translator.h"
#include "database/AccountDatabase.h"
#include "explorer/core/ExplorerStrings.h"
#include "explorer/core/PageTable.h"
#include "explorer/core/SyncEnding.h"
#include "explorer/core/SyncState.h"
#include "explorer/window/MainDlg.h"
#include "explorer/window/StatusPageWidget.h"
#include "explorer/window/SyncPageWidget.h"

#include <QCheckBox>
#include <QEventLoop>
#include <QLineEdit>
#include <QPointer>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPhaseCount = 9;

// The window stays on the status page, with its tabs and Exit refused, while the object lives.
class BusyScope final
{
public:
    explicit BusyScope(MainDlg& window)
        : window_(window)
    {
        window_.SetBusy(true);
    }
    ~BusyScope() { window_.SetBusy(false); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    MainDlg& window_;
};

ProcessHandle StartSyncProgram(const QString& program, const StringArray& commandLine)
{
    ProcessHandle process = ShellExecuteProcess(program, commandLine);
    if (!process)
        GetAppEnvironment()->WriteLog(FormatMessageText(u"Failed to start %1"_s, program));
    return process;
}

} // namespace

void MainDlg::RegisterSyncWindow()
{
    syncRegistration_.Register(database_.GetFolder(), Handle(), u"SyncDetails"_s);
    PublishSyncUiWindow(Handle());
}

bool MainDlg::HasCredentials() const
{
    return !syncPage_->UserNameEdit().text().isEmpty() && !syncPage_->PasswordEdit().text().isEmpty();
}

void MainDlg::StartSync()
{
    if (!HasCredentials())
        return;
    // What was typed becomes the account's own only once the sync's login proves that it reaches
    // the account's knowledge base; until then it waits beside it, and the sync logs in with it.
    database_.SetTypedLogin(syncPage_->UserNameEdit().text(), syncPage_->PasswordEdit().text());
    database_.SetDownloadAll(syncPage_->DownloadAllCheck().isChecked());
    // Nothing of the last run's progress stays, also when this one ends before it begins.
    statusPage_->ResetProgress();
    // Not waited for: the reports tell how it goes, and its exit code how it ended.
    ProcessHandle program = StartSyncProgram(syncProgram_, FullSyncCommandLine(database_.GetFolder()));
    if (!program) {
        AppendLog(GetTranslatedString(IdsSyncNotStarted));
    } else {
        syncPrograms_.Watch(std::move(program), [this](int exitCode) {
            if (!IsSyncComplete(exitCode))
                statusPage_->ResetProgress();
            AppendLog(SyncEndLine(exitCode));
        });
    }
    ShowPage(StatusPage);
}

bool MainDlg::DownloadDocument(const DocumentRecord& document, const QString& dataFilePath)
{
    AppendLog(FormatMessageText(IdsDownloadDocument, document.title));
    statusPage_->ResetProgress();
    const BusyScope busy(*this);
    const StringArray commandLine = DocumentDownloadCommandLine(database_.GetFolder(), document.guid);
    if (commandLine.isEmpty())
        GetAppEnvironment()->WriteLog(
            FormatMessageText(u"Document GUID is not plain, not downloaded: %1"_s, document.guid));
    ProcessHandle program = commandLine.isEmpty() ? nullptr : StartSyncProgram(syncProgram_, commandLine);
    bool downloaded = false;
    if (program) {
        // The sync program waits for this window to answer each of its reports, so the wait goes on
        // handling them until the program ends. A window closed meanwhile ends the wait and is left
        // alone; the program finishes its file by itself.
        QEventLoop wait;
        const QPointer<QEventLoop> waiting(&wait);
        const auto exitCode = std::make_shared<int>(ChildProcess::kStillActive);
        bool closed = false;
        const QMetaObject::Connection onClose = connect(this, &MainDlg::Closed, &wait, [&] {
            closed = true;
            wait.quit();
        });
        if (syncPrograms_.Watch(std::move(program), [waiting, exitCode](int code) {
                *exitCode = code;
                if (waiting)
                    waiting->quit();
            }))
            wait.exec();
        disconnect(onClose);
        if (closed)
            return false;
        // A document that had no file name here may have been given one.
        const QString path = dataFilePath.isEmpty() ? database_.GetDocumentFileNameByGuid(document.guid) : dataFilePath;
        downloaded = *exitCode == 0 && !path.isEmpty() && PathExists(path);
    }
    if (!downloaded)
        statusPage_->ResetProgress();
    AppendLog(GetTranslatedString(downloaded ? IdsDownloadComplete : IdsDownloadFailed));
    return downloaded;
}

void MainDlg::OnStopSync()
{
    if (IsSyncRunning())
        RequestSyncCancel();
    else if (HasCredentials())
        StartSync();
    else
        ShowPage(SyncPage);
}

qint64 MainDlg::OnSyncWindowMessage(const WindowMessage& message)
{
    qint64 result = 0;
    if (message.type == WindowMessage::Type::CopyData)
        result = DispatchSyncEvent(message, *this) ? 1 : 0;
    else
        ProcessWindowMessage(message, result);
    return result;
}

void MainDlg::OnSyncBegin()
{
    statusPage_->ResetProgress();
}

void MainDlg::OnSyncEnd()
{
    RefreshAll();
    // A program this window started still runs, waiting for this answer: its exit code, not yet
    // known, gives the last line. Another's end message is all there is to go by.
    if (!syncPrograms_.IsAnyRunning())
        AppendLog(GetTranslatedString(IdsSyncComplete));
}

void MainDlg::AppendLog(const QString& text)
{
    statusPage_->AppendLog(text);
}

// Log lines and status lines look alike in the log.
void MainDlg::OnSyncLog(const QString& text)
{
    statusPage_->AppendReportedLog(text);
}

void MainDlg::OnSyncStatus(const QString& text)
{
    OnSyncLog(text);
}

void MainDlg::OnTransferProgress(int position, int maximum)
{
    statusPage_->SetTransferProgress(position, maximum);
}

void MainDlg::OnItemProgress(int position, int maximum)
{
    statusPage_->SetObjectsProgress(position, maximum);
}

void MainDlg::OnSyncPhase(int phase)
{
    if (phase >= 0 && phase < kPhaseCount)
        AppendLog(GetTranslatedString(IdsPhaseOpenDatabase + phase));
}
