#pragma once

#include "common/StringUtils.h"
#include "database/CppSQLite3.h"
#include "database/IndexFault.h"
#include "database/Records.h"
#include "database/SqlStatement.h"

#include <QString>

#include <chrono>
#include <functional>
#include <optional>

// A post of a document's parts as noted before it is sent (IndexBase::NoteDocumentPost).
struct DocumentPostNote
{
    // The parts posted, as flags (info 1, data 2, params 4).
    quint32 parts = 0;
    // The row's parts as posted.
    DocumentPartDigests posted;
    // Whether the server had the document, and its parts then: those the post replaces.
    bool serverKnown = false;
    DocumentPartDigests replaced;

    bool operator==(const DocumentPostNote&) const = default;
};

// The index database of one knowledge base: one SQLite file with the nine NUO_ tables. Both
// programs may hold the same file open at once; SQLite's locks and the busy timeout are the only
// coordination. What belongs together (one object's row, tag links and params; every step of one
// delete) is written in one short transaction, so the other program and a crash see all of it or
// none; no transaction is ever held while the programs wait for anything else.
//
// Every operation returns false and logs the reason instead of throwing: a failed statement
// writes two lines, the SQLite message and then the statement. Values reach statements only as
// SqlValues (database/SqlStatement.h): bound to the "%s"/"%d" slots of a template (an
// SqlStatement, which the connection compiles once), or as literals put into the slots by
// FillSQL. Either way the values go in last and once: a statement that already holds values is
// never filled again, since a value may itself contain "%s" or "%1".
class IndexBase
{
public:
    IndexBase() = default;
    virtual ~IndexBase();
    IndexBase(const IndexBase&) = delete;
    IndexBase& operator=(const IndexBase&) = delete;

    // The time SQLite's quick check of an index may take when it is opened: enough for an index of
    // some hundred thousand documents on a slow disk; a larger one is checked that far.
    static constexpr std::chrono::milliseconds kOpenCheckBound { 2000 };

    // Opens an index that exists, and only one that is whole: a file (no folder) of more than 0
    // bytes, a database, all nine tables there and nothing found by SQLite's quick check. Nothing
    // is created or changed in a file that fails: the open fails with the fault kept (Fault) and
    // logged in its words, the file named. The deleted-items location names the folder of deleted
    // documents, which some queries leave out.
    virtual bool Open(const QString& databasePath, const QString& deletedItemsLocation);
    // Makes a new index with the nine tables from their definition files sql/<table>.sql, then
    // opens it. The file is made whole beside the path and moved there only when complete, so the
    // path never holds half an index; nothing at the path is ever replaced: anything there fails.
    bool Create(const QString& databasePath, const QString& deletedItemsLocation);
    void Close();
    // Why the index cannot be used: what the last Open or Create found, or else the first damage a
    // statement met since (a damaged page read mid-run). None while all is well.
    const IndexFault& Fault() const { return fault_; }
    // How long a statement waits on the other program's lock before it fails with SQLITE_BUSY;
    // 60000 ms unless changed.
    void SetBusyTimeout(int milliseconds);

    // Runs every statement of literal SQL, or the statement of a template with its values. True
    // when it ran, whether or not it changed a row.
    bool ExecSQL(const SqlStatement& statement);
    // The same, logging `loggedStatement` in place of the statement on failure: for statements
    // that carry a secret, such as the stored password, logged with the value masked.
    bool ExecSQL(const SqlStatement& statement, const SqlStatement& loggedStatement);
    // Runs the steps in one transaction: "BEGIN IMMEDIATE" takes the write lock first (waiting up
    // to the busy timeout), so the steps never meet the other program's lock halfway. True only
    // when the steps succeed and the transaction commits; otherwise nothing of the steps stays.
    // Called inside another transaction it keeps its own steps whole within it (a savepoint).
    bool RunInTransaction(const std::function<bool()>& steps);
    // How many transactions (or steps within one) RunInTransaction has rolled back on this
    // connection: what was read inside them may be gone.
    int RolledBackTransactions() const { return rollbacks_; }
    // Two log lines, the SQLite message and the context; always false. Keeps the failure's code.
    // Damage the exception reports becomes the index's fault, named in a third line, when it has
    // none yet. A full or read-only disk under it is named in a third line instead, and noted for
    // the run (NoteDiskProblem); it is no fault of the file.
    bool LogSQLException(const CppSQLite3Exception& exception, const QString& context);
    // What the last failure here was, by its SQLite result code, so a caller can tell the person
    // why; None while nothing has failed since the connection opened or ForgetLastFailure.
    enum class Failure
    {
        None,
        // The other program held the database past the busy timeout.
        Busy,
        // SQLite said full, or the disk has no space left.
        DiskFull,
        // The file or its folder cannot be written to (permissions).
        ReadOnly,
        // The disk is mounted read-only.
        ReadOnlyDisk,
        Other,
    };
    Failure LastFailure() const;
    void ForgetLastFailure()
    {
        lastFailureCode_ = 0;
        lastDiskProblem_ = DiskProblem::None;
    }

