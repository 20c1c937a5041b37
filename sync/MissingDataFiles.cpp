/*
 * Finds documents and attachments whose local data files should exist but do not, and downloads
 * and stores up to a limit of them in one pass. FetchMissing is shared by both kinds, and
 * FetchSteps supplies the kind-specific finder, downloader, row reader, file-path function and
 * display name. Each object comes from the DataPrefetch when it was fetched ahead, and is
 * otherwise downloaded directly. It is then stored by StoreFile inside a FileMoves transaction
 * that reads the row again. A cancel returns true, a lost server or a disk problem stops with
 * false, and failures of single objects are logged and make the result false without ending the
 * loop.
 */
#include "sync/MissingDataFiles.h"

#include "common/AppEnvironment.h"
#include "common/DiskProblem.h"
#include "common/FileUtils.h"
#include "common/MessageText.h"
#include "database/AccountDatabase.h"
#include "sync/DataPrefetch.h"
#include "sync/DocumentData.h"
#include "sync/DocumentFiles.h"
#include "sync/FileMoves.h"
#include "sync/KbServer.h"
#include "sync/SyncEvents.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {

void WriteLog(const QString& text)
{
    GetAppEnvironment()->WriteLog(text);
}

// The rows of one kind whose files are missing, at most `limit` of them, as they are stored.
template <typename Bundle> struct MissingFiles
{
    // The list is capped at the limit and follows the order the database returns.
    QList<Bundle> objects;
    // All the rows found without their files, those beyond the limit included.
    qsizetype found = 0;
};

void LogMissing(qsizetype fetched, qsizetype found, const QString& kindNoun)
{
    // fetched differs from found only when rows were beyond the limit. Example: limit 50 with 80
    // missing logs "50 of 80".
    if (fetched == found) {
        WriteLog(FormatMessageText(u"Fetching the missing data files of %1: %2"_s, kindNoun, QString::number(found)));
        return;
    }
    WriteLog(FormatMessageText(u"Fetching the missing data files of %1: %2 of %3; the next sync fetches the others"_s,
        kindNoun, QString::number(fetched), QString::number(found)));
}

bool IsMissing(const QString& path)
{
    // An empty path means the object has no place for a file, so it is not counted as missing.
    return !path.isEmpty() && !IsTakenPath(path);
}

bool FindMissingDocumentFiles(AccountDatabase& database, qsizetype limit, MissingFiles<DocumentBundle>& missing)
{
    QList<DocumentFileRow> rows;
    if (!database.GetDocumentFileRows(rows))
        return false;
    for (const DocumentFileRow& row : std::as_const(rows)) {
        DocumentRecord place;
        place.guid = row.guid;
        place.location = row.location;
        place.name = row.name;
        if (!IsMissing(database.GetDocumentFileName(place)))
            continue;
        // Beyond the limit rows are still counted, so the log can say how many are left, but no
        // record is read for them.
        if (missing.objects.size() >= limit) {
            ++missing.found;
            continue;
        }
        DocumentRecord stored;
        bool exists = false;
        // A failure of either the existence check or the read ends the whole search with false. A
        // row whose object is gone is neither listed nor counted.
        if (!database.ObjectExists(row.guid, u"document"_s, exists)
            || (exists && !database.DocumentFromGuid(row.guid, stored)))
            return false;
        // Deleted by the explorer meanwhile: nothing to fetch.
        if (exists) {
            missing.objects.append(DocumentBundle(stored));
            ++missing.found;
        }
    }
    return true;
}

bool FindMissingAttachmentFiles(AccountDatabase& database, qsizetype limit, MissingFiles<AttachmentBundle>& missing)
{
    AttachmentList attachments;
    if (!database.GetAllAttachments(attachments))
        return false;
    for (const AttachmentBundle& attachment : std::as_const(attachments)) {
        // An attachment of a document that is not stored here has no place for its file.
        if (!IsMissing(AttachmentFileOf(database, attachment)))
            continue;
        // Attachments come already loaded as bundles, so they need no second read, and found
        // counts all of them.
        if (missing.objects.size() < limit)
            missing.objects.append(attachment);
        ++missing.found;
    }
    return true;
}

// What differs between fetching documents' and attachments' files.
template <typename Record, typename Bundle> struct FetchSteps
{
    QString kindNoun;
    QString typeName;
    // find fills MissingFiles up to the limit, download fetches the named parts into the bundle,
    // read loads a row by GUID through an IndexBase member, and fileOf gives the local path.
    bool (*find)(AccountDatabase&, qsizetype, MissingFiles<Bundle>&);
    bool (*download)(KbServer&, Bundle&, DocumentPartFlags);
    bool (IndexBase::*read)(const QString&, Record&);
    QString (*fileOf)(AccountDatabase&, const Record&);
    const QString& (*displayName)(const Bundle&);
};

