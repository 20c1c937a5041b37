#pragma once

#include <QWebEngineUrlRequestInterceptor>

// Refuses, before it leaves the process, every request of the reader's pages that is not for a
// document or inline data, so a document cannot tell anyone that it was read, and every request of
// a page for another document's entries (IsDocumentRequestAllowed).
class DocumentRequestInterceptor final : public QWebEngineUrlRequestInterceptor
{
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};
