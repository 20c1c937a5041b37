#pragma once

#include <QString>
#include <QWebEngineView>

class DocumentProtocolSession;

// The reader: a web view whose page lives on the session's locked-down profile.
class DocumentViewer final : public QWebEngineView
{
    Q_OBJECT

public:
    explicit DocumentViewer(DocumentProtocolSession& session, QWidget* parent = nullptr);

    // Goes to "nuopad://<GUID>/"; loadFinished tells when the page is shown.
    void ShowDocument(const QString& guid);

private:
    DocumentProtocolSession& session_;
};
