#include "sync/SyncEngine.h"

#include "common/AppEnvironment.h"
#include "common/DiskProblem.h"
#include "common/FileUtils.h"
#include "common/IniFile.h"
#include "common/MessageText.h"
#include "database/AccountDatabase.h"
#include "platform/AppPaths.h"
#include "sync/BackgroundFetch.h"
#include "sync/DataPrefetch.h"
#include "sync/DocumentData.h"
#include "sync/DocumentUpload.h"
#include "sync/KbServer.h"
#include "sync/MissingDataFiles.h"
#include "sync/ServerResults.h"
#include "sync/ServerSession.h"
#include "sync/SyncEvents.h"

#include <algorithm>
#include <limits>
#include <new>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDefaultCountPerPage = 200;
// The most objects of one kind gathered in one run, which bounds the memory a server's list can
// take; far more than a knowledge base changes between two syncs.
constexpr qsizetype kMaxObjectsPerKind = 50000;

void WriteLog(const QString& text)
{
    GetAppEnvironment()->WriteLog(text);
}

// ---- versions ----

QString VersionMetaName()
{
    return u"NuoPadSync"_s;
}

QString VersionMetaKey(const QString& kindName)
{
    return kindName + u"_version"_s;
}

// Absent means nothing applied yet, so the first page starts at version 0. Unreadable is nullopt:
// starting over from 0 would fetch the whole kind again for a META row that cannot be read.
std::optional<qint64> ReadLocalVersion(AccountDatabase& database, const QString& kindName)
{
    QString value;
    if (!database.LookupMeta(VersionMetaName(), VersionMetaKey(kindName), value)) {
        WriteLog(FormatMessageText(u"Failed to read the local version of %1"_s, kindName));
        return std::nullopt;
    }
    return value.isEmpty() ? -1 : value.toLongLong();
}

bool SetLocalVersion(AccountDatabase& database, const QString& kindName, qint64 version)
{
    return database.SetMetaInt64(VersionMetaName(), VersionMetaKey(kindName), version);
}

// ---- one run ----

struct SyncContext
{
    SyncEvents& events;
    AccountDatabase& database;
    KbServer& server;
    BackgroundFetch& fetch;
    bool downloadAll = false;
    // A kind stopped at kMaxObjectsPerKind: the run ends saying the next sync goes on.
    bool moreToCome = false;

    // Nothing more is asked of a server that stopped answering on any of the run's connections.
    bool ServerLost() const { return server.GetClient().HasLostServer(); }
    // Nor of one whose data a full or read-only disk could not store: what is fetched now would
    // be fetched for nothing.
    bool Stopped() const { return ServerLost() || DiskProblemMet() != DiskProblem::None; }
};

// An object whose applying runs out of memory fails alone, with its kind.
template <typename Apply> bool ApplyGuarded(Apply apply)
{
    try {
        return apply();
    } catch (const std::bad_alloc&) {
        WriteLog(u"Out of memory!"_s);
        return false;
    }
}

// ---- tag groups, tags and styles ----

// Stores a server record under its GUID, every column as the server sent it.
template <typename Record>
bool WriteRecord(AccountDatabase& database, const Record& record, const QString& kindName, const QString& notFoundText,
    bool (IndexBase::*update)(const Record&), bool (IndexBase::*insert)(const Record&))
{
    bool exists = false;
    if (!database.ObjectExists(record.guid, kindName, exists)) {
        WriteLog(FormatMessageText(notFoundText, record.name));
        return false;
    }
    return exists ? (database.*update)(record) : (database.*insert)(record);
}

template <typename Record>
bool SaveRecord(const Record& record, SyncContext& context, const QString& kindName, const QString& notFoundText,
    bool (IndexBase::*update)(const Record&), bool (IndexBase::*insert)(const Record&))
{
    if (!record.name.isEmpty())
        context.events.ReportStatus(record.name);
    if (!WriteRecord(context.database, record, kindName, notFoundText, update, insert)) {
        WriteLog(FormatMessageText(u"Failed to update object: %1"_s, record.name));
        return false;
    }
    return true;
}

