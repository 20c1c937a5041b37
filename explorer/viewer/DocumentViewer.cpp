#include "DocumentViewer.h"

#include "explorer/viewer/DocumentProtocolSession.h"

#include <QWebEnginePage>

DocumentViewer::DocumentViewer(DocumentProtocolSession& session, QWidget* parent)
    : QWebEngineView(parent)
    , session_(session)
{
    setPage(new QWebEnginePage(session.Profile(), this));
}

void DocumentViewer::ShowDocument(const QString& guid)
{
    setUrl(session_.DocumentUrl(guid));
}
