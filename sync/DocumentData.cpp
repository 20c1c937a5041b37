#include "sync/DocumentData.h"

#include "common/AppEnvironment.h"
#include "common/Md5.h"
#include "common/MessageText.h"
#include "sync/DataPrefetch.h"
#include "sync/KbServer.h"
#include "sync/ServerResults.h"
#include "sync/SyncEvents.h"

#include <new>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

void WriteLog(const QString& text)
{
    GetAppEnvironment()->WriteLog(text);
}

// The row once the parts are taken: the server's columns of the parts taken, the stored ones of
// the others (the info part is the whole record but the other parts' stamps). A local change
// keeps version -1, so that the upload still offers what it changed; any other row takes the
// server's version, so that it tells which state of the server's it holds.
DocumentRecord MergeParts(const DocumentRecord& stored, const DocumentRecord& server, DocumentPartFlags parts)
{
    DocumentRecord record = (parts & DocumentPartInfo) ? server : stored;
    const DocumentRecord& data = (parts & DocumentPartData) ? server : stored;
    record.dataMD5 = data.dataMD5;
    record.dataModified = data.dataModified;
    const DocumentRecord& params = (parts & DocumentPartParams) ? server : stored;
    record.paramMD5 = params.paramMD5;
    record.paramModified = params.paramModified;
    record.version = stored.version == -1 ? -1 : server.version;
    return record;
}

// Replaces the document's tag links with the server's. Each link re-stamps the row, so the
// caller stores the record afterwards.
bool WriteTagLinks(AccountDatabase& database, const DocumentRecord& document, const StringArray& tagGuids)
{
    DocumentRecord stamped = document;
    return database.SetDocumentTags(stamped, tagGuids);
}

bool WriteDocumentRow(AccountDatabase& database, const DocumentBundle& bundle, const DocumentRecord& record,
    bool exists, const DocumentRecord& stored, DocumentPartFlags parts)
{
    if (!exists) {
        if (!database.InsertDocument(record))
            return false;
        // The links of a new document are written too, or its tags would stay missing until the
        // server changes its info again.
        if (bundle.tagGuids.isEmpty())
            return true;
        return WriteTagLinks(database, record, bundle.tagGuids) && database.UpdateDocument(record);
    }
    if (parts & DocumentPartInfo)
        return WriteTagLinks(database, stored, bundle.tagGuids) && database.UpdateDocument(record);
    // Without the info part the info columns stay, but the row records the parts it took: left at
    // their old stamps, a later state of the server whose data MD5 is the old one again would look
    // like the state held here and never be fetched.
    return database.UpdateDocument(record);
}

// Of the parts fetched and dropped, those that are still the server's to give, decided against the
// row as it is now: the explorer may have changed the row while they were fetched, and what it
// changed since stays. False (logged) when one of them can no longer be decided.
bool StillTheServers(
    const PartsDecision& now, const QString& displayName, DocumentPartFlags& parts, DocumentPartFlags& dropped)
{
    if (now.undecided & (parts | dropped)) {
        LogUndecidedParts(now.undecided & (parts | dropped), displayName);
        return false;
    }
    parts &= now.toLocal;
    dropped &= now.toLocal;
    return true;
}

// Runs inside one transaction, from reading the row to writing it.
bool SaveDocumentParts(AccountDatabase& database, const DocumentBundle& bundle, DocumentPartFlags parts,
    DocumentPartFlags dropped, FileMoves& moves)
{
    bool exists = false;
    DocumentRecord stored;
    if (!database.ObjectExists(bundle.guid, u"document"_s, exists)
        || (exists && !database.DocumentFromGuid(bundle.guid, stored))) {
        WriteLog(FormatMessageText(u"Failed to find document: %1"_s, bundle.title));
        return false;
    }
    if (exists) {
        if (!StillTheServers(DecideWithStoredDocument(database, stored, bundle), bundle.title, parts, dropped))
            return false;
        if ((parts | dropped) == 0)
            return true;
    } else if (!(parts & DocumentPartInfo)) {
        // Deleted here meanwhile: without the server's info there is no row to make.
        return true;
    }
    DocumentRecord record = exists ? MergeParts(stored, bundle, parts | dropped) : DocumentRecord(bundle);

    // The files come first: a data file that cannot be written or moved leaves the row as it was
    // (the files moved so far go back), so the next sync still sees the server's state as new and
    // tries it again. Without the server's info the file is the one the stored row names, whatever
    // name and location the server sent.
    if ((parts & DocumentPartInfo) && !PlaceDocumentFiles(database, exists ? &stored : nullptr, record, moves))
        return false;
    if (parts & DocumentPartData) {
        if (!bundle.dataStream) {
            WriteLog(FormatMessageText(u"Failed to save document data, NULL pointer: %1"_s, bundle.title));
            return false;
        }
        if (!SaveDocumentStream(database, record, bundle.dataStream, moves)) {
            WriteLog(FormatMessageText(u"Failed to save document stream: %1"_s, bundle.title));
            return false;
        }
    }
    // The file on disk is older than the server's; the explorer fetches the current one when the
    // document is opened. It is the file the row names: the server's name may be another row's.
    if (exists && (dropped & DocumentPartData))
        DeleteDocumentFile(database, record);

    // The row, its tag links and its params are one object: a crash or the other program sees all
    // of them or none, never a document stripped of its tags or taken for a local change.
    if (!WriteDocumentRow(database, bundle, record, exists, stored, parts))
        return false;
    // A local change has now seen this state of the server's: the upload sends the parts changed
    // here since, and decides by time only those the server changed after it.
    if (record.version == -1 && !database.SetServerPartsSeen(bundle.guid, DigestsOf(bundle)))
        return false;
    if (parts & DocumentPartParams) {
        DocumentRecord withParams = record;
        if (!database.SetDocumentParams(withParams, bundle.params))
            WriteLog(FormatMessageText(u"Failed to set document params: %1"_s, bundle.title));
    }
    return true;
}