// ---- deletions from the server ----

QString GuidTypeName(GuidType type)
{
    const QString name = GuidTypeText(type);
    if (name.isEmpty())
        WriteLog(FormatMessageText(u"Unknown guid type value: %1"_s, QString::number(int(type))));
    return name;
}

// An object that is not stored is skipped; a failed lookup or delete fails, so the deletion is
// fetched and tried again next time. The deleted-GUID log is not written: the deletion came from
// the server and must not go back to it.
template <typename Record>
bool DeleteStoredObject(AccountDatabase& database, const QString& guid, const QString& typeName,
    bool (IndexBase::*find)(const QString&, Record&), bool (IndexBase::*remove)(const Record&, bool))
{
    bool exists = false;
    if (!database.ObjectExists(guid, typeName, exists))
        return false;
    if (!exists)
        return true;
    Record record;
    return (database.*find)(guid, record) && (database.*remove)(record, false);
}

// The row goes first, in one transaction with its tag links, params and attachment rows, so a
// failed delete leaves the document whole, files included; its data file and its own attachments'
// files follow. An attachment row without its document would name no file; one the server still
// lists, under another document it moved to, comes back with its data.
bool DeleteStoredDocument(AccountDatabase& database, const QString& guid)
{
    bool exists = false;
    if (!database.ObjectExists(guid, u"document"_s, exists))
        return false;
    if (!exists)
        return true;
    DocumentRecord document;
    AttachmentList attachments;
    if (!database.DocumentFromGuid(guid, document) || !database.GetDocumentAttachments(guid, attachments))
        return false;
    // The files go once the rows have; a run killed in between leaves files that no row names,
    // which the next run removes.
    return StoreWithFileMoves(database, [&](FileMoves& moves) {
        return DeleteDocumentFilesWhenKept(database, document, moves)
            && std::all_of(attachments.cbegin(), attachments.cend(),
                [&](const AttachmentBundle& attachment) { return database.DeleteAttachment(attachment, false); })
            && database.DeleteDocument(document, false);
    });
}

bool DeleteLocalObject(AccountDatabase& database, const DeletedGuidRecord& record)
{
    switch (record.guidType) {
    case GuidType::TagGroup:
        return DeleteStoredObject(
            database, record.guid, u"tag_group"_s, &IndexBase::TagGroupFromGuid, &IndexBase::DeleteTagGroup);
    case GuidType::Tag:
        return DeleteStoredObject(database, record.guid, u"tag"_s, &IndexBase::TagFromGuid, &IndexBase::DeleteTag);
    case GuidType::Style:
        return DeleteStoredObject(
            database, record.guid, u"style"_s, &IndexBase::StyleFromGuid, &IndexBase::DeleteStyle);
    case GuidType::Attachment:
        // The attachment's file stays.
        return DeleteStoredObject(
            database, record.guid, u"attachment"_s, &IndexBase::AttachmentFromGuid, &IndexBase::DeleteAttachment);
    case GuidType::Document:
        return DeleteStoredDocument(database, record.guid);
    case GuidType::Unknown:
        break;
    }
    return true;
}

bool ApplyDeletedGuid(const DeletedGuidRecord& record, SyncContext& context)
{
    const QString text = FormatMessageText(u"%1: %2"_s, GuidTypeName(record.guidType), record.guid);
    context.events.ReportStatus(text);
    if (!DeleteLocalObject(context.database, record)) {
        WriteLog(FormatMessageText(u"Failed to update object: %1"_s, text));
        return false;
    }
    return true;
}

// ---- local changes of the kinds that are never uploaded ----

