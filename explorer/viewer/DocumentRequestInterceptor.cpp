#include "DocumentRequestInterceptor.h"

#include "explorer/reader/DocumentProtocol.h"

void DocumentRequestInterceptor::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    if (!IsDocumentRequestAllowed(info.requestUrl()))
        info.block(true);
}
