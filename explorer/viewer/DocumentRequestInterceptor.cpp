/*
 * Blocks each request of the reader's pages that IsDocumentRequestAllowed refuses for its URL and
 * initiator.
 */
#include "DocumentRequestInterceptor.h"

#include "explorer/reader/DocumentProtocol.h"

void DocumentRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    // Only top-frame loads count as navigation.
    const bool navigation = info.resourceType() == QWebEngineUrlRequestInfo::ResourceTypeMainFrame;
    if (!IsDocumentRequestAllowed(info.requestUrl(), info.initiator(), navigation))
        info.block(true);
}
