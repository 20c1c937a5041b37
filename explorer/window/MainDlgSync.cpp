// The main window's side of the sync program: starting a sync, fetching one document's data file,
// cancelling, and the sync program's reports to this window.
#include "explorer/window/MainDlg.h"

void MainDlg::StartSync() { }

bool MainDlg::DownloadDocument(const DocumentRecord&, const QString&)
{
    return false;
}

void MainDlg::OnStopSync() { }

qint64 MainDlg::OnSyncWindowMessage(const WindowMessage&)
{
    return 0;
}
