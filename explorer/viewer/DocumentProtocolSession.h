#pragma once

#include "explorer/reader/DocumentProtocol.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

#include <memory>

class DocumentRequestInterceptor;
class DocumentSchemeHandler;
class QWebEngineProfile;

// Makes "nuopad" known to the web engine, lets documents share a renderer process and keeps the
// engine from looking up any name (the engine reads its flags from the environment, which the
// user's own flags keep). Once in main(), before the QApplication exists.
void RegisterDocumentUrlScheme();
// The engine's flags with the reader's after the user's.
QByteArray WithReaderEngineFlags(QByteArray flags);

// The reader's web profile: documents are served through "nuopad" and nothing else is loaded. The
// profile is off the record, so no cache or cookie of a document stays on disk. Several viewers may
// show documents through one session at once; they must be gone before the session is.
class DocumentProtocolSession final
{
public:
    explicit DocumentProtocolSession(DocumentFileNameProvider provider);
    ~DocumentProtocolSession();
    DocumentProtocolSession(const DocumentProtocolSession&) = delete;
    DocumentProtocolSession& operator=(const DocumentProtocolSession&) = delete;

    QWebEngineProfile* Profile() const { return profile_.get(); }
    // Says which documents' index pages could not be read.
    const DocumentSchemeHandler& SchemeHandler() const { return *handler_; }
    // Viewers say which document they show, by its URL's host as the web view spells it: the
    // requests of a document that none shows any more end at once.
    void ShowingDocument(const QString& documentHost);
    void LeavingDocument(const QString& documentHost);
    // Where a viewer goes to show the document.
    QUrl DocumentUrl(const QString& guid);

private:
    DocumentProtocol protocol_;
    std::unique_ptr<DocumentSchemeHandler> handler_;
    std::unique_ptr<DocumentRequestInterceptor> interceptor_;
    std::unique_ptr<QWebEngineProfile> profile_;
    // How many viewers show each document.
    QHash<QString, int> shown_;
};

// Null when the scheme was not registered or no provider is given.
std::unique_ptr<DocumentProtocolSession> RegisterDocumentProtocol(DocumentFileNameProvider provider);
// Removes the scheme handler and ends the session; nothing happens without one.
void UnregisterDocumentProtocol(std::unique_ptr<DocumentProtocolSession>& session);
