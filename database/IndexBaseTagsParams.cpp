#include "common/AppEnvironment.h"
#include "common/MessageText.h"
#include "common/NumberText.h"
#include "database/IndexBase.h"
#include "database/IndexTables.h"
#include "database/SqlStatement.h"

using namespace Qt::StringLiterals;

namespace {

void Log(const QString& text)
{
    GetAppEnvironment()->WriteLog(text);
}

// The value of the first row read, or the default when there is none; more rows than one are
// logged with the warning about the name and the first is taken.
template <typename List>
void TakeFirstValue(const List& rows, const QString& defaultValue, const QString& duplicateWarning, const QString& name,
    QString& value, bool* found)
{
    if (rows.isEmpty()) {
        value = defaultValue;
        return;
    }
    if (rows.size() > 1)
        Log(FormatMessageText(duplicateWarning, name));
    value = rows.first().value;
    if (found)
        *found = true;
}

bool InsertDocumentTag(IndexBase& db, DocumentRecord& document, const QString& tagGuid)
{
    if (tagGuid.isEmpty()) {
        Log(u"NULL Pointer or empty tag guid: insert into nuo_document_tag,!"_s);
        return false;
    }
    if (!db.ExecSQL(SqlStatement(
            InsertTemplate(DocumentTagTable()), { SqlValue::Text(document.guid), SqlValue::Text(tagGuid) })))
        return false;
    return db.UpdateDocumentInfo(document);
}

// The stored passwords, the folder's own and a typed one, are logged masked, in the statement and
// in the failure line alike.
bool IsSecretMeta(const QString& upperName, const QString& upperKey)
{
    return upperName == u"ACCOUNT"_s && (upperKey == u"PASSWORD"_s || upperKey == u"TYPEDPASSWORD"_s);
}

const QString kMaskedValue = u"********"_s;

} // namespace

bool IndexBase::SetDocumentTags(DocumentRecord& document, const StringArray& tagGuids)
{
    // Half the links would be stamped as a local change and uploaded in place of the whole.
    return RunInTransaction([&] {
        if (!DeleteDocumentTags(document)) {
            Log(u"Failed to delete document tags"_s);
            return false;
        }
        for (const QString& tagGuid : tagGuids) {
            if (!InsertDocumentTag(*this, document, tagGuid)) {
                Log(u"Failed to insert document-tag record!"_s);
                return false;
            }
        }
        return true;
    });
}

bool IndexBase::GetDocumentParam(
    const QString& documentGuid, const QString& name, QString& value, const QString& defaultValue, bool* found)
{
    if (found)
        *found = false;
    const IndexTable& table = DocumentParamTable();
    const SqlStatement sql(FormatSelectWhereSQL(table.Name(), table.Columns(), u"DOCUMENT_GUID=%s and PARAM_NAME=%s"_s),
        { SqlValue::Text(documentGuid), SqlValue::Text(name.toUpper()) });
    DocumentParamList params;
    if (!SQLToDocumentParamList(sql, params)) {
        Log(FormatMessageText(u"Failed tog get document param: %1"_s, name));
        return false;
    }
    TakeFirstValue(params, defaultValue, u"Warning: too more param: %1"_s, name, value, found);
    return true;
}

bool IndexBase::SetDocumentParam(DocumentRecord& document, const QString& name, const QString& value, bool updateMD5)
{
    if (document.guid.isEmpty()) {
        Log(FormatMessageText(u"Failed to modify document param %1: document guid is empty!"_s, name));
        return false;
    }
    if (name.isEmpty()) {
        Log(FormatMessageText(u"Failed to modify document param %1: param name is empty!"_s, name));
        return false;
    }
    // A param that cannot be read is not taken for a missing one: inserting then would add a
    // second row beside the first, which reads would keep finding first.
    QString current;
    bool found = false;
    if (!GetDocumentParam(document.guid, name, current, {}, &found))
        return false;
    if (current == value)
        return true;
    const SqlStatement sql = found
        ? SqlStatement(u"update NUO_DOCUMENT_PARAM set PARAM_VALUE=%s where DOCUMENT_GUID=%s and PARAM_NAME=%s"_s,
            { SqlValue::Text(value), SqlValue::Text(document.guid), SqlValue::Text(name.toUpper()) })
        : SqlStatement(InsertTemplate(DocumentParamTable()),
            { SqlValue::Text(document.guid), SqlValue::Text(name.toUpper()), SqlValue::Text(value) });
    if (!ExecSQL(sql)) {
        Log(FormatMessageText(u"Failed to update document %1 param: %2"_s, document.title, name));
        return false;
    }
    return updateMD5 ? UpdateDocumentParamMD5(document) : true;
}