// A local change cannot be sent, so it fails the kind on every run until it is gone.
template <typename List>
bool HasNoLocalChanges(SyncContext& context, bool (IndexBase::*readChanges)(List&), const QString& kindName)
{
    List changes;
    if (!(context.database.*readChanges)(changes)) {
        WriteLog(FormatMessageText(u"Failed to get modified objects: %1"_s, kindName));
        return false;
    }
    return changes.isEmpty();
}

// ---- the kinds ----

// The kinds whose objects come whole with their list have nothing to fetch ahead.
struct NoPrefetch
{
};

struct ListOnlyKind
{
    using Prefetch = NoPrefetch;
    template <typename List> static NoPrefetch MakePrefetch(SyncContext&, const List&) { return {}; }
    static bool CatchUp(SyncContext&) { return true; }
};

// The kinds whose objects' parts are fetched one by one: the next ones' while the current one is
// stored.
template <typename Bundle, bool (*Download)(KbServer&, Bundle&, DocumentPartFlags)> struct DataKind
{
    using Prefetch = DataPrefetch<Bundle>;
    static Prefetch MakePrefetch(SyncContext& context, const QList<Bundle>& records)
    {
        return Prefetch(
            context.fetch, Download,
            [&context](const Bundle& next) { return PartsToFetch(context.database, next, context.downloadAll); },
            records);
    }
};

struct DeletedGuidKind : ListOnlyKind
{
    using List = DeletedGuidList;
    static QString Name() { return u"deleted_guid"_s; }
    static constexpr auto FetchPage = &KbServer::GetDeletedGuidList;
    static bool Apply(const DeletedGuidRecord& record, SyncContext& context, NoPrefetch&)
    {
        return ApplyDeletedGuid(record, context);
    }
    // Deletions made here are not sent to the server.
    static bool ToServer(SyncContext& context)
    {
        return HasNoLocalChanges(context, &IndexBase::GetAllDeletedGuids, Name());
    }
};

struct TagGroupKind : ListOnlyKind
{
    using List = TagGroupList;
    static QString Name() { return u"tag_group"_s; }
    static constexpr auto FetchPage = &KbServer::GetTagGroupList;
    static bool Apply(const TagGroupRecord& record, SyncContext& context, NoPrefetch&)
    {
        return SaveRecord(record, context, Name(), u"Failed to find tag group: %1"_s, &IndexBase::UpdateTagGroup,
            &IndexBase::InsertTagGroup);
    }
    static bool ToServer(SyncContext& context)
    {
        return HasNoLocalChanges(context, &IndexBase::GetModifiedTagGroups, Name());
    }
};

struct TagKind : ListOnlyKind
{
    using List = TagList;
    static QString Name() { return u"tag"_s; }
    static constexpr auto FetchPage = &KbServer::GetTagList;
    static bool Apply(const TagRecord& record, SyncContext& context, NoPrefetch&)
    {
        return SaveRecord(
            record, context, Name(), u"Failed to find tag: %1"_s, &IndexBase::UpdateTag, &IndexBase::InsertTag);
    }
    static bool ToServer(SyncContext& context)
    {
        return HasNoLocalChanges(context, &IndexBase::GetModifiedTags, Name());
    }
};

struct StyleKind : ListOnlyKind
{
    using List = StyleList;
    static QString Name() { return u"style"_s; }
    static constexpr auto FetchPage = &KbServer::GetStyleList;
    static bool Apply(const StyleRecord& record, SyncContext& context, NoPrefetch&)
    {
        return SaveRecord(
            record, context, Name(), u"Failed to find style: %1"_s, &IndexBase::UpdateStyle, &IndexBase::InsertStyle);
    }
    static bool ToServer(SyncContext& context)
    {
        return HasNoLocalChanges(context, &IndexBase::GetModifiedStyles, Name());
    }
};

