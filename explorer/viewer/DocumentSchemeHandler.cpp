#include "DocumentSchemeHandler.h"

#include "explorer/reader/DocumentProtocol.h"

#include <QBuffer>
#include <QPointer>
#include <QWebEngineUrlRequestJob>

namespace {

// The reads share one data-file cache and its lock: more threads would only wait for it.
constexpr int kReaderThreads = 2;

// The served bytes as the engine reads them, held against the cache's budget until the job is gone.
class ServedBuffer final : public QBuffer
{
public:
    ServedBuffer(ServedEntryPtr held, QObject* parent)
        : QBuffer(parent)
        , held_(std::move(held))
    {
        setData(held_->Bytes());
    }

private:
    const ServedEntryPtr held_;
};

void Answer(QWebEngineUrlRequestJob& job, bool read, const DocumentReply& reply)
{
    if (!read) {
        job.fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QByteArray contentType = reply.mimeType.toUtf8();
    if (!reply.encoding.isEmpty())
        contentType += ";charset=" + reply.encoding.toUtf8();
    // The engine reads the device on its own thread until the job is gone, so the job owns it.
    auto* device = new ServedBuffer(reply.held, &job);
    device->open(QIODevice::ReadOnly);
    job.reply(contentType, device);
}

} // namespace

DocumentSchemeHandler::DocumentSchemeHandler(DocumentProtocol& protocol)
    : protocol_(protocol)
{
    readers_.setMaxThreadCount(kReaderThreads);
}

DocumentSchemeHandler::~DocumentSchemeHandler()
{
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
    // The job is only ever touched here on the main thread: the web view may drop it meanwhile.
    readers_.start([this, request = std::move(request), job = QPointer(job)]() mutable {
        DocumentReply reply;
        const bool read = DocumentProtocol::Read(request, reply);
        QMetaObject::invokeMethod(
            this,
            [read, reply = std::move(reply), job = std::move(job)] {
                if (job)
                    Answer(*job, read, reply);
            },
            Qt::QueuedConnection);
    });
}
