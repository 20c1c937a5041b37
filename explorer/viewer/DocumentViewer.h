#pragma once

#include <QString>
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

private:
    DocumentProtocolSession& session_;
};