bool SaveAttachmentParts(AccountDatabase& database, const AttachmentBundle& bundle, DocumentPartFlags parts,
    DocumentPartFlags dropped, FileMoves& moves)
{
    bool exists = false;
    AttachmentRecord stored;
    if (!database.ObjectExists(bundle.guid, u"attachment"_s, exists)
        || (exists && !database.AttachmentFromGuid(bundle.guid, stored))) {
        WriteLog(FormatMessageText(u"Failed to find attachment: %1"_s, bundle.name));
        return false;
    }
    if (exists) {
        if (!StillTheServers(DecideWithStoredAttachment(stored, bundle), bundle.name, parts, dropped))
            return false;
        if ((parts | dropped) == 0)
            return true;
    }
    // The file goes by the row, as for documents: the stored one unless the server's info is taken.
    // Without the info the row takes the data part's stamps and the version, as a document's does.
    AttachmentRecord record = bundle;
    if (exists && !(parts & DocumentPartInfo)) {
        record = stored;
        record.dataMD5 = bundle.dataMD5;
        record.dataModified = bundle.dataModified;
        record.version = stored.version == -1 ? -1 : bundle.version;
    } else if (!PlaceAttachmentFile(database, exists ? &stored : nullptr, record, moves)) {
        return false;
    }
    // The file before the row, as for documents.
    if (parts & DocumentPartData) {
        if (!bundle.dataStream) {
            WriteLog(FormatMessageText(u"Failed to save attachment data, NULL pointer: %1"_s, bundle.name));
            return false;
        }
        if (!SaveAttachmentStream(database, record, bundle.dataStream, moves)) {
            WriteLog(FormatMessageText(u"Failed to save document stream: %1"_s, bundle.name));
            return false;
        }
    }
    if (exists && (dropped & DocumentPartData))
        DeleteAttachmentFile(database, record);
    if (!exists)
        return database.InsertAttachment(record);
    // Moved to another document on the server, the row follows, as its file did: kept with the
    // document it had, it would lose its file with that document.
    return database.UpdateAttachment(record)
        && (record.documentGuid == stored.documentGuid
            || database.SetAttachmentDocument(record.guid, record.documentGuid));
}

} // namespace

bool DownloadDocumentParts(KbServer& server, DocumentBundle& bundle, DocumentPartFlags parts)
{
    parts &= DocumentPartAll;
    if (parts == 0)
        return true;
    DocumentDataResult result(bundle);
    // A reply without a part it was asked for would leave the list record's empty fields in its
    // place, and storing those would lose the document's location and name.
    if (!server.GetDocumentData(bundle.guid, parts, result) || (result.receivedParts & parts) != parts) {
        server.LogFailedDataFetch(bundle.title, bundle.guid, u"Failed to dwonload document data!"_s);
        return false;
    }
    bundle = result.bundle;
    return true;
}

bool DownloadAttachmentParts(KbServer& server, AttachmentBundle& bundle, DocumentPartFlags parts)
{
    if (!(parts & DocumentPartData))
        return true;
    AttachmentDataResult result(bundle);
    if (!server.GetAttachmentData(bundle.guid, DocumentPartData, result)) {
        server.LogFailedDataFetch(bundle.name, bundle.guid, u"Failed to dwonload document data!"_s);
        return false;
    }
    bundle = result.bundle;
    return true;
}

// The row is read, compared and written in one transaction, so the explorer cannot change it in
// between: a local change made while the parts were fetched keeps what it changed, its data file
// included.
bool SaveDownloadedDocument(
    AccountDatabase& database, const DocumentBundle& bundle, DocumentPartFlags parts, DocumentPartFlags dropped)
{
    return StoreWithFileMoves(
        database, [&](FileMoves& moves) { return SaveDocumentParts(database, bundle, parts, dropped, moves); });
}

bool SaveDownloadedAttachment(
    AccountDatabase& database, const AttachmentBundle& bundle, DocumentPartFlags parts, DocumentPartFlags dropped)
{
    return StoreWithFileMoves(
        database, [&](FileMoves& moves) { return SaveAttachmentParts(database, bundle, parts, dropped, moves); });
}

