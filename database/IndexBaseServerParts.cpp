#include "common/MessageText.h"
#include "database/IndexBase.h"

using namespace Qt::StringLiterals;

namespace {

// META entries by the document's GUID, each "<info MD5>|<data MD5>|<param MD5>". The name and the
// key are upper-cased as every META entry's are.
const QString kServerPartsMetaName = u"NuoPadSyncServerParts"_s;
// META entries by the document's GUID, each "<parts>|<info>|<data>|<param>|<known>|<info>|<data>|<param>":
// the part flags posted, the MD5 texts posted, 1 when the server had the document (else 0), and
// the server's MD5 texts the post replaces. Each text is percent-encoded, so that none can hold a "|".
const QString kPostMetaName = u"NuoPadSyncPosting"_s;

QString EncodeField(const QString& text)
{
    return QString::fromLatin1(text.toUtf8().toPercentEncoding());
}

QString DecodeField(const QString& text)
{
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toLatin1()));
}

// A post's note (NoteDocumentPost) stays while the row is marked sent (version 0), so that the
// server's listing of the state the post replaced is not taken for a later one; it goes once the
// row takes another version, the server's or -1 for a change made here again, or is deleted.
//
// A document becomes a local change whichever way it is stamped (its info, data, params, a tag or
// style removed), always by setting its version to -1, so the database itself notes the parts the
// row held then: the server's, as the last sync or upload left them. Temporary triggers belong to
// the connection, so nothing of them is stored in the file; each program's connection makes its own.
QString KeepServerPartsSql()
{
    const QString entry = u"META_NAME='%1' and META_KEY=upper(old.DOCUMENT_GUID)"_s.arg(kServerPartsMetaName.toUpper());
    const QString post = u"META_NAME='%1' and META_KEY=upper(old.DOCUMENT_GUID)"_s.arg(kPostMetaName.toUpper());
    return FormatMessageText(
        u"create temp trigger if not exists nuo_server_parts_kept after update of NUO_VERSION on NUO_DOCUMENT "
        u"when new.NUO_VERSION = -1 and old.NUO_VERSION is not -1 begin "
        u"delete from NUO_META where %1; "
        u"insert into NUO_META (META_NAME, META_KEY, META_VALUE, DT_MODIFIED) values ('%2', "
        u"upper(old.DOCUMENT_GUID), ifnull(old.DOCUMENT_INFO_MD5, '') || '|' || ifnull(old.DOCUMENT_DATA_MD5, '') "
        u"|| '|' || ifnull(old.DOCUMENT_PARAM_MD5, ''), datetime('now', 'localtime')); end;"
        u"create temp trigger if not exists nuo_server_parts_sent after update of NUO_VERSION on NUO_DOCUMENT "
        u"when old.NUO_VERSION = -1 and new.NUO_VERSION is not -1 begin delete from NUO_META where %1; end;"
        u"create temp trigger if not exists nuo_post_settled after update of NUO_VERSION on NUO_DOCUMENT "
        u"when new.NUO_VERSION is not old.NUO_VERSION and new.NUO_VERSION is not 0 begin "
        u"delete from NUO_META where %3; end;"
        u"create temp trigger if not exists nuo_server_parts_deleted after delete on NUO_DOCUMENT "
        u"begin delete from NUO_META where %1; delete from NUO_META where %3; end;"_s,
        entry, kServerPartsMetaName.toUpper(), post);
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
    return RunInTransaction([&] {
        return SetMeta(kServerPartsMetaName, documentGuid,
                   QStringList { parts.infoMD5, parts.dataMD5, parts.paramMD5 }.join(u'|'))
            && ExecSQL(SqlStatement(u"delete from NUO_META where META_NAME=%s and META_KEY=%s"_s,
                { SqlValue::Text(kPostMetaName.toUpper()), SqlValue::Text(documentGuid.toUpper()) }));
    });
}

bool IndexBase::NoteDocumentPost(const QString& documentGuid, const DocumentPostNote& post)
{
    const QStringList fields { QString::number(post.parts), EncodeField(post.posted.infoMD5),
        EncodeField(post.posted.dataMD5), EncodeField(post.posted.paramMD5), post.serverKnown ? u"1"_s : u"0"_s,
        EncodeField(post.replaced.infoMD5), EncodeField(post.replaced.dataMD5), EncodeField(post.replaced.paramMD5) };
    return SetMeta(kPostMetaName, documentGuid, fields.join(u'|'));
}

bool IndexBase::GetDocumentPost(const QString& documentGuid, DocumentPostNote& post, bool& found)
{
    QString value;
    if (!LookupMeta(kPostMetaName, documentGuid, value, {}, &found))
        return false;
    const QStringList fields = value.split(u'|');
    bool number = false;
    const uint parts = fields.value(0).toUInt(&number);
    // An entry of another form is no knowledge of a post.
    found = found && fields.size() == 8 && number && parts <= 7
        && (fields.at(4) == u"0"_s || fields.at(4) == u"1"_s);
    if (found) {
        post.parts = parts;
        post.posted = { DecodeField(fields.at(1)), DecodeField(fields.at(2)), DecodeField(fields.at(3)) };
        post.serverKnown = fields.at(4) == u"1"_s;
        post.replaced = { DecodeField(fields.at(5)), DecodeField(fields.at(6)), DecodeField(fields.at(7)) };
    }
    return true;
}
