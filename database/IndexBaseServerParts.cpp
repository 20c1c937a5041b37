#include "common/MessageText.h"
#include "database/IndexBase.h"

using namespace Qt::StringLiterals;

namespace {

// META entries by the document's GUID, each "<info MD5>|<data MD5>|<param MD5>". The name and the
// key are upper-cased as every META entry's are.
const QString kServerPartsMetaName = u"NuoPadSyncServerParts"_s;

// A document becomes a local change whichever way it is stamped (its info, data, params, a tag or
// style removed), always by setting its version to -1, so the database itself notes the parts the
// row held then: the server's, as the last sync or upload left them. Temporary triggers belong to
// the connection, so nothing of them is stored in the file; each program's connection makes its own.
QString KeepServerPartsSql()
{
    const QString entry = u"META_NAME='%1' and META_KEY=upper(old.DOCUMENT_GUID)"_s.arg(kServerPartsMetaName.toUpper());
    return FormatMessageText(
        u"create temp trigger if not exists nuo_server_parts_kept after update of NUO_VERSION on NUO_DOCUMENT "
        u"when new.NUO_VERSION = -1 and old.NUO_VERSION is not -1 begin "
        u"delete from NUO_META where %1; "
        u"insert into NUO_META (META_NAME, META_KEY, META_VALUE, DT_MODIFIED) values ('%2', "
        u"upper(old.DOCUMENT_GUID), ifnull(old.DOCUMENT_INFO_MD5, '') || '|' || ifnull(old.DOCUMENT_DATA_MD5, '') "
        u"|| '|' || ifnull(old.DOCUMENT_PARAM_MD5, ''), datetime('now', 'localtime')); end;"
        u"create temp trigger if not exists nuo_server_parts_sent after update of NUO_VERSION on NUO_DOCUMENT "
        u"when old.NUO_VERSION = -1 and new.NUO_VERSION is not -1 begin delete from NUO_META where %1; end;"
        u"create temp trigger if not exists nuo_server_parts_deleted after delete on NUO_DOCUMENT "
        u"begin delete from NUO_META where %1; end;"_s,
        entry, kServerPartsMetaName.toUpper());
}

} // namespace

bool IndexBase::KeepServerPartsOfLocalChanges()
{
    return ExecSQL(KeepServerPartsSql());
}

bool IndexBase::GetServerPartsSeen(const QString& documentGuid, DocumentPartDigests& parts, bool& found)
{
    QString value;
    if (!LookupMeta(kServerPartsMetaName, documentGuid, value, {}, &found))
        return false;
    const QStringList digests = value.split(u'|');
    // An entry of another form is no knowledge of the server's parts.
    found = found && digests.size() == 3;
    if (found)
        parts = { digests.at(0), digests.at(1), digests.at(2) };
    return true;
}

bool IndexBase::SetServerPartsSeen(const QString& documentGuid, const DocumentPartDigests& parts)
{
    return SetMeta(
        kServerPartsMetaName, documentGuid, QStringList { parts.infoMD5, parts.dataMD5, parts.paramMD5 }.join(u'|'));
}