    // Statement templates; the "%s" slots they keep are for FillSQL.
    // "select <columns> from <table>"
    static QString FormatSelectSQL(const QString& table, const QString& columns);
    // "select <columns> from <table> where <condition>"
    static QString FormatSelectWhereSQL(const QString& table, const QString& columns, const QString& condition);
    // "insert into <table> (<columns>) values (<value slots>)"
    static QString FormatInsertSQL(const QString& table, const QString& columns, const QString& valueSlots);
    // "update <table> set <assignments> where <key column>=%s"
    static QString FormatUpdateSQL(const QString& table, const QString& assignments, const QString& keyColumn);
    // "delete from <table> where <key column>=%s"
    static QString FormatDeleteSQL(const QString& table, const QString& keyColumn);

    // Readers: each runs a statement that selects its table's full column list in schema order and
    // appends one record per row, without emptying the list first. The four name-ordered lists are
    // sorted whole afterwards. On failure the rows read so far stay in the list, unsorted.
    bool SQLToTagGroupList(const SqlStatement& sql, TagGroupList& list);
    bool SQLToTagList(const SqlStatement& sql, TagList& list);
    bool SQLToStyleList(const SqlStatement& sql, StyleList& list);
    bool SQLToAttachmentList(const SqlStatement& sql, AttachmentList& list);
    bool SQLToMetaList(const SqlStatement& sql, MetaList& list);
    bool SQLToDocumentList(const SqlStatement& sql, DocumentList& list);
    bool SQLToDeletedGuidList(const SqlStatement& sql, DeletedGuidList& list);
    bool SQLToDocumentParamList(const SqlStatement& sql, DocumentParamList& list);
    // The text of the given column of every row.
    bool SQLToStringList(const SqlStatement& sql, int column, StringArray& list);

    bool GetTagGroupTags(const QString& tagGroupGuid, TagList& tags);
    bool GetAllDeletedGuids(DeletedGuidList& list);
    bool GetAllAttachments(AttachmentList& list);

    // True when the statement gives a row; false when it gives none or fails (logged).
    bool HasRecord(const SqlStatement& sql);
    // The column of the first row (empty for NULL); false, with the text untouched, when there is no
    // row or the statement fails.
    bool SQLToString(const SqlStatement& sql, int column, QString& text);

    // Appends the tag GUIDs linked to the document.
    bool GetDocumentTagGuids(const QString& documentGuid, StringArray& tagGuids);
    // The tag GUIDs in ascending code-unit order joined with ';'; empty when there are none or
    // they cannot be read.
    QString GetDocumentTagGuidsText(const QString& documentGuid);
    // Appends the document's parameter rows.
    bool GetDocumentParams(const QString& documentGuid, DocumentParamList& params);

    // Records a deleted object for the server, stamped now.
    bool LogDeletedGuid(const QString& guid, GuidType type);
    // LogDeletedGuid for each; a failure is logged as a warning and the rest go on. Always true.
    bool LogDeletedGuids(const StringArray& guids, GuidType type);

