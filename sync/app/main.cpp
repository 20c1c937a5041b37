// Tidewell: the sync program. It has no window; the explorer starts it with the account folder on
// its command line, and it reports to the explorer's windows and ends with its exit code.
#include "common/StringResources.h"
#include "platform/LocalTimeZone.h"
#include "platform/TerminationRequest.h"
#include "sync/DocumentUpload.h"
#include "sync/SyncEnvironment.h"
#include "sync/SyncStartup.h"

#include <QCoreApplication>

namespace {

constexpr StringResource kSyncStrings[] = {
    { kUploadDocumentStringId, u"Upload  %1 to server (%2/%3)" },
};

} // namespace

// Built on first use and torn down at exit, after the run: its reporter then tells the "Explorer"
// window that the program has ended.
SyncEnvironment& GetSyncEnvironment()
{
    static SyncEnvironment environment;
    return environment;
}

AppEnvironment* GetAppEnvironment()
{
    return &GetSyncEnvironment();
}

int main(int argc, char** argv)
{
    PinLocalTimeZone();
    const QCoreApplication application(argc, argv);
    SetStringResources(kSyncStrings);
    StringArray arguments = QCoreApplication::arguments();
    arguments.removeFirst();
    // Ended by the session or a terminal, the run stops at its next cancel point and says so:
    // every object is stored whole or not at all, and the token goes back.
    const TerminationRequest termination;
    return RunSyncProgram(arguments, GetSyncEnvironment().Events());
}
