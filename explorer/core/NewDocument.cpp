#include "explorer/core/NewDocument.h"

#include "archive/ZipArchiveWriter.h"
#include "common/AppEnvironment.h"
#include "common/DateTimeText.h"
#include "common/FileNames.h"
#include "common/FileUtils.h"
#include "common/MessageText.h"
#include "common/PathUtils.h"
#include "database/AccountDatabase.h"
#include "explorer/core/NotePages.h"
#include "explorer/core/NoteText.h"

#include <QFile>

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

} // namespace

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
    const QString& summaryPage, const StringArray& resources, const QDateTime& now, DocumentRecord& document)
{
    const QString location = MakeNewDocumentLocation(folder, now);
    QString name = title;
    database.MakeUniqueTitle(location, name);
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
    if (!database.MakeUniqueDocumentName(named, true, fileName) || fileName.isEmpty())
        return Fail(FormatMessageText(u"Failed to create path: %1"_s, locationFolder + named.name));
    const QString path = locationFolder + fileName;
    if (!CreateFolderPath(locationFolder))
        return Fail(FormatMessageText(u"Failed to create path: %1"_s, locationFolder));

    bool written = false;
    {
        ZipArchiveWriter writer;
        if (!writer.Create(path))
            return Fail(u"Failed to create zip file!"_s);
        written = WriteDataFile(writer, page, summaryPage, resources);
    }
    // A data file without its row would lie in the folder for good, and a later note of the same
    // title would only number its own name around it. The row and its data stamp go in together:
    // a row without the stamp would be uploaded without its data.
    if (!written) {
        QFile::remove(path);
        return false;
    }
    const bool filed = database.RunInTransaction([&] {
        return database.CreateDocumentShort(name, fileName, location, {}, document)
            && database.UpdateDocumentData(document, path);
    });
    if (!filed) {
        QFile::remove(path);
        return Fail(u"Failed to create document!"_s);
    }
    return true;
}

bool CreateNoteDocument(AccountDatabase& database, const QString& folder, const QString& text, const QDateTime& now,
    DocumentRecord& document)
{
    const QString summary = MakeSummaryText(text, kNoteSummaryPercent);
    const QString title = MakeNoteTitle(text, now);
    return CreateHtmlDocument(
        database, folder, title, NoteTextToHtml(title, text), NoteTextToHtml(title, summary), {}, now, document);
}

bool CreatePhotoDocument(AccountDatabase& database, const QString& folder, const QString& photoPath,
    const QDateTime& now, DocumentRecord& document)
{
    const QString title = GetCurrentTimeText(now);
    const QString page = FillPhotoTemplate(title, ExtractFileName(photoPath), FormatShortDateTime(now, false));
    return CreateHtmlDocument(database, folder, title, page, page, { photoPath }, now, document);
}
