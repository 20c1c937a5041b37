#pragma once

#include <QThreadPool>
#include <QWebEngineUrlSchemeHandler>

class DocumentProtocol;

// Hands each "nuopad" request of the web view to the document protocol: the job gets the bytes
// and their type, or fails as not found. The data file is found on the main thread, where the
// provider answers; the entry is extracted and converted on a thread of the handler's own, so that
// a large entry never holds up the window.
class DocumentSchemeHandler final : public QWebEngineUrlSchemeHandler
{
public:
    explicit DocumentSchemeHandler(DocumentProtocol& protocol);
    // Waits for the reads under way.
    ~DocumentSchemeHandler() override;

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    DocumentProtocol& protocol_;
    QThreadPool readers_;
};
