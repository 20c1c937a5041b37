#include "explorer/window/ExplorerStartup.h"

#include "common/AppEnvironment.h"
#include "common/FileUtils.h"
#include "common/MessageText.h"
#include "common/Translator.h"
#include "common/gui/MessageBox.h"
#include "database/AccountDatabase.h"
#include "explorer/core/Accounts.h"
#include "explorer/core/ExplorerInstance.h"
#include "explorer/core/ExplorerStrings.h"
#include "explorer/core/ReaderEngineStart.h"
#include "explorer/core/ResourceIds.h"
#include "explorer/dialogs/ChooseAccountDlg.h"
#include "explorer/dialogs/CreateAccountDlg.h"
#include "explorer/window/MainDlg.h"
#include "platform/AppPaths.h"
#include "platform/ReminderScheduler.h"
#include "platform/TerminationSignals.h"

#include <QApplication>
#include <QScopeGuard>

#include <cstdio>
#include <functional>
#include <unistd.h>

using namespace Qt::StringLiterals;

bool ChooseAccount(QString& folder)
{
    AccountList list;
    if (list.Accounts().isEmpty()) {
        CreateAccountDlg dialog;
        if (dialog.exec() != IdOkCommand)
            return false;
        if (!list.CreateAccount(dialog.UserName(), dialog.Password())) {
            ShowErrorBox(IdsFailedToCreateAccount, 0);
            return false;
        }
    }
    if (list.Accounts().size() == 1) {
        folder = list.Accounts().first().folder;
        return true;
    }
    if (list.Accounts().isEmpty())
        return false;
    ChooseAccountDlg dialog;
    if (dialog.exec() != IdOkCommand)
        return false;
    folder = dialog.Result().folder;
    return !folder.isEmpty();
}

namespace {

// What SIGTERM, SIGHUP or SIGINT does at the moment.
using EndAction = std::function<void()>;

int RunMainWindowUntilClosed(AccountDatabase& database, const QString& commandLine, EndAction& onEnd)
{
    // The window's own close ends the loop with its code; a last window closing must not end it
    // with another.
    QApplication::setQuitOnLastWindowClosed(false);
    MainDlg window(database);
    window.SetReminderScheduler(CreateReminderScheduler(
        GetAppFilePath(), [&window](const QString& documentGuid) { window.ShowReminder(documentGuid); }));
    QObject::connect(&window, &MainDlg::Closed, qApp, &QCoreApplication::exit);
    // Ended by the session or a terminal, the window closes as by its close button, whatever dialog
    // it shows: the close ends every loop, the dialogs' too, and takes the window's socket and the
    // runtime folder with it.
    onEnd = [&window] { window.close(); };
    const auto forget = qScopeGuard([&onEnd] { onEnd = {}; });
    window.show();
    // In front and taking the keys, the soft keys' among them, also where no window manager would
    // give it the focus.
    window.activateWindow();
    // Acted on from the loop, as a handed-over command line is: a reminder's dialog shown before the
    // loop ran would outlive the end asked for meanwhile, and the program with it, since the loop
    // that starts after an end has nothing to end it.
    QMetaObject::invokeMethod(
        &window, [&window, commandLine] { window.ProcessCommandLine(commandLine); }, Qt::QueuedConnection);
    return QApplication::exec();
}

// The folder, why it cannot be used, and the fix when there is one.
QString FolderRefusedText(const FolderProblem& problem)
{
    const QString text = FormatMessageText(IdsFolderRefused, problem.folder, problem.reason);
    return problem.fix.isEmpty() ? text : text + u' ' + problem.fix;
}

} // namespace

int RunMainWindow(AccountDatabase& database, const QString& commandLine)
{
    EndAction onEnd;
    const TerminationSignals endSignals([&onEnd] {
        if (onEnd)
            onEnd();
    });
    return RunMainWindowUntilClosed(database, commandLine, onEnd);
}

void ShowStartFailure(const QString& text)
{
    std::fputs(qPrintable(text + u'\n'), stderr);
    std::fflush(stderr);
    const QString platform = QGuiApplication::platformName();
    if (platform != u"offscreen"_s && platform != u"minimal"_s)
        ShowMessageBox(text, MbIconError | MbOk);
}

int RefuseToStart(const FolderProblem& problem)
{
    SetExplorerStringResources();
    if (FolderProblem home; IsHomePrivate(home))
        LoadTranslations(kMainWindowTitle.toString());
    ShowStartFailure(FolderRefusedText(problem));
    return -1;
}

int RunExplorer(const QString& commandLine)
{
    SetExplorerStringResources();
    LoadTranslations(kMainWindowTitle.toString());
    if (IsReaderEngineRefusedToRoot(::geteuid() == 0 || ::getuid() == 0, QProcessEnvironment::systemEnvironment())) {
        ShowStartFailure(GetTranslatedString(IdsReaderRefusedToRoot));
        return 1;
    }
    // Ended by the session or a terminal while it asks for the account: none is chosen, whatever
    // dialog is open.
    bool ended = false;
    EndAction onEnd = [&ended] {
        ended = true;
        QCoreApplication::exit(-1);
    };
    const TerminationSignals endSignals([&onEnd] {
        if (onEnd)
            onEnd();
    });
    QString folder;
    if (!ChooseAccount(folder) || ended)
        return -1;
    // The account folder follows the home's rule: it may be linked elsewhere, but only to a folder
    // that is the user's alone.
    if (FolderProblem refused; !IsPrivateDataFolderWhenThere(folder, refused)) {
        ShowStartFailure(FolderRefusedText(refused));
        return -1;
    }
    AccountDatabase database;
    if (!database.OpenFolder(folder)) {
        ShowMessageBox(AccountOpenFailureText(folder, database.Fault()), MbIconInformation);
        GetAppEnvironment()->WriteLog(FormatMessageText(u"Failed to open database: %1"_s, folder));
        return -1;
    }
    return RunMainWindowUntilClosed(database, commandLine, onEnd);
}
