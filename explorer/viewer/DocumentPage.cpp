#include "DocumentPage.h"

#include "explorer/reader/DocumentProtocol.h"
#include "explorer/viewer/PageBounds.h"

namespace {

NavigationCause CauseOf(QWebEnginePage::NavigationType type, const DeliberateInput& input)
{
    switch (type) {
    // Only the program's own loads are typed; a page cannot make one.
    case QWebEnginePage::NavigationTypeTyped:
        return NavigationCause::Program;
    case QWebEnginePage::NavigationTypeBackForward:
    case QWebEnginePage::NavigationTypeReload:
        return NavigationCause::History;
    // Pages run no code, so a link is followed on an input: a person's choice or not.
    case QWebEnginePage::NavigationTypeLinkClicked:
        return input.ChoseLink() ? NavigationCause::LinkClick : NavigationCause::Page;
    // Documents come with no server behind them to redirect: this is a page's refresh.
    case QWebEnginePage::NavigationTypeRedirect:
        return NavigationCause::Refresh;
    default:
        return NavigationCause::Page;
    }
}

} // namespace

DocumentPage::DocumentPage(QWebEngineProfile* profile, QObject* parent)
    : QWebEnginePage(profile, parent)
    , bounds_(new PageBounds(*this))
{
    // A frame that loads may focus a link of its own.
    connect(this, &QWebEnginePage::loadStarted, this, [this] { input_.PageMayMoveFocus(); });
    connect(this, &QWebEnginePage::loadFinished, this, [this] { input_.PageMayMoveFocus(); });
}

bool DocumentPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    switch (DecideDocumentNavigation(url, this->url(), CauseOf(type, input_), isMainFrame)) {
    case NavigationDecision::Go:
        // Where it leads, autofocus or a fragment may take the focus.
        input_.PageMayMoveFocus();
        if (isMainFrame) {
            const QString document = url.scheme() == QLatin1StringView(kDocumentScheme) ? url.host() : QString();
            if (document != document_) {
                document_ = document;
                Q_EMIT DocumentChanged();
            }
        }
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

QStringList DocumentPage::chooseFiles(FileSelectionMode, const QStringList&, const QStringList&)
{
    return {};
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
