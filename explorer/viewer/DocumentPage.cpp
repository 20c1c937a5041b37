#include "DocumentPage.h"

#include "explorer/reader/DocumentProtocol.h"

namespace {

NavigationCause CauseOf(QWebEnginePage::NavigationType type)
{
    switch (type) {
    // Only the program's own loads are typed; a page cannot make one.
    case QWebEnginePage::NavigationTypeTyped:
        return NavigationCause::Program;
    case QWebEnginePage::NavigationTypeBackForward:
    case QWebEnginePage::NavigationTypeReload:
        return NavigationCause::History;
    // Pages run no code, so only a person follows a link.
    case QWebEnginePage::NavigationTypeLinkClicked:
        return NavigationCause::LinkClick;
    default:
        return NavigationCause::Page;
    }
}

} // namespace

bool DocumentPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    switch (DecideDocumentNavigation(url, this->url(), CauseOf(type), isMainFrame)) {
    case NavigationDecision::Go:
        return true;
    case NavigationDecision::OpenDocument:
        // After the engine's call has returned: opening may wait for a download.
        QMetaObject::invokeMethod(
            this, [this, url] { Q_EMIT DocumentLinkClicked(url.host(), url); }, Qt::QueuedConnection);
        return false;
    case NavigationDecision::Refuse:
        break;
    }
    return false;
}

void DocumentPage::triggerAction(WebAction action, bool checked)
{
    switch (action) {
    case Back:
    case Forward:
    case Stop:
    case Reload:
    case Copy:
    case SelectAll:
    case Unselect:
    case CopyLinkToClipboard:
        QWebEnginePage::triggerAction(action, checked);
        break;
    default:
        break;
    }
}
