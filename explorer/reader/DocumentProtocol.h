#pragma once

#include "explorer/reader/ServedEntry.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QUrl>

#include <atomic>
#include <functional>

// The URL scheme under which the reader serves documents straight out of their data files:
// "nuopad://<GUID>/" is a document's index page, and the page's relative references resolve
// below it to the entries of the same data file ("nuopad://<GUID>/index_files/pic.jpg").
inline constexpr char kDocumentScheme[] = "nuopad";

// The data-file path of a document, empty when there is none. Asked on the main thread.
using DocumentFileNameProvider = std::function<QString(const QString& guid)>;

// A document request with its data file found: what is left to do needs no provider, and may run
// on any thread.
struct DocumentRequest
{
    QString path;
    // Empty for the index page.
    QString entryPath;
};

// What a document request is answered with.
struct DocumentReply
{
    // Shares the bytes of `held`.
    QByteArray data;
    // Empty when the system knows no type for the entry's extension.
    QString mimeType;
    // "utf-8" when a UTF-16 text was converted, else empty.
    QString encoding;
    // For an entry the reader cannot undo (ReadResult::Encrypted, UnknownMethod): its encryption's
    // or its method's name.
    QString storedAs;
    // Holds the served bytes, shared with every other request for the same entry, against the
    // data-file cache's budget: the reply's user keeps it for as long as it uses the bytes.
    ServedEntryPtr held;
};

// Answers the reader's requests: finds the data file through the provider, reads the page or entry
// through the data-file cache and turns UTF-16 texts into UTF-8.
class DocumentProtocol final
{
public:
    explicit DocumentProtocol(DocumentFileNameProvider provider);

    // The URL that shows the document; empty, and logged, for a GUID that is not plain, which the
    // URL would read as another document or as no URL at all. The web view lower-cases a URL's
    // host, so the GUID's spelling is kept here and handed to the provider when the request comes
    // back.
    QString MakeDocumentUrl(const QString& guid);

    // On the main thread: the data file and entry a URL asks for. False, and logged, for a URL that
    // is not a document URL or names no plain GUID, and for a document without a data file.
    bool Resolve(const QString& url, DocumentRequest& request);
    // On any thread: the bytes, type and encoding. A missing entry is not found; a data file or
    // entry that cannot be served is logged. Once the stop flag is set, the read ends as soon as
    // it can.
    static ReadResult Read(
        const DocumentRequest& request, DocumentReply& reply, const std::atomic<bool>* stop = nullptr);
    // Both at once.
    bool Start(const QString& url, DocumentReply& reply);

private:
    // Empty, and logged, when the provider knows no data file.
    QString GetDocumentFileName(const QString& guid) const;

    DocumentFileNameProvider provider_;
    // Lower-cased GUID -> the GUID as MakeDocumentUrl was given it.
    QHash<QString, QString> guidSpellings_;
};

// The reader loads nothing but documents and the data: URLs pages may carry: every other scheme
// (remote servers, local files) is refused, so a document can neither reach out nor read this
// machine. A document's own resources (pictures, style sheets, frames) come from its own data file
// only, so a page cannot read other documents or keep the cache loading them; going to another
// document (a navigation of the view) stays allowed. The initiator is the origin of the page that
// asks; empty for the program's own navigations.
bool IsDocumentRequestAllowed(const QUrl& url, const QUrl& initiator, bool navigation);

// How a navigation of a frame of the reader came about.
enum class NavigationCause
{
    // The program's own: a document, the empty page or the reader's own page shown in the top frame.
    Program,
    // Back, forward or reload through the history the reader made.
    History,
    // A link the person chose (DeliberateInput).
    LinkClick,
    // A refresh the page asks for, to itself or elsewhere.
    Refresh,
    // Anything else a page does by itself: a form, a frame's own load, a link followed on focus or
    // a key the person did not choose.
    Page,
};

enum class NavigationDecision
{
    Go,
    Refuse,
    // Refused here; the program opens the document the link names as it opens one from the list,
    // fetching its data file first when it is missing.
    OpenDocument,
};

// Where a frame of the reader may go: to documents only. A link, form, refresh or frame that leads
// anywhere else would hand the URL to the network, to a desktop program or to an error page, and a
// frame with inline content (data:, about:srcdoc, blob:) would be a page the protocol never sees.
// The empty page and inline pages are allowed when the program itself shows them, and back through
// the history. Within the
// document shown, the page goes where it likes but for refreshes: a stored document has no use for
// them, and one that refreshes itself endlessly would keep the reader at work. To another document
// only through the history, or when a person chose a link to it, which the program follows
// (OpenDocument): a page cannot replace itself with another document, nor frame one.
NavigationDecision DecideDocumentNavigation(
    const QUrl& url, const QUrl& shown, NavigationCause cause, bool isMainFrame);
