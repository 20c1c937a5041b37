#pragma once

#include "common/StringUtils.h"
#include "database/Records.h"

#include <QDateTime>
#include <QString>
#include <QStringView>

class AccountDatabase;

// New documents written by the explorer: text notes and photo notes, each a data file with its
// pages, "meta.xml" and resources, and a row at version -1 that the next sync uploads.

// The folder new notes and photos go to, below it one folder per month.
inline constexpr QStringView kNewDocumentsFolder = u"My Mobiles";

// Why a new document was not filed, as far as the person can act on it.
enum class FilingFailure
{
    None,
    // Another program held the account's index past the busy timeout.
    IndexBusy,
    // The disk took the data file or the index only in part.
    NoRoom,
    // The account's folder, or the index, cannot be written to.
    NotWritable,
    // The disk has no space left: said so, with the fix.
    DiskFull,
    // The disk is mounted read-only: said so, with the fix.
    ReadOnlyDisk,
    // Anything else; the log says what.
    Other,
};

// The person's words for the failure, translated: "Failed to create document!" and why.
QString DescribeFilingFailure(FilingFailure failure);

// "<year>-<two-digit month>" of the time.
QString FormatYearMonth(const QDateTime& now);
// "/<folder>/<year-month>/", backslashes made slashes.
QString MakeNewDocumentLocation(const QString& folder, const QDateTime& now);

// Files a new HTML document in this month's folder below the folder: the title made unique there,
// the data file named after it by the account's file-name rules (numbered while another
// document's row or any file has the name, see AccountDatabase::MakeUniqueDocumentName) with the
// page as "index.html", "nuo_full.html" and "nuo_mobile.html", the summary page as
// "nuo_abstract.html", "meta.xml" and each resource file as "index_files/<its name>" (one that
// cannot be added is logged and left out), then the document's row with the data file's MD5, in
// one transaction. The document gets the new row. A failure is logged and says why; it leaves no
// data file, no row and no folder it made behind, so the same document can be filed again.
bool CreateHtmlDocument(AccountDatabase& database, const QString& folder, const QString& title, const QString& page,
    const QString& summaryPage, const StringArray& resources, const QDateTime& now, DocumentRecord& document,
    FilingFailure& failure);

// A text note: titled by its first line, its page the text as HTML, its summary page the text's
// first 30 percent.
bool CreateNoteDocument(AccountDatabase& database, const QString& folder, const QString& text, const QDateTime& now,
    DocumentRecord& document, FilingFailure& failure);

// A photo note: titled by the time, its page (as summary too) showing the picture, which it
// carries as its one resource.
bool CreatePhotoDocument(AccountDatabase& database, const QString& folder, const QString& photoPath,
    const QDateTime& now, DocumentRecord& document, FilingFailure& failure);
