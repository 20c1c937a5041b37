// The set-up of test programs that show the reader's web view: what the explorer's main() gives the
// web engine before the application object exists, the nuopad scheme and shared OpenGL contexts.
#include "common/testing/TestApplicationSetUp.h"
#include "explorer/viewer/DocumentProtocolSession.h"

#include <QCoreApplication>

#include <unistd.h>

#ifdef __SANITIZE_ADDRESS__
// The web engine deletes some of its own objects through a pointer of another size, which
// AddressSanitizer reports; programs without the engine keep that check.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif

void PrepareTestApplication()
{
    RegisterDocumentUrlScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // The engine's sandbox will not start as root, which is how CI runs; the explorer itself
    // always keeps it.
    if (::geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
}
