#include "DocumentPage.h"

#include "explorer/reader/DocumentProtocol.h"

bool DocumentPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame)
{
    // Only the program's own loads are typed; a page cannot make one.
    return IsDocumentNavigationAllowed(url, type == NavigationTypeTyped && isMainFrame);
}