namespace {

// What differs between bringing in a document and an attachment.
template <typename Record, typename Bundle> struct LocalUpdateSteps
{
    PartsDecision (*decideWithLocal)(IndexBase&, const Record&);
    bool (*download)(KbServer&, Bundle&, DocumentPartFlags);
    bool (*save)(AccountDatabase&, const Bundle&, DocumentPartFlags, DocumentPartFlags);
};

// The parts to fetch: those the server holds newer, without the data unless all data is wanted.
DocumentPartFlags WantedParts(DocumentPartFlags parts, bool downloadAll)
{
    return downloadAll ? parts : parts & ~DocumentPartFlags(DocumentPartData);
}

template <typename Record, typename Bundle>
bool UpdateLocalObject(const Bundle& bundle, const QString& displayName, const LocalUpdateSteps<Record, Bundle>& steps,
    SyncEvents& events, AccountDatabase& database, KbServer& server, bool downloadAll, DataPrefetch<Bundle>* prefetch)
{
    // An object whose time is no date (logged as listed) is held back whole: stored, the time would
    // be lost; compared, the later change could not be told. The kind keeps its version below it.
    if (bundle.timeIsNoDate)
        return false;
    try {
        const PartsDecision decision = steps.decideWithLocal(database, bundle);
        // A change whose time cannot be read is not passed over: the kind keeps its version below it.
        if (decision.undecided) {
            LogUndecidedParts(decision.undecided, displayName);
            return false;
        }
        const DocumentPartFlags parts = decision.toLocal;
        // Nothing to take, but the row may still hold another version of the same state: one
        // uploaded from here (marked sent with version 0), or one whose version the server moved
        // on without a change of its parts.
        if (parts == 0) {
            if (database.TakeServerVersion(bundle))
                return true;
            WriteLog(FormatMessageText(u"Failed to update object: %1"_s, displayName));
            return false;
        }
        if (!displayName.isEmpty())
            events.ReportStatus(displayName);
        const DocumentPartFlags wanted = WantedParts(parts, downloadAll);
        Bundle fetched = bundle;
        const std::optional<bool> prefetched
            = prefetch != nullptr ? prefetch->Take(bundle, wanted, events, fetched) : std::nullopt;
        if (!(prefetched ? *prefetched : steps.download(server, fetched, wanted))) {
            // A fetch that "Stop Sync" or a server gone silent ended is no failure of the object.
            if (!events.IsCanceled() && !server.GetClient().HasLostServer())
                WriteLog(FormatMessageText(u"Failed to download object: %1"_s, displayName));
            return false;
        }
        // The parts not fetched are dropped: the file of an older state does not stay behind.
        if (!steps.save(database, fetched, wanted, parts & ~wanted)) {
            WriteLog(FormatMessageText(u"Failed to update object: %1"_s, displayName));
            return false;
        }
    } catch (const std::bad_alloc&) {
        WriteLog(u"Out of memory!"_s);
        return false;
    }
    return true;
}

} // namespace

bool UpdateLocalDocument(const DocumentBundle& bundle, SyncEvents& events, AccountDatabase& database, KbServer& server,
    bool downloadAll, DataPrefetch<DocumentBundle>* prefetch)
{
    static constexpr LocalUpdateSteps<DocumentRecord, DocumentBundle> kSteps { DecideWithLocalDocument,
        DownloadDocumentParts, SaveDownloadedDocument };
    return UpdateLocalObject(bundle, bundle.title, kSteps, events, database, server, downloadAll, prefetch);
}

bool UpdateLocalAttachment(const AttachmentBundle& bundle, SyncEvents& events, AccountDatabase& database,
    KbServer& server, bool downloadAll, DataPrefetch<AttachmentBundle>* prefetch)
{
    static constexpr LocalUpdateSteps<AttachmentRecord, AttachmentBundle> kSteps { DecideWithLocalAttachment,
        DownloadAttachmentParts, SaveDownloadedAttachment };
    return UpdateLocalObject(bundle, bundle.name, kSteps, events, database, server, downloadAll, prefetch);
}

DocumentPartFlags PartsToFetch(IndexBase& database, const DocumentBundle& bundle, bool downloadAll)
{
    return bundle.timeIsNoDate ? 0 : WantedParts(DecideWithLocalDocument(database, bundle).toLocal, downloadAll);
}

DocumentPartFlags PartsToFetch(IndexBase& database, const AttachmentBundle& bundle, bool downloadAll)
{
    return bundle.timeIsNoDate ? 0 : WantedParts(DecideWithLocalAttachment(database, bundle).toLocal, downloadAll);
}

bool MayWriteServerData(const QString& guid, qint64 version, const QString& dataMD5, const QByteArray& data)
{
    if (version != -1 || FormatMD5Words(data).compare(dataMD5, Qt::CaseInsensitive) == 0)
        return true;
    WriteLog(FormatMessageText(
        u"%1 is changed here and the server's data is not its data: its file is left as it is"_s, guid));
    return false;
}