bool IndexBase::SetDocumentParams(DocumentRecord& document, const DocumentParamList& params)
{
    // The params and their MD5 are stored together, so no reader sees the params half replaced.
    return RunInTransaction([&] {
        DeleteDocumentParams(document.guid);
        for (const DocumentParamRecord& param : params) {
            if (!SetDocumentParam(document, param.name, param.value, false))
                Log(FormatMessageText(u"Failed to set document param: %1=%2"_s, param.name, param.value));
        }
        UpdateDocumentParamMD5(document);
        return true;
    });
}

bool IndexBase::LookupMeta(
    const QString& name, const QString& key, QString& value, const QString& defaultValue, bool* found)
{
    if (name.isEmpty()) {
        Log(u"Meta name is empty!"_s);
        return false;
    }
    if (key.isEmpty()) {
        Log(u"Meta key is empty!"_s);
        return false;
    }
    if (found)
        *found = false;
    const IndexTable& table = MetaTable();
    const SqlStatement sql(FormatSelectWhereSQL(table.Name(), table.Columns(), u"META_NAME=%s and META_KEY=%s"_s),
        { SqlValue::Text(name.toUpper()), SqlValue::Text(key.toUpper()) });
    MetaList metas;
    if (!SQLToMetaList(sql, metas)) {
        Log(FormatMessageText(u"Failed tog get meta: %1"_s, name));
        return false;
    }
    TakeFirstValue(metas, defaultValue, u"Warning: too more meta: %1"_s, name, value, found);
    return true;
}

QString IndexBase::GetMeta(const QString& name, const QString& key, const QString& defaultValue)
{
    QString value = defaultValue;
    LookupMeta(name, key, value, defaultValue);
    return value;
}

bool IndexBase::SetMeta(const QString& name, const QString& key, const QString& value)
{
    // A failed read is not an absent entry: inserting then would shadow the stored row, and a new
    // password would lose to the old one on every read.
    QString current;
    bool found = false;
    if (!LookupMeta(name, key, current, {}, &found))
        return false;
    if (current == value)
        return true;
    const QString upperName = name.toUpper();
    const QString upperKey = key.toUpper();
    const bool secret = IsSecretMeta(upperName, upperKey);
    auto statement = [&](const QString& shownValue) {
        return found ? SqlStatement(u"update NUO_META set META_VALUE=%s where META_NAME=%s and META_KEY=%s"_s,
                   { SqlValue::Text(shownValue), SqlValue::Text(upperName), SqlValue::Text(upperKey) })
                     : SqlStatement(InsertTemplate(MetaTable()),
                         { SqlValue::Text(upperName), SqlValue::Text(upperKey), SqlValue::Text(shownValue),
                             SqlValue::Time(NowInWholeSeconds()) });
    };
    const SqlStatement sql = statement(value);
    if (!ExecSQL(sql, secret ? statement(kMaskedValue) : sql)) {
        Log(FormatMessageText(u"Failed to update meta, meta name= %1, meta key = %2, meta value = %3"_s, name, key,
            secret ? kMaskedValue : value));
        return false;
    }
    return true;
}

qint64 IndexBase::GetMetaInt64(const QString& name, const QString& key, qint64 defaultValue)
{
    QString value;
    LookupMeta(name, key, value);
    if (value.isEmpty())
        return defaultValue;
    return value.toLongLong();
}

bool IndexBase::SetMetaInt64(const QString& name, const QString& key, qint64 value)
{
    return SetMeta(name, key, Int64ToString(value));
}
