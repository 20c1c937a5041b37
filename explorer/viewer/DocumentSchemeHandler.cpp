#include "DocumentSchemeHandler.h"

#include "explorer/reader/DocumentProtocol.h"
#include "explorer/viewer/ServedDevice.h"
#include "platform/FreedMemory.h"

#include <QWebEngineUrlRequestJob>

namespace {

// The reads share one data-file cache, and mostly one file: more threads would only wait.
constexpr int kReaderThreads = 2;
// A document's index page goes before the entries pages asked for, so that the next document is
// not kept waiting behind them: the engine gives up the requests of the page shown only once the
// next has come.
constexpr int kIndexPagePriority = 1;
constexpr std::chrono::milliseconds kReturnMemoryDelay(500);

} // namespace

DocumentSchemeHandler::DocumentSchemeHandler(DocumentProtocol& protocol)
    : protocol_(protocol)
{
    readers_.setMaxThreadCount(kReaderThreads);
    returnMemory_.setSingleShot(true);
    returnMemory_.setInterval(kReturnMemoryDelay);
    returnMemory_.callOnTimeout(this, [this] { readers_.start(ReturnFreedMemory); });
}

DocumentSchemeHandler::~DocumentSchemeHandler()
{
    readers_.clear();
    for (const Request& request : std::as_const(requests_))
        *request.stop = true;
    readers_.waitForDone();
}

void DocumentSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    DocumentRequest request;
    // Encoded as the view sends it, so an entry name with blanks arrives as "my%20pic.jpg". The
    // fragment names a place in the page, not a part of the entry's name.
    if (!protocol_.Resolve(job->requestUrl().toString(QUrl::FullyEncoded | QUrl::RemoveFragment), request)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    const QString documentHost = job->requestUrl().host();
    const auto stop = std::make_shared<std::atomic<bool>>(false);
    requests_.insert(job, { documentHost, stop, nullptr });
    ++documentRequests_[documentHost];
    // The web view drops the job once nobody wants its answer.
    connect(job, &QObject::destroyed, this, &DocumentSchemeHandler::RequestGone);
    const int priority = request.entryPath.isEmpty() ? kIndexPagePriority : 0;
    // The job is only ever touched here on the main thread.
    readers_.start(
        [this, request = std::move(request), stop, documentHost, job = QPointer(job)]() mutable {
            DocumentReply reply;
            const ReadResult read = DocumentProtocol::Read(request, reply, stop.get());
            if (read == ReadResult::Stopped)
                return;
            const bool indexPage = request.entryPath.isEmpty();
            QMetaObject::invokeMethod(
                this,
                [this, read, indexPage, documentHost, reply = std::move(reply), job = std::move(job)] {
                    if (!job)
                        return;
                    if (indexPage && read != ReadResult::Served && read != ReadResult::NotFound)
                        Q_EMIT IndexPageNotRead(documentHost, read, reply.storedAs);
                    Answer(*job, read, reply);
                },
                Qt::QueuedConnection);
        },
        priority);
}

void DocumentSchemeHandler::StopRequests(const QString& documentHost)
{
    if (!documentRequests_.contains(documentHost)) {
        returnMemory_.start();
        return;
    }
    stopped_.insert(documentHost);
    for (Request& request : requests_) {
        if (request.documentHost != documentHost)
            continue;
        *request.stop = true;
        if (request.device)
            request.device->Release();
    }
}

void DocumentSchemeHandler::RequestGone(const QObject* job)
{
    const auto request = requests_.find(job);
    if (request == requests_.end())
        return;
    *request->stop = true;
    const QString documentHost = request->documentHost;
    requests_.erase(request);
    const auto left = documentRequests_.find(documentHost);
    if (left == documentRequests_.end() || --*left > 0)
        return;
    documentRequests_.erase(left);
    if (stopped_.remove(documentHost))
        returnMemory_.start();
}

void DocumentSchemeHandler::Answer(QWebEngineUrlRequestJob& job, ReadResult read, const DocumentReply& reply)
{
    const auto request = requests_.find(&job);
    if (read != ReadResult::Served || request == requests_.end() || *request->stop) {
        job.fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QByteArray contentType = reply.mimeType.toUtf8();
    if (!reply.encoding.isEmpty())
        contentType += ";charset=" + reply.encoding.toUtf8();
    // The engine reads the device on its own thread until the job is gone, so the job owns it.
    auto* device = new ServedDevice(reply.held, &job);
    request->device = device;
    job.reply(contentType, device);
}
