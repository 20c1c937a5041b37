#pragma once

#include <QWebEnginePage>

// The reader's page: none of its frames goes anywhere but to a document, nor to another document
// but by a person's click on a link, which it leaves to the program (DecideDocumentNavigation).
class DocumentPage final : public QWebEnginePage
{
    Q_OBJECT

public:
    using QWebEnginePage::QWebEnginePage;

    // Only what works in the reader: going back and forward, stopping, reloading, copying and
    // selecting. Saving (which makes the user's folder of downloads, wherever the profile's downloads
    // go), other windows and the page's source are refused, from a menu or anywhere else.
    void triggerAction(WebAction action, bool checked = false) override;

Q_SIGNALS:
    // A person clicked a link to the other document: the page stays, and the program opens it.
    void DocumentLinkClicked(const QString& guid, const QUrl& link);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
};
