#include "DocumentViewer.h"

#include "explorer/viewer/DocumentPage.h"
#include "explorer/viewer/DocumentProtocolSession.h"

using namespace Qt::StringLiterals;

DocumentViewer::DocumentViewer(DocumentProtocolSession& session, QWidget* parent)
    : QWebEngineView(parent)
    , session_(session)
{
    auto* page = new DocumentPage(session.Profile(), this);
    setPage(page);
    connect(page, &DocumentPage::DocumentLinkClicked, this, &DocumentViewer::DocumentLinkClicked);
}

void DocumentViewer::ShowDocument(const QString& guid)
{
    const QUrl url = session_.DocumentUrl(guid);
    // A GUID that no URL may carry shows nothing, not the document shown before.
    setUrl(url.isEmpty() ? QUrl(u"about:blank"_s) : url);
}

void DocumentViewer::ShowDocumentLink(const QUrl& link)
{
    setUrl(link);
}