    // Raw inserts: the record is stored exactly as it is, version included.
    bool InsertTagGroup(const TagGroupRecord& record);
    bool InsertTag(const TagRecord& record);
    bool InsertStyle(const StyleRecord& record);
    // Refuses a record without a location.
    bool InsertDocument(const DocumentRecord& record);
    // Warns when the record's info MD5 is stale and stores it all the same.
    bool InsertAttachment(const AttachmentRecord& record);

    // A new local document: new GUID, every time stamped with one "now", the title made unique in
    // its location, MD5 texts computed, version -1. The record holds the new document afterwards.
    bool CreateDocument(const QString& title, const QString& name, const QString& location, const QString& url,
        const QString& author, const QString& keywords, const QString& type, const QString& owner,
        const QString& fileType, const QString& styleGuid, int iconIndex, int sync, int protect,
        DocumentRecord& record);
    bool CreateDocumentShort(
        const QString& title, const QString& name, const QString& location, const QString& url, DocumentRecord& record);

    // True when a document of the location has the title, compared without regard to case; a
    // title that cannot be tested counts as taken.
    bool TitleExistsInLocation(const QString& location, const QString& title);
    // Makes the title unique in the location: a number suffix "_<n>" is dropped, then "_2", "_3",
    // ... are tried. False, with the title as last tried, when a test fails or no free title is
    // found within a bounded number of tries.
    bool MakeUniqueTitle(const QString& location, QString& title);

    // The MD5 texts that say whether a part of an object changed; empty for an empty part.
    QString CalcDocumentInfoMD5(const DocumentRecord& document);
    QString CalcDocumentParamMD5(const DocumentRecord& document);
    static QString CalcAttachmentInfoMD5(const AttachmentRecord& attachment);

    // ---- Updates, deletes, re-stamps, links, params, META, queries (IndexBaseModifies.cpp,
    // IndexBaseDeletes.cpp, IndexBaseTagsParams.cpp, IndexBaseQueries.cpp, IndexBaseSyncQueries.cpp)

    // Store the record over the row of its GUID, every column but the GUID as the record holds it,
    // version included. A GUID that is not stored changes nothing and succeeds.
    bool UpdateTagGroup(const TagGroupRecord& record);
    bool UpdateTag(const TagRecord& record);
    bool UpdateStyle(const StyleRecord& record);
    bool UpdateDocument(const DocumentRecord& record);
    // The attachment's document GUID is never changed.
    bool UpdateAttachment(const AttachmentRecord& record);

    // Re-stamps mark a local change for upload: fresh times and MD5 texts, version -1, stored with
    // UpdateDocument. The record is changed in place.
    bool UpdateDocumentInfo(DocumentRecord& document);
    // The data MD5 is that of the file; empty when it cannot be read.
    bool UpdateDocumentData(DocumentRecord& document, const QString& dataFilePath);
    // Stamps and stores the param MD5 only when it changed.
    bool UpdateDocumentParamMD5(DocumentRecord& document);

    // Deletes of the synchronised kinds. With logDeleted set the GUID is recorded in the deleted
    // log (and a tag group's tags go with it). Every step of one delete runs in one transaction,
    // so a failed delete leaves the database as it was. Removing a tag or a style re-stamps the
    // documents that carried it.
    bool DeleteTagGroup(const TagGroupRecord& record, bool logDeleted);
    bool DeleteTag(const TagRecord& record, bool logDeleted);
    bool DeleteStyle(const StyleRecord& record, bool logDeleted);
    // Removes the document's tag links, params and row; its attachments stay.
    bool DeleteDocument(const DocumentRecord& record, bool logDeleted);
    bool DeleteAttachment(const AttachmentRecord& record, bool logDeleted);
    // Deletes every document whose location begins with the prefix (compared as LIKE does, ASCII
    // letters without regard to case), with their tag links, logging their GUIDs as deleted. An
    // empty prefix is refused.
    bool DeleteDocumentsByLocation(const QString& locationPrefix);
    // Removes the document's tag links and re-stamps it.
    bool DeleteDocumentTags(DocumentRecord& document);
    bool DeleteDocumentParams(const QString& documentGuid);

