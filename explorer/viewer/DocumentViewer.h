#pragma once

#include <QString>
#include <QUrl>
#include <QWebEngineView>

class DocumentProtocolSession;

// The reader: a web view whose page (DocumentPage) lives on the session's locked-down profile.
// Alt+Left and Backspace go back through the documents it showed, Alt+Right forward.
class DocumentViewer final : public QWebEngineView
{
    Q_OBJECT

public:
    explicit DocumentViewer(DocumentProtocolSession& session, QWidget* parent = nullptr);

    // Goes to "nuopad://<GUID>/"; loadFinished tells when the page is shown. A GUID that is not plain
    // (IsPlainGuid) shows the empty page, and the log says why.
    void ShowDocument(const QString& guid);
    // Goes where a link of DocumentLinkClicked leads, once its document can be shown.
    void ShowDocumentLink(const QUrl& link);

Q_SIGNALS:
    // A person clicked a link to another document; the reader stays where it is until told to go.
    void DocumentLinkClicked(const QString& guid, const QUrl& link);

protected:
    // Only what works in the reader: back, forward, copy, select all and copying a link's address.
    // Nothing saves, opens a window or shows a page's source.
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    DocumentProtocolSession& session_;
};
