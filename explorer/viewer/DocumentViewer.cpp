#include "DocumentViewer.h"

#include "common/MessageText.h"
#include "common/Translator.h"
#include "explorer/viewer/DocumentPage.h"
#include "explorer/viewer/DocumentProtocolSession.h"
#include "explorer/viewer/DocumentSchemeHandler.h"
#include "explorer/viewer/PageBounds.h"

#include <QChildEvent>
#include <QContextMenuEvent>
#include <QDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QWebEngineContextMenuRequest>
#include <QWebEngineHistory>

#include <utility>

using namespace Qt::StringLiterals;

namespace {

QString NotShownMessage(ReadResult why, const QString& storedAs)
{
    switch (why) {
    case ReadResult::Unreadable:
        return GetTranslatedText(u"This document could not be opened: its data file cannot be read."_s);
    case ReadResult::Encrypted:
        return FormatMessageText(GetTranslatedText(u"This document could not be shown: its page is encrypted (%1), "
                                                   u"and the reader has no password for it."_s),
            storedAs);
    case ReadResult::UnknownMethod:
        return FormatMessageText(GetTranslatedText(u"This document could not be shown: its page is compressed with "
                                                   u"%1, which the reader does not read."_s),
            storedAs);
    default:
        return GetTranslatedText(
            u"This document could not be shown: it takes more memory or time than the reader gives a document."_s);
    }
}

// The reader's own page in place of a document, titled as the document is, saying why.
QString NotShownPage(const QString& title, ReadResult why, const QString& storedAs)
{
    const QString message = NotShownMessage(why, storedAs);
    return u"<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>%1</title></head>"
           u"<body><h2>%1</h2><p>%2</p></body></html>"_s.arg(title.toHtmlEscaped(), message.toHtmlEscaped());
}

// The most of a text the page hands the window, as a tooltip, that the window takes: a few
// paragraphs. The toolkit lays out a tooltip whole as it shows it, which for millions of
// characters holds the window's thread for seconds.
constexpr qsizetype kMaxPageTextChars = 1024;

// The tooltip cut to the bound; true when it had to be.
bool BoundToolTip(QWidget& widget)
{
    const QString tip = widget.toolTip();
    if (tip.size() <= kMaxPageTextChars)
        return false;
    widget.setToolTip(tip.left(kMaxPageTextChars - 1) + u'\u2026');
    return true;
}

// A window the engine makes for a page goes nowhere on screen and is closed once it is made:
// a file chooser browses the disk, a colour dialog or a date or list picker answers a form, and a
// stored document has none to fill in. Called as it is being shown, before it reaches the screen.
void Refuse(QWidget& window)
{
    // Kept off the screen as it was made (WatchChild); set again here, since the toolkit's own
    // dialogs (the colour dialog) clear it as they show themselves.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    QMetaObject::invokeMethod(
        &window,
        [window = QPointer(&window)] {
            auto* dialog = qobject_cast<QDialog*>(window.data());
            if (!dialog) {
                if (window)
                    window->close();
                return;
            }
            // Hidden as it was shown, off the screen, which takes a modal dialog out of the
            // application's modal windows again; the dialog's own hiding would clear the attribute
            // first and leave it there, blocking the program. Hidden, its rejection only tells the
            // page.
            dialog->QDialog::setVisible(false);
            dialog->reject();
        },
        Qt::QueuedConnection);
}

} // namespace

