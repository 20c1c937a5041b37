#pragma once

#include <QWebEnginePage>

// The reader's page: none of its frames goes anywhere but to a document (IsDocumentNavigationAllowed).
class DocumentPage final : public QWebEnginePage
{
    Q_OBJECT

public:
    using QWebEnginePage::QWebEnginePage;

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};
