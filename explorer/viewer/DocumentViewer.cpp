#include "DocumentViewer.h"

#include "explorer/viewer/DocumentPage.h"
#include "explorer/viewer/DocumentProtocolSession.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineHistory>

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

void DocumentViewer::contextMenuEvent(QContextMenuEvent* event)
{
    const QWebEngineContextMenuRequest* request = lastContextMenuRequest();
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const auto add = [this, menu](QWebEnginePage::WebAction webAction, bool enabled) {
        QAction* action = menu->addAction(
            pageAction(webAction)->text(), this, [this, webAction] { page()->triggerAction(webAction); });
        action->setData(int(webAction));
        action->setEnabled(enabled);
    };
    add(QWebEnginePage::Back, history()->canGoBack());
    add(QWebEnginePage::Forward, history()->canGoForward());
    menu->addSeparator();
    add(QWebEnginePage::Copy, request && !request->selectedText().isEmpty());
    add(QWebEnginePage::SelectAll, true);
    if (request && request->linkUrl().isValid())
        add(QWebEnginePage::CopyLinkToClipboard, true);
    menu->popup(event->globalPos());
}