DocumentViewer::DocumentViewer(DocumentProtocolSession& session, QWidget* parent)
    : QWebEngineView(parent)
    , session_(session)
    , page_(new DocumentPage(session.Profile(), this))
{
    installEventFilter(this);
    setPage(page_);
    connect(page_, &DocumentPage::DocumentLinkClicked, this, &DocumentViewer::DocumentLinkClicked);
    connect(page_, &DocumentPage::DocumentChanged, this, [this] { SetShownDocument(page_->Document()); });
    connect(page_, &QWebEnginePage::loadFinished, this, [this] { loadEnded_ = true; });
    // The page is shown again once the engine's call has returned.
    connect(&page_->Bounds(), &PageBounds::Exceeded, this, [this] {
        QMetaObject::invokeMethod(
            this, [this, document = page_->Document()] { SayDocumentNotShown(document, ReadResult::TooLarge); },
            Qt::QueuedConnection);
    });
    // After the engine has taken the failed request.
    connect(&session.SchemeHandler(), &DocumentSchemeHandler::IndexPageNotRead, this,
        &DocumentViewer::SayDocumentNotShown, Qt::QueuedConnection);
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

DocumentViewer::~DocumentViewer()
{
    SetShownDocument({});
}

void DocumentViewer::ShowDocument(const QString& guid, const QString& title)
{
    const QUrl url = session_.DocumentUrl(guid);
    if (!url.isEmpty())
        titles_.insert(url.host(), title);
    // A GUID that no URL may carry shows nothing, not the document shown before.
    Go(url.isEmpty() ? QUrl(u"about:blank"_s) : url);
}

void DocumentViewer::ShowDocumentLink(const QUrl& link, const QString& title)
{
    titles_.insert(link.host(), title);
    Go(link);
}

void DocumentViewer::Go(const QUrl& url)
{
    // The requests of the document left end now, and a page still loading stops asking for more:
    // the engine would give them up only once the next document is there, and thousands could
    // keep it waiting.
    if (!loadEnded_)
        page_->triggerAction(QWebEnginePage::Stop);
    loadEnded_ = false;
    SetShownDocument(url.scheme() == QLatin1StringView(kDocumentScheme) ? url.host() : QString());
    setUrl(url);
}

void DocumentViewer::SetShownDocument(const QString& documentHost)
{
    if (documentHost == shownDocument_)
        return;
    if (!documentHost.isEmpty())
        session_.ShowingDocument(documentHost);
    if (!shownDocument_.isEmpty())
        session_.LeavingDocument(shownDocument_);
    shownDocument_ = documentHost;
}

void DocumentViewer::SetPageBounds(qint64 residentBytes, std::chrono::milliseconds loadTime)
{
    page_->Bounds().SetBounds(residentBytes, loadTime);
}

void DocumentViewer::SayDocumentNotShown(const QString& documentHost, ReadResult why, const QString& storedAs)
{
    // Not when the viewer has gone on to another meanwhile; the reader's own page, or the empty
    // one, has nothing more to give way to.
    if (!documentHost.isEmpty() && documentHost == shownDocument_)
        page_->setHtml(NotShownPage(titles_.value(documentHost), why, storedAs));
}

void DocumentViewer::contextMenuEvent(QContextMenuEvent* event)
{
    const QWebEngineContextMenuRequest* request = lastContextMenuRequest();
    QMenu* menu = nullptr;
    {
        const QScopedValueRollback making(makingMenu_, true);
        menu = new QMenu(this);
    }
    menu_ = menu;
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

void DocumentViewer::WatchChild(QObject* child)
{
    auto* widget = qobject_cast<QWidget*>(child);
    if (!widget)
        return;
    widget->installEventFilter(this);
    // A dialog is a window from its start: kept off the screen now, it shows no dialog of the
    // desktop's either.
    if (widget->isWindow() && !makingMenu_)
        widget->setAttribute(Qt::WA_DontShowOnScreen);
}

bool DocumentViewer::eventFilter(QObject* watched, QEvent* event)
{
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget)
        return false;
    // The page's title attribute under the mouse becomes the tooltip of the view.
    if (event->type() == QEvent::ToolTipChange && BoundToolTip(*widget))
        return true;
    if (watched == this) {
        if (event->type() == QEvent::ChildAdded)
            WatchChild(static_cast<QChildEvent*>(event)->child());
        return false;
    }
    if (widget->isWindow()) {
        if (event->type() == QEvent::Show && widget != menu_)
            Refuse(*widget);
        return false;
    }
    // The widget the page is drawn into: what the person does there.
    switch (event->type()) {
    case QEvent::KeyPress: {
        const auto* key = static_cast<QKeyEvent*>(event);
        page_->Input().KeyPressed(key->key(), key->modifiers());
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
        page_->Input().Pointer();
        break;
    default:
        break;
    }
    return false;
}
