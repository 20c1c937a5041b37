#include "DocumentSchemeHandler.h"

#include "explorer/reader/DocumentProtocol.h"

#include <QBuffer>
#include <QWebEngineUrlRequestJob>

DocumentSchemeHandler::DocumentSchemeHandler(DocumentProtocol& protocol)
    : protocol_(protocol)
{ }

void DocumentSchemeHandler::requestStarted(QWebEngineUrlRequestJob* job)
{
    DocumentReply reply;
    // Encoded as the view sends it, so an entry name with blanks arrives as "my%20pic.jpg".
    if (!protocol_.Start(job->requestUrl().toString(QUrl::FullyEncoded), reply)) {
        job->fail(QWebEngineUrlRequestJob::UrlNotFound);
        return;
    }
    QByteArray contentType = reply.mimeType.toUtf8();
    if (!reply.encoding.isEmpty())
        contentType += ";charset=" + reply.encoding.toUtf8();
    // The engine reads the device on its own thread until the job is gone, so the job owns it.
    auto* device = new QBuffer(job);
    device->setData(reply.data);
    device->open(QIODevice::ReadOnly);
    job->reply(contentType, device);
}
