#include "DocumentViewer.h"

#include "explorer/viewer/DocumentPage.h"
#include "explorer/viewer/DocumentProtocolSession.h"

#include <QShortcut>

#include <utility>

using namespace Qt::StringLiterals;

DocumentViewer::DocumentViewer(DocumentProtocolSession& session, QWidget* parent)
    : QWebEngineView(parent)
    , session_(session)
{
    setPage(new DocumentPage(session.Profile(), this));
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
