#pragma once

#include "explorer/reader/DeliberateInput.h"

#include <QWebEnginePage>

class PageBounds;

// The reader's page: none of its frames goes anywhere but to a document, nor to another document
// but by a link the person chose (DeliberateInput, fed by the view), which it leaves to the program
// (DecideDocumentNavigation). It asks the person for nothing, and its cost stays within its bounds
// (PageBounds).
class DocumentPage final : public QWebEnginePage
{
    Q_OBJECT

public:
    DocumentPage(QWebEngineProfile* profile, QObject* parent);

    // Only what works in the reader: going back and forward, stopping, reloading, copying and
    // selecting. Saving (which makes the user's folder of downloads, wherever the profile's downloads
    // go), other windows and the page's source are refused, from a menu or anywhere else.
    void triggerAction(WebAction action, bool checked = false) override;

    DeliberateInput& Input() { return input_; }
    PageBounds& Bounds() { return *bounds_; }
    // The GUID of the document the top frame shows or goes to, as the engine spells it; empty for
    // the empty page and the reader's own pages.
    const QString& Document() const { return document_; }

Q_SIGNALS:
    // A person clicked a link to the other document: the page stays, and the program opens it.
    void DocumentLinkClicked(const QString& guid, const QUrl& link);
    // The top frame goes to another document, or to a page that is none.
    void DocumentChanged();

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    // A page's file chooser would browse the disk, and the toolkit's dialog writes its settings
    // outside the program's home: a document is given no file.
    QStringList chooseFiles(
        FileSelectionMode mode, const QStringList& oldFiles, const QStringList& acceptedMimeTypes) override;

private:
    DeliberateInput input_;
    PageBounds* bounds_;
    QString document_;
};