    // Replaces the document's tag links, all or none; each change re-stamps it.
    bool SetDocumentTags(DocumentRecord& document, const StringArray& tagGuids);

    // Param names are upper-cased, so callers see them without regard to case. A missing param
    // gives the default; found (when given) says whether it is stored.
    bool GetDocumentParam(const QString& documentGuid, const QString& name, QString& value,
        const QString& defaultValue = {}, bool* found = nullptr);
    // Updates or inserts one param; an unchanged value writes nothing. Nothing is written when
    // the current value cannot be read. With updateMD5 the document is re-stamped afterwards.
    bool SetDocumentParam(DocumentRecord& document, const QString& name, const QString& value, bool updateMD5);
    // Replaces every param of the document, then stamps the param MD5, in one transaction.
    // Failures of single params are logged and the others stored; false only when nothing could
    // be stored.
    bool SetDocumentParams(DocumentRecord& document, const DocumentParamList& params);

    // META entries by name and key, both upper-cased. A missing entry gives the default.
    bool LookupMeta(const QString& name, const QString& key, QString& value, const QString& defaultValue = {},
        bool* found = nullptr);
    // The default also when the read fails.
    QString GetMeta(const QString& name, const QString& key, const QString& defaultValue = {});
    // Updates or inserts; an unchanged value (an empty one for a missing entry too) writes nothing.
    // Nothing is written when the current value cannot be read.
    bool SetMeta(const QString& name, const QString& key, const QString& value);
    qint64 GetMetaInt64(const QString& name, const QString& key, qint64 defaultValue);
    bool SetMetaInt64(const QString& name, const QString& key, qint64 value);

    // Documents of exactly this folder, compared as LIKE does (ASCII letters without regard to
    // case); '%' and '_' in the location match only themselves.
    bool GetDocumentsByLocation(const QString& location, DocumentList& documents);
    bool GetDocumentsByTag(const QString& tagGuid, DocumentList& documents);
    bool GetDocumentsByStyle(const QString& styleGuid, DocumentList& documents);
    // The attachments of one document, sorted by name.
    bool GetDocumentAttachments(const QString& documentGuid, AttachmentList& attachments);

    // True only when a row was found; the record is left alone otherwise. An empty GUID is logged.
    bool TagGroupFromGuid(const QString& guid, TagGroupRecord& record);
    bool TagFromGuid(const QString& guid, TagRecord& record);
    bool StyleFromGuid(const QString& guid, StyleRecord& record);
    bool DocumentFromGuid(const QString& guid, DocumentRecord& record);
    bool AttachmentFromGuid(const QString& guid, AttachmentRecord& record);

    // The local changes: rows with version -1.
    bool GetModifiedTagGroups(TagGroupList& list);
    bool GetModifiedTags(TagList& list);
    bool GetModifiedStyles(StyleList& list);
    bool GetModifiedDocuments(DocumentList& list);
    bool GetModifiedAttachments(AttachmentList& list);

    // Rows whose modified time (documents: info, data or param time; attachments: info or data
    // time) is the given time or later.
    bool GetTagGroupsModifiedSince(const QDateTime& time, TagGroupList& list);
    bool GetTagsModifiedSince(const QDateTime& time, TagList& list);
    bool GetStylesModifiedSince(const QDateTime& time, StyleList& list);
    bool GetDocumentsModifiedSince(const QDateTime& time, DocumentList& list);
    bool GetAttachmentsModifiedSince(const QDateTime& time, AttachmentList& list);

