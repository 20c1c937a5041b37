// Shows data files in the reader, one after the other, as the explorer does, and ends: a test runs it
// as a program of its own to watch what showing a document makes the process do (lookup_test.cpp).
// Each document stays shown a while after its load, for anything its page starts meanwhile.
//
//     show_documents <data file>...     (a document's GUID is its file's base name)
//     show_documents --probe            (names the library that serves each watched call)
#include "explorer/viewer/DocumentProtocolSession.h"
#include "explorer/viewer/DocumentViewer.h"

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>
#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kLoadTimeoutMs = 30000;
constexpr int kSettleMs = 1500;

void Wait(int milliseconds)
{
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

bool ShowAndWait(DocumentViewer& viewer, const QString& guid)
{
    QEventLoop loop;
    bool loaded = false;
    const auto connection = QObject::connect(&viewer, &QWebEngineView::loadFinished, &loop, [&](bool ok) {
        loaded = ok;
        loop.quit();
    });
    QTimer::singleShot(kLoadTimeoutMs, &loop, &QEventLoop::quit);
    viewer.ShowDocument(guid);
    loop.exec();
    QObject::disconnect(connection);
    Wait(kSettleMs);
    return loaded;
}

// The libraries that define each watched call, in the order a call looks for them (a sanitizer's
// runtime first passes it on to the next), found without making the call: nothing may reach the
// network when the shim is missing.
void PrintProviders()
{
    QList<QByteArray> libraries;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* list) {
            static_cast<QList<QByteArray>*>(list)->append(info->dlpi_name);
            return 0;
        },
        &libraries);
    for (const char* name : { "getaddrinfo", "connect", "sendto", "sendmsg" }) {
        std::printf("%s", name);
        for (const QByteArray& library : std::as_const(libraries)) {
            void* handle = library.isEmpty() ? nullptr : dlopen(library.constData(), RTLD_LAZY | RTLD_NOLOAD);
            Dl_info info {};
            const void* function = handle ? dlsym(handle, name) : nullptr;
            if (function && dladdr(function, &info) && library == info.dli_fname)
                std::printf(" %s", library.constData());
            if (handle)
                dlclose(handle);
        }
        std::printf("\n");
    }
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// As in the test programs: the web engine deletes some of its own objects through a pointer of
// another size, which AddressSanitizer would report.
extern "C" const char* __asan_default_options()
{
    return "new_delete_type_mismatch=0";
}
#endif

int main(int argc, char** argv)
{
    if (argc == 2 && qstrcmp(argv[1], "--probe") == 0) {
        PrintProviders();
        return 0;
    }
    QTemporaryDir home;
    if (!home.isValid())
        return 2;
    qputenv("NUOVAULT_HOME", QFile::encodeName(home.path()));
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    RegisterDocumentUrlScheme();
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    // As in the test programs: the engine's sandbox will not start as root.
    if (geteuid() == 0)
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    QApplication app(argc, argv);

    QHash<QString, QString> documents;
    for (const QString& path : app.arguments().mid(1))
        documents.insert(QFileInfo(path).completeBaseName(), path);
    std::unique_ptr<DocumentProtocolSession> session
        = RegisterDocumentProtocol([&documents](const QString& guid) { return documents.value(guid); });
    if (!session)
        return 2;
    int failed = 0;
    {
        DocumentViewer viewer(*session);
        viewer.resize(800, 600);
        viewer.show();
        for (const QString& path : app.arguments().mid(1)) {
            const bool shown = ShowAndWait(viewer, QFileInfo(path).completeBaseName());
            std::printf("%s %s\n", shown ? "shown" : "failed", qPrintable(path));
            failed += shown ? 0 : 1;
        }
    }
    UnregisterDocumentProtocol(session);
    return failed == 0 ? 0 : 1;
}
