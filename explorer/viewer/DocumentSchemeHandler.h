#pragma once

#include <QWebEngineUrlSchemeHandler>

class DocumentProtocol;

// Hands each "nuopad" request of the web view to the document protocol: the job gets the bytes
// and their type, or fails as not found.
class DocumentSchemeHandler final : public QWebEngineUrlSchemeHandler
{
public:
    explicit DocumentSchemeHandler(DocumentProtocol& protocol);

    void requestStarted(QWebEngineUrlRequestJob* job) override;

private:
    DocumentProtocol& protocol_;
};