struct DocumentKind : DataKind<DocumentBundle, DownloadDocumentParts>
{
    using List = DocumentList;
    static QString Name() { return u"document"_s; }
    static constexpr auto FetchPage = &KbServer::GetDocumentList;
    static bool Apply(const DocumentBundle& record, SyncContext& context, Prefetch& prefetch)
    {
        return UpdateLocalDocument(
            record, context.events, context.database, context.server, context.downloadAll, &prefetch);
    }
    // The only kind whose local changes go to the server.
    static bool ToServer(SyncContext& context)
    {
        return SyncDocumentsToServer(context.events, context.database, context.server, Name());
    }
    // What the list by version does not bring: the server's version of the documents sent, and
    // with all data wanted, the data files that are missing here.
    static bool CatchUp(SyncContext& context)
    {
        const bool versions
            = TakeServerVersionsOfSentDocuments(context.events, context.database, context.server, GetCountPerPage());
        if (!context.downloadAll || context.events.ReadCanceled() || context.Stopped())
            return versions;
        return FetchMissingDocumentData(
                   context.events, context.database, context.server, context.fetch, kMaxObjectsPerKind)
            && versions;
    }
};

struct AttachmentKind : DataKind<AttachmentBundle, DownloadAttachmentParts>
{
    using List = AttachmentList;
    static QString Name() { return u"attachment"_s; }
    static constexpr auto FetchPage = &KbServer::GetAttachmentList;
    static bool Apply(const AttachmentBundle& record, SyncContext& context, Prefetch& prefetch)
    {
        return UpdateLocalAttachment(
            record, context.events, context.database, context.server, context.downloadAll, &prefetch);
    }
    static bool ToServer(SyncContext& context)
    {
        return HasNoLocalChanges(context, &IndexBase::GetModifiedAttachments, Name());
    }
    static bool CatchUp(SyncContext& context)
    {
        return !context.downloadAll
            || FetchMissingAttachmentData(
                context.events, context.database, context.server, context.fetch, kMaxObjectsPerKind);
    }
};

// ---- paging and applying, the same for every kind ----

// The version to keep after a kind's objects were applied: the highest one applied, or, when some
// failed, the one just below the lowest that failed, so that it is tried again next time while the
// others after it are only compared. Nothing is kept when that would not move forward.
class AppliedVersions final
{
public:
    void Applied(qint64 version) { highestApplied_ = std::max(highestApplied_, version); }
    void Failed(qint64 version) { lowestFailed_ = std::min(lowestFailed_.value_or(version), version); }
    bool AnyFailed() const { return lowestFailed_.has_value(); }

    std::optional<qint64> ToKeep(qint64 localVersion) const
    {
        if (!lowestFailed_)
            return highestApplied_;
        if (*lowestFailed_ == std::numeric_limits<qint64>::min() || *lowestFailed_ - 1 <= localVersion)
            return std::nullopt;
        return *lowestFailed_ - 1;
    }

private:
    qint64 highestApplied_ = -1;
    std::optional<qint64> lowestFailed_;
};

