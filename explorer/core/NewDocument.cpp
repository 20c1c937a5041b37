#include "explorer/core/NewDocument.h"

#include "archive/ZipArchiveWriter.h"
#include "common/AppEnvironment.h"
#include "common/DateTimeText.h"
#include "common/DiskProblem.h"
#include "common/FileNames.h"
#include "common/FileUtils.h"
#include "common/MessageText.h"
#include "common/PathUtils.h"
#include "common/Translator.h"
#include "database/AccountDatabase.h"
#include "explorer/core/ExplorerStrings.h"
#include "explorer/core/NotePages.h"
#include "explorer/core/NoteText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>

#include <cerrno>

using namespace Qt::StringLiterals;

namespace {

constexpr int kNoteSummaryPercent = 30;

bool Fail(const QString& message)
{
    GetAppEnvironment()->WriteLog(message);
    return false;
}

// The archive is complete at the path only when this returns true; otherwise whatever the writer
// left there is the caller's to remove.
bool WriteDataFile(
    ZipArchiveWriter& writer, const QString& page, const QString& summaryPage, const StringArray& resources)
{
    const struct
    {
        QStringView entry;
        const QString& text;
        QStringView failure;
    } pages[] = {
        { u"index.html", page, u"Failed to add index unicode text to zip!" },
        { u"nuo_full.html", page, u"Failed to add full unicode text to zip!" },
        { u"nuo_mobile.html", page, u"Failed to add mobile unicode text to zip!" },
        { u"nuo_abstract.html", summaryPage, u"Failed to add abstract unicode text to zip!" },
    };
    for (const auto& added : pages) {
        if (!writer.AddText(added.text, added.entry.toString()))
            return Fail(added.failure.toString());
    }
    if (!writer.AddMemory(NewDataFileMetaXml(), u"meta.xml"_s))
        return Fail(u"Failed to add meta.xml to zip!"_s);
    for (const QString& resource : resources) {
        if (!writer.AddFile(resource, u"index_files/"_s + ExtractFileName(resource)))
            GetAppEnvironment()->WriteLog(FormatMessageText(u"Failed to add resource file: %1"_s, resource));
    }
    return writer.Close() || Fail(u"Failed to save zip file!"_s);
}

FilingFailure IndexFailure(const AccountDatabase& database)
{
    switch (database.LastFailure()) {
    case IndexBase::Failure::Busy:
        return FilingFailure::IndexBusy;
    case IndexBase::Failure::DiskFull:
        return FilingFailure::DiskFull;
    case IndexBase::Failure::ReadOnlyDisk:
        return FilingFailure::ReadOnlyDisk;
    case IndexBase::Failure::ReadOnly:
        return FilingFailure::NotWritable;
    case IndexBase::Failure::None:
    case IndexBase::Failure::Other:
        break;
    }
    return FilingFailure::Other;
}

// A file or folder that could not be made or written: the disk's problem when it has one (asked
// before anything made is removed, which frees space again), else the given failure.
FilingFailure FileFailure(const QString& path, FilingFailure otherwise)
{
    switch (DiskProblemOfFailure(errno, path)) {
    case DiskProblem::None:
        break;
    case DiskProblem::Full:
        return FilingFailure::DiskFull;
    case DiskProblem::ReadOnly:
        return FilingFailure::ReadOnlyDisk;
    }
    return otherwise;
}

// The folders of the path that are not there yet, the deepest first.
StringArray MissingFolders(const QString& folder)
{
    StringArray missing;
    for (QString path = QDir::cleanPath(folder); !path.isEmpty() && !IsTakenPath(path);) {
        missing.append(path);
        const QString parent = QFileInfo(path).path();
        if (parent == path)
            break;
        path = parent;
    }
    return missing;
}

} // namespace

QString DescribeFilingFailure(FilingFailure failure)
{
    QString why;
    switch (failure) {
    case FilingFailure::None:
        return {};
    case FilingFailure::IndexBusy:
        why = u"Another program, such as a sync, is holding the account's index."_s;
        break;
    case FilingFailure::NoRoom:
        why = u"Its file could not be written in full: the disk may be full."_s;
        break;
    case FilingFailure::NotWritable:
        why = u"The account's folder cannot be written to."_s;
        break;
    case FilingFailure::DiskFull:
        why = u"There is no space left on the disk: free some space on it."_s;
        break;
    case FilingFailure::ReadOnlyDisk:
        why = u"The disk is read-only: mount it writable."_s;
        break;
    case FilingFailure::Other:
        why = u"The log says why."_s;
        break;
    }
    return GetTranslatedString(IdsFailedToCreateDocument) + u' ' + GetTranslatedText(why);
}

