#include "DocumentProtocolSession.h"

#include "explorer/viewer/DocumentRequestInterceptor.h"
#include "explorer/viewer/DocumentSchemeHandler.h"

#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlScheme>

namespace {

constexpr char kEngineFlags[] = "QTWEBENGINE_CHROMIUM_FLAGS";

} // namespace

QByteArray WithReaderEngineFlags(QByteArray flags)
{
    // Every document is a site of its own, its GUID being the host, and the engine starts a new
    // renderer process whenever a view goes from one site to another: that tripled the time to
    // show the next document. One process per site lets the documents share one.
    // A page can make the engine look up names without a request the interceptor would see (hints,
    // prefetching, frames and transforms of its own making), and a lookup alone tells a server that
    // the page was read. Documents need no name: the engine's resolver answers none. The engine
    // splits the flags at blanks outside double quotes, so the rule is quoted, and comes last, where
    // it wins over a rule of the user's.
    static constexpr char kReaderFlags[] = "--process-per-site --host-resolver-rules=\"MAP * ~NOTFOUND\"";
    if (flags.endsWith(kReaderFlags))
        return flags;
    // A quote the user left open would take the reader's flags into the user's last one.
    if (flags.count('"') % 2 != 0)
        flags += '"';
    return flags.isEmpty() ? QByteArray(kReaderFlags) : flags + ' ' + kReaderFlags;
}

void RegisterDocumentUrlScheme()
{
    qputenv(kEngineFlags, WithReaderEngineFlags(qgetenv(kEngineFlags)));

    QWebEngineUrlScheme scheme(kDocumentScheme);
    // Host syntax makes "nuopad://<GUID>/" the base that a page's relative references resolve against.
    scheme.setSyntax(QWebEngineUrlScheme::Syntax::Host);
    QWebEngineUrlScheme::registerScheme(scheme);
}

DocumentProtocolSession::DocumentProtocolSession(DocumentFileNameProvider provider)
    : protocol_(std::move(provider))
    , handler_(std::make_unique<DocumentSchemeHandler>(protocol_))
    , interceptor_(std::make_unique<DocumentRequestInterceptor>())
    , profile_(std::make_unique<QWebEngineProfile>())
{
    // Pages come from a server and from other people: they run no code and reach nothing outside
    // their own data file.
    QWebEngineSettings* settings = profile_->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::DnsPrefetchEnabled, false);
    // A click on a link of a scheme the engine does not know would hand the URL to the desktop,
    // which starts whatever program is installed for it.
    settings->setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    profile_->setUrlRequestInterceptor(interceptor_.get());
    profile_->installUrlSchemeHandler(kDocumentScheme, handler_.get());
}

DocumentProtocolSession::~DocumentProtocolSession()
{
    profile_->removeUrlSchemeHandler(handler_.get());
}

void DocumentProtocolSession::ShowingDocument(const QString& documentHost)
{
    ++shown_[documentHost];
}

void DocumentProtocolSession::LeavingDocument(const QString& documentHost)
{
    const auto shown = shown_.find(documentHost);
    if (shown != shown_.end() && --*shown > 0)
        return;
    shown_.remove(documentHost);
    handler_->StopRequests(documentHost);
}

QUrl DocumentProtocolSession::DocumentUrl(const QString& guid)
{
    return QUrl(protocol_.MakeDocumentUrl(guid));
}

std::unique_ptr<DocumentProtocolSession> RegisterDocumentProtocol(DocumentFileNameProvider provider)
{
    if (!provider || QWebEngineUrlScheme::schemeByName(kDocumentScheme).name().isEmpty())
        return nullptr;
    return std::make_unique<DocumentProtocolSession>(std::move(provider));
}

void UnregisterDocumentProtocol(std::unique_ptr<DocumentProtocolSession>& session)
{
    session.reset();
}
