#include "DocumentProtocol.h"

#include "common/AppEnvironment.h"
#include "common/Guid.h"
#include "common/MessageText.h"
#include "common/PathUtils.h"
#include "common/Registry.h"
#include "explorer/reader/DataFileCache.h"
#include "explorer/reader/DocumentText.h"

using namespace Qt::StringLiterals;

namespace {

// The GUID and the entry path of a document URL; an empty entry path asks for the index page.
struct DocumentUrl
{
    QString guid;
    QString entryPath;
};

bool ParseDocumentUrl(const QString& url, DocumentUrl& parsed)
{
    const QString prefix = QString::fromLatin1(kDocumentScheme) + u"://"_s;
    if (!url.startsWith(prefix, Qt::CaseInsensitive))
        return false;
    QStringView rest = QStringView(url).sliced(prefix.size());
    while (rest.startsWith(u'/'))
        rest = rest.sliced(1);
    while (rest.endsWith(u'/'))
        rest.chop(1);
    const qsizetype slash = rest.indexOf(u'/');
    parsed.guid = rest.left(slash).toString();
    parsed.entryPath = slash < 0 ? QString() : rest.sliced(slash + 1).toString();
    return true;
}

void LogGuidNotPlain(const QString& guid)
{
    GetAppEnvironment()->WriteLog(FormatMessageText(u"Document GUID is not plain, not shown: %1"_s, guid));
}

bool IsDocumentScheme(const QUrl& url)
{
    return url.scheme().compare(QLatin1StringView(kDocumentScheme), Qt::CaseInsensitive) == 0;
}

} // namespace

DocumentProtocol::DocumentProtocol(DocumentFileNameProvider provider)
    : provider_(std::move(provider))
{ }

QString DocumentProtocol::MakeDocumentUrl(const QString& guid)
{
    if (!IsPlainGuid(guid)) {
        LogGuidNotPlain(guid);
        return {};
    }
    guidSpellings_.insert(guid.toLower(), guid);
    return QString::fromLatin1(kDocumentScheme) + u"://"_s + guid + u'/';
}

bool DocumentProtocol::Resolve(const QString& url, DocumentRequest& request)
{
    request = {};
    DocumentUrl parsed;
    if (!ParseDocumentUrl(url, parsed)) {
        GetAppEnvironment()->WriteLog(FormatMessageText(u"Invalid url: %1"_s, url));
        return false;
    }
    if (!IsPlainGuid(parsed.guid)) {
        LogGuidNotPlain(parsed.guid);
        return false;
    }
    request.path = GetDocumentFileName(guidSpellings_.value(parsed.guid.toLower(), parsed.guid));
    request.entryPath = parsed.entryPath;
    return true;
}

ReadResult DocumentProtocol::Read(const DocumentRequest& request, DocumentReply& reply, const std::atomic<bool>* stop)
{
    reply = {};
    // Whatever the index entry is called, it is served as the page it is.
    const QString servedPath = request.entryPath.isEmpty() ? u"index.htm"_s : request.entryPath;
    const QString extension = ExtractFileExt(servedPath);
    const QString mimeType = GetRegString(RegRoot::ClassesRoot, extension, u"Content Type"_s);
    // What is served depends only on the entry and on what is done to its bytes, so requests
    // under other spellings of the same path share the result.
    const EntryForm form { QString::number(int(GetTextEntryKind(servedPath))),
        [&](QByteArray& bytes, QString& encoding) {
            if (ConvertTextToUtf8(servedPath, bytes) || IsUndeclaredUtf8Page(servedPath, bytes))
                encoding = u"utf-8"_s;
            return true;
        } };
    DataFileCache& cache = GetDataFileCache();
    const ReadResult read = request.entryPath.isEmpty()
        ? cache.ReadIndexPage(request.path, form, reply.held, stop, &reply.storedAs)
        : cache.ReadEntry(request.path, request.entryPath, form, reply.held, stop, &reply.storedAs);
    if (read != ReadResult::Served)
        return read;
    reply.data = reply.held->Bytes();
    reply.mimeType = mimeType;
    reply.encoding = reply.held->Encoding();
    return ReadResult::Served;
}

bool DocumentProtocol::Start(const QString& url, DocumentReply& reply)
{
    DocumentRequest request;
    if (!Resolve(url, request)) {
        reply = {};
        return false;
    }
    return Read(request, reply) == ReadResult::Served;
}

QString DocumentProtocol::GetDocumentFileName(const QString& guid) const
{
    if (!provider_)
        return {};
    QString path = provider_(guid);
    if (path.isEmpty())
        GetAppEnvironment()->WriteLog(FormatMessageText(u"No document file name found for GUID: %1"_s, guid));
    return path;
}

bool IsDocumentRequestAllowed(const QUrl& url, const QUrl& initiator, bool navigation)
{
    if (url.scheme().compare(u"data"_s, Qt::CaseInsensitive) == 0)
        return true;
    if (!IsDocumentScheme(url))
        return false;
    // The host is the document's GUID, which the web view has lower-cased in both.
    return navigation
        || (IsDocumentScheme(initiator) && url.host().compare(initiator.host(), Qt::CaseInsensitive) == 0);
}

NavigationDecision DecideDocumentNavigation(const QUrl& url, const QUrl& shown, NavigationCause cause, bool isMainFrame)
{
    if (cause == NavigationCause::Refresh)
        return NavigationDecision::Refuse;
    const bool byTheProgram = cause == NavigationCause::Program && isMainFrame;
    if (!IsDocumentScheme(url)) {
        // A page never takes the top frame there, so the history holds only the program's own.
        const bool ownPage = url == QUrl(u"about:blank"_s) || url.scheme().compare(u"data"_s, Qt::CaseInsensitive) == 0;
        const bool byTheHistory = cause == NavigationCause::History && isMainFrame;
        return ownPage && (byTheProgram || byTheHistory) ? NavigationDecision::Go : NavigationDecision::Refuse;
    }
    // The host is the document's GUID, which the web view has lower-cased in both.
    const bool sameDocument = IsDocumentScheme(shown) && url.host().compare(shown.host(), Qt::CaseInsensitive) == 0;
    if (byTheProgram || sameDocument || (cause == NavigationCause::History && isMainFrame))
        return NavigationDecision::Go;
    // The program opens the document by its GUID: a URL that carries more than that before its path
    // would show another document than the one opened.
    if (cause == NavigationCause::LinkClick && IsPlainGuid(url.host()) && url.userInfo().isEmpty() && url.port() < 0)
        return NavigationDecision::OpenDocument;
    return NavigationDecision::Refuse;
}
