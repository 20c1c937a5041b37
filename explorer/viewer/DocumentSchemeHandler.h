#pragma once

#include "explorer/reader/ServedEntry.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QThreadPool>
#include <QTimer>
#include <QWebEngineUrlSchemeHandler>

#include <atomic>
#include <memory>

class DocumentProtocol;
struct DocumentReply;
class ServedDevice;

// Hands each "nuopad" request of the web view to the document protocol: the job gets the bytes
// and their type, or fails as not found. The data file is found on the main thread, where the
// provider answers; the entry is extracted and converted on a thread of the handler's own, so that
// a large entry never holds up the window. A request the web view gives up, or one of a document
// no viewer shows any more, is not read, or stops being read, and lets go of what it was served:
// a page that asked for more than can be read soon holds up no other.
class DocumentSchemeHandler final : public QWebEngineUrlSchemeHandler
{
    Q_OBJECT

public:
    explicit DocumentSchemeHandler(DocumentProtocol& protocol);
    // Waits for the reads under way.
    ~DocumentSchemeHandler() override;

    void requestStarted(QWebEngineUrlRequestJob* job) override;

    // Ends the requests of the document, named by its URL's host as the web view spells it. Once
    // the web view has let go of them all, the memory they took is given back to the system.
    void StopRequests(const QString& documentHost);

Q_SIGNALS:
    // A document's index page could not be served because its data file cannot be read as a
    // document (Unreadable), is beyond the reader's bounds (TooLarge), or holds the page in a form
    // the reader cannot undo (Encrypted, UnknownMethod; storedAs names the encryption or method).
    void IndexPageNotRead(const QString& documentHost, ReadResult why, const QString& storedAs);

private:
    // A request until its job is gone.
    struct Request
    {
        QString documentHost;
        std::shared_ptr<std::atomic<bool>> stop;
        // Once answered.
        QPointer<ServedDevice> device;
    };

    void Answer(QWebEngineUrlRequestJob& job, ReadResult read, const DocumentReply& reply);
    void RequestGone(const QObject* job);

    DocumentProtocol& protocol_;
    QThreadPool readers_;
    QHash<const QObject*, Request> requests_;
    // The requests each document has; the documents stopped that still have some.
    QHash<QString, int> documentRequests_;
    QSet<QString> stopped_;
    // Thousands of requests leave the allocator holding a hundred megabytes and more; given back
    // once a burst of them has gone.
    QTimer returnMemory_;
};
