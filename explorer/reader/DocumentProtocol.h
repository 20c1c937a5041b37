#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

#include <functional>

// The URL scheme under which the reader serves documents straight out of their data files:
// "nuopad://<GUID>/" is a document's index page, and the page's relative references resolve
// below it to the entries of the same data file ("nuopad://<GUID>/index_files/pic.jpg").
inline constexpr char kDocumentScheme[] = "nuopad";

// The data-file path of a document, empty when there is none. Asked on the main thread.
using DocumentFileNameProvider = std::function<QString(const QString& guid)>;

// What a document request is answered with.
struct DocumentReply
{
    QByteArray data;
    // Empty when the system knows no type for the entry's extension.
    QString mimeType;
    // "utf-8" when a UTF-16 text was converted, else empty.
    QString encoding;
};

// Answers the reader's requests: finds the data file through the provider, reads the page or entry
// through the data-file cache and turns UTF-16 texts into UTF-8. Used on the main thread, where the
// web view asks its scheme handlers.
class DocumentProtocol final
{
public:
    explicit DocumentProtocol(DocumentFileNameProvider provider);

    // The URL that shows the document. The web view lower-cases a URL's host, so the GUID's
    // spelling is kept here and handed to the provider when the request comes back.
    QString MakeDocumentUrl(const QString& guid);

    // False for a URL that is not a document URL and for a document without a data file (both
    // logged, as the cache logs a data file it cannot load), and for a missing entry.
    bool Start(const QString& url, DocumentReply& reply);

private:
    // Empty, and logged, when the provider knows no data file.
    QString GetDocumentFileName(const QString& guid) const;

    DocumentFileNameProvider provider_;
    // Lower-cased GUID -> the GUID as MakeDocumentUrl was given it.
    QHash<QString, QString> guidSpellings_;
};

// The reader loads nothing but documents and the data: URLs pages may carry: every other scheme
// (remote servers, local files) is refused, so a document can neither reach out nor read this machine.
bool IsDocumentRequestAllowed(const QUrl& url);