QString FormatYearMonth(const QDateTime& now)
{
    return u"%1-%2"_s.arg(now.date().year()).arg(now.date().month(), 2, 10, QChar(u'0'));
}

QString MakeNewDocumentLocation(const QString& folder, const QDateTime& now)
{
    QString location = u"/"_s + folder + u'/' + FormatYearMonth(now) + u'/';
    return location.replace(u'\\', u'/');
}

bool CreateHtmlDocument(AccountDatabase& database, const QString& folder, const QString& title, const QString& page,
    const QString& summaryPage, const StringArray& resources, const QDateTime& now, DocumentRecord& document,
    FilingFailure& failure)
{
    failure = FilingFailure::Other;
    database.ForgetLastFailure();
    const QString location = MakeNewDocumentLocation(folder, now);
    QString name = title;
    if (!database.MakeUniqueTitle(location, name)) {
        failure = IndexFailure(database);
        return false;
    }
    const QString locationFolder = database.GetLocationFolder(location);
    // Without the account's folder the path would be taken relative to wherever the program runs.
    if (locationFolder.isEmpty())
        return Fail(FormatMessageText(u"Failed to create path: %1"_s, location));
    // The sync program finds the data file by the name in the row, made safe by the same rule; a
    // name another document's row holds is taken even while its file is not downloaded yet.
    DocumentRecord named;
    named.location = location;
    named.name = MakeValidFileName(name) + u".ouz"_s;
    QString fileName;
    if (!database.MakeUniqueDocumentName(named, true, fileName) || fileName.isEmpty()) {
        failure = IndexFailure(database);
        return Fail(FormatMessageText(u"Failed to create path: %1"_s, locationFolder + named.name));
    }
    const QString path = locationFolder + fileName;
    // Folders made for a document that is not filed would stay empty in the account for good.
    const StringArray madeFolders = MissingFolders(locationFolder);
    auto undo = qScopeGuard([&] {
        if (PathExists(path) && !QFile::remove(path))
            GetAppEnvironment()->WriteLog(FormatMessageText(u"Failed to delete file: %1"_s, path));
        for (const QString& made : madeFolders)
            QDir().rmdir(made);
    });
    if (!CreateFolderPath(locationFolder)) {
        failure = FileFailure(locationFolder, FilingFailure::NotWritable);
        return Fail(FormatMessageText(u"Failed to create path: %1"_s, locationFolder));
    }

    // A data file without its row would lie in the folder for good, and a later note of the same
    // title would only number its own name around it. The row and its data stamp go in together:
    // a row without the stamp would be uploaded without its data.
    {
        ZipArchiveWriter writer;
        if (!writer.Create(path)) {
            failure = FileFailure(path, FilingFailure::NotWritable);
            return Fail(u"Failed to create zip file!"_s);
        }
        // Once the file could be made, what stops it being written in full is nearly always the disk.
        if (!WriteDataFile(writer, page, summaryPage, resources)) {
            failure = FileFailure(path, FilingFailure::NoRoom);
            return false;
        }
    }
    const bool filed = database.RunInTransaction([&] {
        return database.CreateDocumentShort(name, fileName, location, {}, document)
            && database.UpdateDocumentData(document, path);
    });
    if (!filed) {
        failure = IndexFailure(database);
        return Fail(u"Failed to create document!"_s);
    }
    undo.dismiss();
    failure = FilingFailure::None;
    return true;
}

bool CreateNoteDocument(AccountDatabase& database, const QString& folder, const QString& text, const QDateTime& now,
    DocumentRecord& document, FilingFailure& failure)
{
    const QString summary = MakeSummaryText(text, kNoteSummaryPercent);
    const QString title = MakeNoteTitle(text, now);
    return CreateHtmlDocument(database, folder, title, NoteTextToHtml(title, text), NoteTextToHtml(title, summary), {},
        now, document, failure);
}

bool CreatePhotoDocument(AccountDatabase& database, const QString& folder, const QString& photoPath,
    const QDateTime& now, DocumentRecord& document, FilingFailure& failure)
{
    const QString title = GetCurrentTimeText(now);
    const QString page = FillPhotoTemplate(title, ExtractFileName(photoPath), FormatShortDateTime(now, false));
    return CreateHtmlDocument(database, folder, title, page, page, { photoPath }, now, document, failure);
}
