#include "DocumentProtocol.h"

#include "common/AppEnvironment.h"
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

} // namespace

DocumentProtocol::DocumentProtocol(DocumentFileNameProvider provider)
    : provider_(std::move(provider))
{ }

QString DocumentProtocol::MakeDocumentUrl(const QString& guid)
{
    guidSpellings_.insert(guid.toLower(), guid);
    return QString::fromLatin1(kDocumentScheme) + u"://"_s + guid + u'/';
}

bool DocumentProtocol::Start(const QString& url, DocumentReply& reply)
{
    reply = {};
    DocumentUrl parsed;
    if (!ParseDocumentUrl(url, parsed)) {
        GetAppEnvironment()->WriteLog(FormatMessageText(u"Invalid url: %1"_s, url));
        return false;
    }
    const QString path = GetDocumentFileName(guidSpellings_.value(parsed.guid.toLower(), parsed.guid));
    if (parsed.entryPath.isEmpty()) {
        if (!ReadDocumentIndexPage(path, reply.data))
            return false;
        // Whatever the index entry is called, it is served as the page it is.
        parsed.entryPath = u"index.htm"_s;
    } else if (!ReadDocumentEntry(path, parsed.entryPath, reply.data)) {
        return false;
    }
    reply.mimeType = GetRegString(RegRoot::ClassesRoot, ExtractFileExt(parsed.entryPath), u"Content Type"_s);
    if (ConvertTextToUtf8(parsed.entryPath, reply.data))
        reply.encoding = u"utf-8"_s;
    return true;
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

bool IsDocumentRequestAllowed(const QUrl& url)
{
    const QString scheme = url.scheme();
    return scheme.compare(QLatin1StringView(kDocumentScheme), Qt::CaseInsensitive) == 0
        || scheme.compare(u"data"_s, Qt::CaseInsensitive) == 0;
}