    // By object type name ("tag_group", "tag", "style", "document", "attachment", without regard
    // to case). ObjectExists fails, leaving exists alone, for another name, a failed read and a
    // GUID stored more than once.
    bool ObjectExists(const QString& guid, const QString& typeName, bool& exists);
    bool SetObjectVersion(const QString& guid, const QString& typeName, qint64 version);
    // After an upload: sets the version only while the row still holds version -1 and the info,
    // data and param MD5 texts of the uploaded record, so a change made while the upload ran stays
    // a local change. True when the statement ran, whether or not the row was reset.
    bool SetUploadedDocumentVersion(const DocumentRecord& uploaded, qint64 version);
    // A row whose parts are the server's record's (the same MD5 texts) takes the record's version,
    // so that it tells which state of the server's it holds, unless it is a local change (version
    // -1), which keeps waiting for its upload. True when the statement ran, whether or not the row
    // took it.
    bool TakeServerVersion(const DocumentRecord& server);
    bool TakeServerVersion(const AttachmentRecord& server);
    // The GUIDs of the documents whose rows hold the version.
    bool GetDocumentGuidsAtVersion(qint64 version, StringArray& guids);
    // The parts of a document as this side last had them from the server, while the document is a
    // local change: the MD5 texts its row held when it became one (the database keeps them itself,
    // whichever program made the change), or those of a later state of the server's that a sync
    // took in. Forgotten when the row is sent or deleted. found is false when they are not known,
    // as for a change an older build made; false when they cannot be read.
    bool GetServerPartsSeen(const QString& documentGuid, DocumentPartDigests& parts, bool& found);
    // Also forgets a post noted for the document (NoteDocumentPost): this state of the server's is
    // later than the post.
    bool SetServerPartsSeen(const QString& documentGuid, const DocumentPartDigests& parts);
    // What an upload is about to post of a local change, written before the post, so that a post
    // the server took is known as such even when the row cannot be marked sent afterwards (a full
    // or read-only disk, another program holding the index's write lock, a run killed in between).
    // Kept while the row is marked sent (version 0); forgotten when it takes another version or a
    // later state of the server's (SetServerPartsSeen), or is deleted. found is false when there is
    // none, or an entry of another form.
    bool NoteDocumentPost(const QString& documentGuid, const DocumentPostNote& post);
    bool GetDocumentPost(const QString& documentGuid, DocumentPostNote& post, bool& found);
    // An attachment the server moved to another document follows it (UpdateAttachment keeps the
    // document it had).
    bool SetAttachmentDocument(const QString& attachmentGuid, const QString& documentGuid);

    // Appends every document of exactly this location text but the one of that GUID (an empty
    // GUID leaves none out); only the two columns are read, as this runs for every stored document.
    bool GetDocumentPlaces(const QString& location, const QString& exceptGuid, QList<DocumentPlace>& places);
    // Appends the GUID, location and data file name of every document, in the order stored; only
    // those three columns are read, as this runs over the whole table.
    bool GetDocumentFileRows(QList<DocumentFileRow>& rows);
    // The same of the rows of one GUID (the empty one included).
    bool GetDocumentFileRowsOf(const QString& documentGuid, QList<DocumentFileRow>& rows);
    // Every location with its number of documents, in code-point order.
    bool GetAllLocationsWithCount(LocationCountList& list);
    // Calendar documents whose start or end lies in [start, end] or that span the whole range.
    bool GetCalendarDocuments(const QDateTime& start, const QDateTime& end, DocumentList& documents);

protected:
    // Closes the connection and keeps the fault, logged when it is new; always false.
    bool Refuse(const IndexFault& fault);

private:
    // The SQLite message and the context.
    static void WriteExceptionLines(const CppSQLite3Exception& exception, const QString& context);
    // Runs the table's definition file; false when it cannot be read (not logged) or fails (logged).
    bool CreateTable(const QString& table);
    // Runs the query and hands every row to readRow; false when it fails (logged with the
    // statement), with the rows before the failure already handed over.
    bool ForEachRow(const SqlStatement& sql, const std::function<void(const CppSQLite3Query&)>& readRow);
    // Makes the connection keep the server's parts of each document that becomes a local change.
    bool KeepServerPartsOfLocalChanges();
    // The title test itself: nullopt when it cannot be run (logged).
    std::optional<bool> QueryTitleExists(const QString& location, const QString& title);

    CppSQLite3DB database_;
    QString databasePath_;
    IndexFault fault_;
    // The folder of deleted documents, left out by some queries.
    QString deletedItemsLocation_;
    // How many RunInTransaction calls are running, one inside the other.
    int transactionDepth_ = 0;
    int rollbacks_ = 0;
    int lastFailureCode_ = 0;
    DiskProblem lastDiskProblem_ = DiskProblem::None;
};