// Reads the row again inside the transaction that writes its file: the explorer may have deleted the
// object or given it its file meanwhile, or made it a local change.
template <typename Record, typename Bundle>
bool StoreFile(
    AccountDatabase& database, const Bundle& fetched, const FetchSteps<Record, Bundle>& steps, FileMoves& moves)
{
    bool exists = false;
    Record row;
    if (!database.ObjectExists(fetched.guid, steps.typeName, exists)
        || (exists && !(database.*steps.read)(fetched.guid, row))) {
        WriteLog(FormatMessageText(u"Failed to find %1: %2"_s, steps.typeName, steps.displayName(fetched)));
        return false;
    }
    // An object that no longer exists gets an empty path, and so does nothing. So does one whose
    // file appeared meanwhile, and both return true.
    const QString path = exists ? steps.fileOf(database, row) : QString();
    if (!IsMissing(path))
        return true;
    if (!fetched.dataStream) {
        WriteLog(FormatMessageText(
            u"Failed to save %1 data, NULL pointer: %2"_s, steps.typeName, steps.displayName(fetched)));
        return false;
    }
    // This point is reached only when the row was read again, so the GUID, version and data MD5
    // passed to MayWriteServerData are current. The file is saved only when that check agrees with
    // the fetched bytes.
    return MayWriteServerData(row.guid, row.version, row.dataMD5, fetched.dataStream->data())
        && moves.Save(path, *fetched.dataStream);
}

template <typename Record, typename Bundle>
bool FetchMissing(SyncEvents& events, AccountDatabase& database, KbServer& server, BackgroundFetch& fetch,
    qsizetype limit, const FetchSteps<Record, Bundle>& steps)
{
    MissingFiles<Bundle> missing;
    if (!steps.find(database, limit, missing)) {
        WriteLog(FormatMessageText(u"Failed to find the %1 without their data files"_s, steps.kindNoun));
        return false;
    }
    // total counts the objects to fetch now, not every missing one found.
    const int total = int(missing.objects.size());
    if (total == 0)
        return true;
    LogMissing(total, missing.found, steps.kindNoun);
    events.SetItemProgress(0, total);
    DataPrefetch<Bundle> prefetch(
        fetch, steps.download, [](const Bundle&) { return DocumentPartFlags(DocumentPartData); }, missing.objects);
    bool allFetched = true;
    for (int i = 0; i < total; ++i) {
        // A cancel also cancels the background fetches and counts as no failure.
        if (events.IsCanceled()) {
            fetch.Cancel();
            return true;
        }
        // Nor is anything fetched that a full or read-only disk could not store.
        if (server.GetClient().HasLostServer() || DiskProblemMet() != DiskProblem::None)
            return false;
        const Bundle& object = missing.objects.at(i);
        const QString& name = steps.displayName(object);
        if (!name.isEmpty())
            events.ReportStatus(name);
        // A copy, so the listed object stays as stored while fetched receives the data.
        Bundle fetched = object;
        // A value means the prefetch held this object; without one, the object is downloaded here
        // into fetched.
        const std::optional<bool> prefetched = prefetch.Take(object, DocumentPartData, events, fetched);
        if (!(prefetched ? *prefetched : steps.download(server, fetched, DocumentPartData))) {
            // A fetch that "Stop Sync" or a server gone silent ended is no failure of the object.
            if (events.IsCanceled() || server.GetClient().HasLostServer())
                continue;
            WriteLog(FormatMessageText(u"Failed to download object: %1"_s, name));
            allFetched = false;
        } else if (!StoreWithFileMoves(
                       database, [&](FileMoves& moves) { return StoreFile(database, fetched, steps, moves); })) {
            WriteLog(FormatMessageText(u"Failed to update object: %1"_s, name));
            allFetched = false;
        }
        // Progress advances after every object, whether it failed or not.
        events.SetItemProgress(i + 1, total);
    }
    // Tested again because a server lost on the last object was passed over by the continue above.
    return allFetched && !server.GetClient().HasLostServer();
}

const QString& DocumentTitle(const DocumentBundle& document)
{
    return document.title;
}

const QString& AttachmentName(const AttachmentBundle& attachment)
{
    return attachment.name;
}

QString DocumentFileOf(AccountDatabase& database, const DocumentRecord& document)
{
    return database.GetDocumentFileName(document);
}

} // namespace

bool FetchMissingDocumentData(
    SyncEvents& events, AccountDatabase& database, KbServer& server, BackgroundFetch& fetch, qsizetype limit)
{
    // Built once; the pointers choose the document variants of each step.
    static const FetchSteps<DocumentRecord, DocumentBundle> kSteps { u"documents"_s, u"document"_s,
        FindMissingDocumentFiles, DownloadDocumentParts, &IndexBase::DocumentFromGuid, DocumentFileOf, DocumentTitle };
    return FetchMissing(events, database, server, fetch, limit, kSteps);
}

bool FetchMissingAttachmentData(
    SyncEvents& events, AccountDatabase& database, KbServer& server, BackgroundFetch& fetch, qsizetype limit)
{
    static const FetchSteps<AttachmentRecord, AttachmentBundle> kSteps { u"attachments"_s, u"attachment"_s,
        FindMissingAttachmentFiles, DownloadAttachmentParts, &IndexBase::AttachmentFromGuid, AttachmentFileOf,
        AttachmentName };
    return FetchMissing(events, database, server, fetch, limit, kSteps);
}
