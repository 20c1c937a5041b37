#pragma once

#include "explorer/reader/ServedEntry.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWebEngineView>

#include <chrono>

class DocumentPage;
class DocumentProtocolSession;
class QMenu;

// The reader: a web view whose page (DocumentPage) lives on the session's locked-down profile.
// Alt+Left and Backspace go back through the documents it showed, Alt+Right forward. What a person
// does in it tells the page which links they chose. No window a page asks for (a chooser, a
// picker, a dialog) is shown. A document that exceeds the page's bounds (PageBounds), whose data
// file is beyond the reader's bounds or cannot be read, or whose page is encrypted or compressed
// in a way the reader does not read, gives way to a page of the reader's own, saying why it could
// not be shown or opened.
class DocumentViewer final : public QWebEngineView
{
    Q_OBJECT

public:
    explicit DocumentViewer(DocumentProtocolSession& session, QWidget* parent = nullptr);
    ~DocumentViewer() override;

    // Goes to "nuopad://<GUID>/"; loadFinished tells when the page is shown. A GUID that is not plain
    // (IsPlainGuid) shows the empty page, and the log says why. The title names the document should
    // it not be shown.
    void ShowDocument(const QString& guid, const QString& title = {});
    // Goes where a link of DocumentLinkClicked leads, once its document can be shown.
    void ShowDocumentLink(const QUrl& link, const QString& title = {});

    // Tests take bounds that are quickly reached (PageBounds::SetBounds).
    void SetPageBounds(qint64 residentBytes, std::chrono::milliseconds loadTime);

Q_SIGNALS:
    // A person clicked a link to another document; the reader stays where it is until told to go.
    void DocumentLinkClicked(const QString& guid, const QUrl& link);

protected:
    // Only what works in the reader: back, forward, copy, select all and copying a link's address.
    // Nothing saves, opens a window or shows a page's source.
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Go(const QUrl& url);
    // Tells the session which document this viewer shows now, by its URL's host.
    void SetShownDocument(const QString& documentHost);
    // In place of the document, named by its URL's host, when it is still the one shown: the
    // reader's own page, saying why it is not; storedAs names the page's encryption or method.
    void SayDocumentNotShown(const QString& documentHost, ReadResult why, const QString& storedAs = {});
    // The widgets the engine makes in the view: the one it draws the page into, and windows.
    void WatchChild(QObject* child);

    DocumentProtocolSession& session_;
    DocumentPage* page_;
    // Titles by lower-cased GUID, as the engine spells a URL's host.
    QHash<QString, QString> titles_;
    // The reader's own menu, the one window of the view that shows.
    QPointer<QMenu> menu_;
    bool makingMenu_ = false;
    // As told to the session.
    QString shownDocument_;
    // The last load the viewer began has ended (the empty page's, at first, needs none).
    bool loadEnded_ = true;
};
