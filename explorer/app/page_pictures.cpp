// Saves a picture of each of the explorer's five pages, on the home's one account: the folders
// with the first folder that holds documents selected, that folder's documents, its newest
// document in the reader, the sync page and the status page. The demo runs it where there is no
// display.
//
//     quillmere_pictures <folder for the pictures>
#include "common/ExplorerEnvironment.h"
#include "common/Translator.h"
#include "database/AccountDatabase.h"
#include "explorer/core/Accounts.h"
#include "explorer/core/ExplorerInstance.h"
#include "explorer/core/ExplorerStrings.h"
#include "explorer/core/PageTable.h"
#include "explorer/core/ResourceIds.h"
#include "explorer/viewer/DocumentProtocolSession.h"
#include "explorer/viewer/DocumentViewer.h"
#include "explorer/views/DocumentListView.h"
#include "explorer/views/FolderTreeView.h"
#include "explorer/window/MainDlg.h"
#include "platform/LocalTimeZone.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QIcon>
#include <QSet>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

// One ExplorerEnvironment, made on the first call and kept until the program ends.
AppEnvironment* GetAppEnvironment()
{
    static ExplorerEnvironment environment;
    return &environment;
}

namespace {

// Lets the window lay itself out and paint.
void Settle(int milliseconds = 300)
{
    // Events are handled in slices of at most 20 ms until the time has passed, 300 ms unless told
    // otherwise.
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < milliseconds)
        QApplication::processEvents(QEventLoop::AllEvents, 20);
}

// The first folder in the tree's order that holds documents itself.
QModelIndex FirstFolderWithDocuments(FolderTreeView& tree, const QSet<QString>& filled, const QModelIndex& parent = {})
{
    // Depth first: a folder is checked before its children, and all of a folder's subtree before
    // its next sibling. With no such folder the result is an invalid index.
    for (int row = 0; row < tree.model()->rowCount(parent); ++row) {
        const QModelIndex index = tree.model()->index(row, 0, parent);
        // The tree's location text is compared with the locations the database reports as holding
        // documents.
        if (filled.contains(tree.GetItemLocation(index)))
            return index;
        const QModelIndex below = FirstFolderWithDocuments(tree, filled, index);
        if (below.isValid())
            return below;
    }
    return {};
}

bool Save(QWidget& window, const QDir& folder, const QString& name)
{
    // The window gets time to paint before it is grabbed. False when the file cannot be written,
    // and then no path is printed.
    Settle();
    const QString path = folder.filePath(name);
    if (!window.grab().save(path))
        return false;
    QTextStream(stdout) << "  " << path << '\n';
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    PinLocalTimeZone();
    RegisterDocumentUrlScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(u":/quillmere.svg"_s));
    const QStringList arguments = QApplication::arguments();
    // The arguments include the program's own name, so exactly one folder must follow it.
    if (arguments.size() != 2) {
        std::fprintf(stderr, "usage: quillmere_pictures <folder for the pictures>\n");
        return 2;
    }
    const QDir folder(arguments[1]);
    // Makes the folder and any missing parents, and succeeds when it already exists.
    if (!folder.mkpath(u"."_s)) {
        std::fprintf(stderr, "quillmere_pictures: cannot make %s\n", qPrintable(arguments[1]));
        return 1;
    }
    SetExplorerStringResources();
    LoadTranslations(kMainWindowTitle.toString());
    const AccountList accounts;
    AccountDatabase database;
    // Anything other than one account whose folder the database opens ends the program with code
    // 1.
    if (accounts.Accounts().size() != 1 || !database.OpenFolder(accounts.Accounts().first().folder)) {
        std::fprintf(stderr, "quillmere_pictures: the home needs exactly one account that opens\n");
        return 1;
    }

    MainDlg window(database);
    window.show();
    auto& tree = *window.findChild<FolderTreeView*>(ControlName(IdcFolderTree));
    auto& list = *window.findChild<DocumentListView*>(ControlName(IdcDocumentList));
    LocationCountList locations;
    database.GetAllLocationsWithCount(locations);
    QSet<QString> filled;
    for (const LocationCount& location : locations)
        filled.insert(location.location);
    // Expanded so that the selected folder can be seen in the first picture.
    tree.expandAll();
    tree.setCurrentIndex(FirstFolderWithDocuments(tree, filled));

    QTextStream(stdout) << "pictures of the explorer's pages:\n";
    // Each Save runs before it is joined to the earlier results, so one failed picture does not
    // stop the later ones.
    bool saved = Save(window, folder, u"1-folders.png"_s);
    window.ShowPage(DocumentsPage);
    list.setCurrentIndex(list.model()->index(0, 0));
    saved = Save(window, folder, u"2-documents.png"_s) && saved;
    auto& viewer = *window.findChild<DocumentViewer*>(ControlName(IdcHtmlViewer));
    bool loaded = false;
    // The reader sets the flag once its page has loaded; after 30 s without that, the picture is
    // taken anyway.
    QObject::connect(&viewer, &DocumentViewer::loadFinished, [&loaded] { loaded = true; });
    window.OpenSelectedDocument();
    QElapsedTimer waited;
    waited.start();
    while (!loaded && waited.elapsed() < 30000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    saved = Save(window, folder, u"3-reading.png"_s) && saved;
    window.ShowPage(SyncPage);
    saved = Save(window, folder, u"4-sync.png"_s) && saved;
    window.ShowPage(StatusPage);
    saved = Save(window, folder, u"5-status.png"_s) && saved;
    // Exit code 0 only when all five pictures were saved.
    return saved ? 0 : 1;
}