// Appends the objects changed after the local version, page by page. Each page starts above the
// previous start and above every version seen, so the paging always moves on; it ends at a short
// page. A failed page ends it too, with the objects of the earlier pages kept. A list that goes on
// and on ends at kMaxObjectsPerKind objects: they are applied, and the next sync goes on from
// there. A cancel is seen between pages.
// An element the server call skipped as unreadable has no version to go by: it counts as failed at
// its page's start, the lowest version the page may hold, so the version kept stays below it.
// Nothing lies above the last version: a kind kept there asks from it again, and a full page of it
// cannot be followed, which fails the list.
template <typename Kind>
bool FetchChanged(SyncContext& context, qint64 localVersion, typename Kind::List& records, AppliedVersions& versions)
{
    constexpr qint64 kLastVersion = std::numeric_limits<qint64>::max();
    const int count = GetCountPerPage();
    qint64 start = localVersion < kLastVersion ? localVersion + 1 : kLastVersion;
    for (;;) {
        context.events.ReportStatus(FormatMessageText(u"Start Version: %1"_s, QString::number(start)));
        const qsizetype before = records.size();
        if (!(context.server.*Kind::FetchPage)(count, start, records)) {
            if (!context.server.GetClient().WasStopped()) {
                WriteLog(FormatMessageText(u"Failed to get object list: CountPerPage=%1, Version=%2"_s,
                    QString::number(count), QString::number(localVersion)));
            }
            return false;
        }
        const qsizetype unreadable = context.server.GetUnreadableCount();
        if (unreadable > 0)
            versions.Failed(start);
        qint64 highest = start;
        for (qsizetype i = before; i < records.size(); ++i)
            highest = std::max(highest, records.at(i).version);
        if (records.size() - before + unreadable < count || context.events.ReadCanceled())
            return true;
        if (records.size() >= kMaxObjectsPerKind) {
            WriteLog(FormatMessageText(u"Object list of %1 stops at %2 objects; the next sync goes on from there"_s,
                Kind::Name(), QString::number(records.size())));
            context.moreToCome = true;
            return true;
        }
        if (start == kLastVersion) {
            WriteLog(FormatMessageText(
                u"Object list of %1 cannot go on past version %2"_s, Kind::Name(), QString::number(start)));
            return false;
        }
        start = highest < kLastVersion ? highest + 1 : kLastVersion;
    }
}

// Applies the fetched objects in the server's order and then keeps their version. An object that
// fails fails alone: the others are applied, and the kind ends as failed. A list page that fails
// keeps what the pages before it brought, and the kind ends as failed too. A cancel ends the kind
// without keeping its version, so it is fetched again from the same place next time. A server
// that stops answering ends the kind as failed at once: the objects not applied yet count as failed
// ones, so the version kept stays below them.
template <typename Kind> bool SyncKindToLocal(SyncContext& context, qint64 localVersion)
{
    typename Kind::List records;
    AppliedVersions versions;
    const bool fetched = FetchChanged<Kind>(context, localVersion, records, versions);
    if (context.events.ReadCanceled())
        return true;
    if (context.Stopped())
        return false;
    const int total = int(records.size());
    if (total == 0)
        return fetched && !versions.AnyFailed();
    typename Kind::Prefetch prefetch = Kind::MakePrefetch(context, records);
    for (int i = 0; i < total; ++i) {
        // The fetches ahead are stopped as canceled ones, not dropped as unwanted: the log says so.
        if (context.events.IsCanceled()) {
            context.fetch.Cancel();
            return true;
        }
        if (context.Stopped()) {
            for (; i < total; ++i)
                versions.Failed(records.at(i).version);
            break;
        }
        const auto& record = records.at(i);
        if (ApplyGuarded([&] { return Kind::Apply(record, context, prefetch); }))
            versions.Applied(record.version);
        else
            versions.Failed(record.version);
        context.events.SetItemProgress(i + 1, total);
    }
    const std::optional<qint64> version = versions.ToKeep(localVersion);
    const bool kept = !version || SetLocalVersion(context.database, Kind::Name(), *version);
    return kept && !versions.AnyFailed() && fetched;
}

// A kind that fails still offers its local changes: one object the server sends that cannot be
// applied must not hold back every upload. Nor does a change that cannot go up hold back what the
// kind catches up on afterwards.
template <typename Kind> bool SyncKind(SyncContext& context, qint64 localVersion)
{
    if (context.events.ReadCanceled())
        return true;
    bool synced = true;
    if (!SyncKindToLocal<Kind>(context, localVersion)) {
        WriteLog(FormatMessageText(u"Failed to sync objects to local: %1"_s, Kind::Name()));
        synced = false;
    }
    if (context.events.ReadCanceled())
        return synced;
    if (context.Stopped())
        return false;
    if (!Kind::ToServer(context)) {
        WriteLog(FormatMessageText(u"Failed to sync objects to server: %1"_s, Kind::Name()));
        synced = false;
    }
    if (context.events.ReadCanceled())
        return synced;
    if (context.Stopped())
        return false;
    return Kind::CatchUp(context) && synced;
}

