#include "DocumentViewer.h"

#include "explorer/viewer/DocumentPage.h"
#include "explorer/viewer/DocumentProtocolSession.h"

#include <QContextMenuEvent>
#include <QMenu>
#include <QShortcut>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineHistory>

#include <utility>

using namespace Qt::StringLiterals;

DocumentViewer::DocumentViewer(DocumentProtocolSession& session, QWidget* parent)
    : QWebEngineView(parent)
    , session_(session)
{
    auto* page = new DocumentPage(session.Profile(), this);
    setPage(page);
    connect(page, &DocumentPage::DocumentLinkClicked, this, &DocumentViewer::DocumentLinkClicked);
    // A desktop reader's keys through the documents shown, while the reader shows, wherever the
    // keys are in its window: going to another document, the engine hides the widget it drew into
    // and makes another, and the keys go on to the next control. Those a text field of the
    // document takes, Backspace among them, stay its own.
    const std::pair<QKeySequence, void (QWebEngineView::*)()> historyKeys[]
        = { { QKeySequence(Qt::ALT | Qt::Key_Left), &QWebEngineView::back },
              { QKeySequence(Qt::Key_Backspace), &QWebEngineView::back },
              { QKeySequence(Qt::ALT | Qt::Key_Right), &QWebEngineView::forward } };
    for (const auto& [keys, go] : historyKeys)
        connect(new QShortcut(keys, this), &QShortcut::activated, this, go);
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
