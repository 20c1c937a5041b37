// Quillmere: the explorer. It runs once per home: a second start hands its command line to the
// running explorer and ends; otherwise it opens an account's knowledge base in its main window.
#include "common/ExplorerEnvironment.h"
#include "explorer/core/CommandLine.h"
#include "explorer/core/ExplorerInstance.h"
#include "explorer/viewer/DocumentProtocolSession.h"
#include "explorer/window/ExplorerStartup.h"
#include "platform/AppPaths.h"
#include "platform/LocalTimeZone.h"
#include "platform/NamedMutex.h"
#include "platform/ProcessEndBound.h"

#include <QApplication>
#include <QIcon>

using namespace Qt::StringLiterals;

namespace {

// The engine takes itself down in well under a second when no page holds it up.
constexpr std::chrono::seconds kEngineTeardownBound(3);

} // namespace

AppEnvironment* GetAppEnvironment()
{
    static ExplorerEnvironment environment;
    return &environment;
}

int main(int argc, char** argv)
{
    PinLocalTimeZone();
    StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const QString commandLine = JoinCommandLine(arguments);
    // Before anything else: a second start opens no window and no database. The first holds the
    // lock until it ends. A home that is not the user's alone is not touched, and where no lock can
    // be made no other explorer can be found or kept out: either way this start says so and ends.
    NamedMutex instance;
    FolderProblem refused;
    if (IsHomePrivate(refused)) {
        if (HandOverToRunningExplorer(commandLine, instance))
            return 0;
        if (!instance.IsHeld())
            refused = instance.Problem();
    }
    RegisterDocumentUrlScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication application(argc, argv);
    QApplication::setWindowIcon(QIcon(u":/quillmere.svg"_s));
    const int exitCode = refused.folder.isEmpty() ? RunExplorer(commandLine) : RefuseToStart(refused);
    // The window, the knowledge base and the lock are gone with everything saved. What is left is
    // the reader's engine taking itself down, which waits for its compositor to finish the frame it
    // is drawing, and a page can make that take minutes: the explorer's end waits a while only.
    instance.Release();
    EndProcessWithin(kEngineTeardownBound, exitCode);
    return exitCode;
}