struct KindStep
{
    SyncPhase phase;
    QString kindName;
    bool (*sync)(SyncContext&, qint64);
    // The kind's objects in the plural, for the line that ends a kind that failed.
    QString plural;
};

// The last line of a kind that failed: a sentence that says what the person does about it when a
// full or read-only disk is why.
QString KindFailureLine(const QString& plural)
{
    if (const DiskProblem disk = DiskProblemMet(); disk != DiskProblem::None) {
        return FormatMessageText(
            u"The %1 were not all synced: %2; %3, then sync again."_s, plural, DiskProblemText(disk), DiskProblemFix(disk));
    }
    return FormatMessageText(u"The %1 were not all synced; the next sync tries again."_s, plural);
}

} // namespace

int ReadIniInt(const QString& section, const QString& key, int defaultValue, const QString& iniPath)
{
    // No path: the file is neither in the home nor shipped.
    IniFile ini;
    if (iniPath.isEmpty() || !ini.LoadFile(iniPath))
        return defaultValue;
    return ini.GetInt(section, key, defaultValue);
}

int ReadCountPerPage(const QString& iniPath)
{
    const int count = ReadIniInt(u"Common"_s, u"CountPerPage"_s, kDefaultCountPerPage, iniPath);
    return count < 1 ? kDefaultCountPerPage : count;
}

int GetCountPerPage()
{
    static const int count = ReadCountPerPage(ShippedFilePath(u"NuoPadSync.ini"_s));
    return count;
}

int SyncAll(SyncEvents& events, KbServer& server, AccountDatabase& database, bool downloadAll)
{
    const KindStep steps[] = {
        { SyncPhase::DeletedGuids, DeletedGuidKind::Name(), SyncKind<DeletedGuidKind>, u"deletions"_s },
        { SyncPhase::TagGroups, TagGroupKind::Name(), SyncKind<TagGroupKind>, u"tag groups"_s },
        { SyncPhase::Tags, TagKind::Name(), SyncKind<TagKind>, u"tags"_s },
        { SyncPhase::Styles, StyleKind::Name(), SyncKind<StyleKind>, u"styles"_s },
        { SyncPhase::Documents, DocumentKind::Name(), SyncKind<DocumentKind>, u"documents"_s },
        { SyncPhase::Attachments, AttachmentKind::Name(), SyncKind<AttachmentKind>, u"attachments"_s },
    };
    // Every kind starts from the version read before the first one runs; a kind whose version
    // cannot be read fails.
    std::optional<qint64> versions[std::size(steps)];
    for (size_t i = 0; i < std::size(steps); ++i)
        versions[i] = ReadLocalVersion(database, steps[i].kindName);

    // A kind that fails holds back none of the kinds after it; the sync ends as failed. A server
    // that stopped answering holds them all back: they are fetched next time. So does a damaged
    // index: nothing more is written to it.
    BackgroundFetch fetch(server);
    SyncContext context { events, database, server, fetch, downloadAll };
    bool failed = false;
    for (size_t i = 0; i < std::size(steps); ++i) {
        events.SetPhase(steps[i].phase);
        if (!versions[i] || !steps[i].sync(context, *versions[i])) {
            WriteLog(KindFailureLine(steps[i].plural));
            failed = true;
        }
        if (context.Stopped() || database.Fault().problem != IndexProblem::None)
            return SyncExitFailed;
        // A cancel during the last kind leaves nothing more to skip.
        if (i + 1 < std::size(steps) && events.ReadCanceled())
            return SyncExitCanceled;
    }
    if (failed)
        return SyncExitFailed;
    return context.moreToCome ? SyncExitMoreToSync : SyncExitSuccess;
}
