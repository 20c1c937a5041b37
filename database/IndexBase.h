#pragma once

#include "common/StringUtils.h"
#include "database/CppSQLite3.h"
#include "database/Records.h"

#include <QString>

#include <functional>
#include <optional>

// The index database of one knowledge base: one SQLite file with the nine NUO_ tables. Both
// programs may hold the same file open at once; SQLite's locks and the busy timeout are the only
// coordination, and no statement runs inside a transaction.
//
// Every operation returns false and logs the reason instead of throwing: a failed statement
// writes two lines, the SQLite message and then the statement. Values reach statements only as
// SqlValue literals (database/SqlStatement.h): put into the "%s"/"%d" slots of a template by
// FillSQL, or into the markers of a condition by FormatMessageText. Either way the values go in
// last and once: a statement that already holds values is never filled again, since a value may
// itself contain "%s" or "%1".
class IndexBase
{
public:
    IndexBase() = default;
    virtual ~IndexBase();
    IndexBase(const IndexBase&) = delete;
    IndexBase& operator=(const IndexBase&) = delete;

    // Opens (creating when missing) the file and makes sure of the nine tables, creating a missing
    // one from its definition file sql/<table>.sql. The deleted-items location names the folder of
    // deleted documents, which some queries leave out.
    virtual bool Open(const QString& databasePath, const QString& deletedItemsLocation);
    void Close();
    // How long a statement waits on the other program's lock before it fails with SQLITE_BUSY;
    // 60000 ms unless changed.
    void SetBusyTimeout(int milliseconds);

    // Runs every statement of the text. True when it ran, whether or not it changed a row.
    bool ExecSQL(const QString& sql);
    // The same, logging `loggedSql` in place of the statement on failure: for statements that
    // carry a secret, such as the stored password, logged with the value masked.
    bool ExecSQL(const QString& sql, const QString& loggedSql);
    // Two log lines, the SQLite message and the context; always false.
    static bool LogSQLException(const CppSQLite3Exception& exception, const QString& context);
    bool CheckTable(const QString& table);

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
    bool SQLToTagGroupList(const QString& sql, TagGroupList& list);
    bool SQLToTagList(const QString& sql, TagList& list);
    bool SQLToStyleList(const QString& sql, StyleList& list);
    bool SQLToAttachmentList(const QString& sql, AttachmentList& list);
    bool SQLToMetaList(const QString& sql, MetaList& list);
    bool SQLToDocumentList(const QString& sql, DocumentList& list);
    bool SQLToDeletedGuidList(const QString& sql, DeletedGuidList& list);
    bool SQLToDocumentParamList(const QString& sql, DocumentParamList& list);
    // The text of the given column of every row.
    bool SQLToStringList(const QString& sql, int column, StringArray& list);

    bool GetTagGroupTags(const QString& tagGroupGuid, TagList& tags);
    bool GetAllDeletedGuids(DeletedGuidList& list);

    // True when the statement gives a row; false when it gives none or fails (logged).
    bool HasRecord(const QString& sql);
    // The column of the first row (empty for NULL); false, with the text untouched, when there is no
    // row or the statement fails.
    bool SQLToString(const QString& sql, int column, QString& text);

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

private:
    // Runs the query and hands every row to readRow; false when it fails (logged with the
    // statement), with the rows before the failure already handed over.
    bool ForEachRow(const QString& sql, const std::function<void(const CppSQLite3Query&)>& readRow);
    // The title test itself: nullopt when it cannot be run (logged).
    std::optional<bool> QueryTitleExists(const QString& location, const QString& title);

    CppSQLite3DB database_;
    // The folder of deleted documents, left out by some queries.
    QString deletedItemsLocation_;
};
