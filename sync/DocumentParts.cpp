#include "sync/DocumentParts.h"

#include "common/AppEnvironment.h"
#include "common/MessageText.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

struct PartStamps
{
    const QString& md5;
    const QDateTime& time;
};

void DecidePart(
    DocumentPartFlags part, PartStamps local, PartStamps server, const QString* serverSeen, PartsDecision& decision)
{
    if (local.md5 == server.md5)
        return;
    if (serverSeen != nullptr) {
        if (server.md5 == *serverSeen) {
            decision.toServer |= part;
            return;
        }
        if (local.md5 == *serverSeen) {
            decision.toLocal |= part;
            return;
        }
    }
    // Changed on both sides: the later change stands. A time here that is unset is older than any.
    if (!server.time.isValid()) {
        decision.undecided |= part;
        return;
    }
    decision.byTime |= part;
    if (!local.time.isValid() || server.time >= local.time)
        decision.toLocal |= part;
    else
        decision.toServer |= part;
}

template <typename Record>
void DecideInfoAndData(const Record& local, const Record& server, const QString* infoSeen, const QString* dataSeen,
    PartsDecision& decision)
{
    DecidePart(DocumentPartInfo, { local.infoMD5, local.infoModified }, { server.infoMD5, server.infoModified },
        infoSeen, decision);
    DecidePart(DocumentPartData, { local.dataMD5, local.dataModified }, { server.dataMD5, server.dataModified },
        dataSeen, decision);
}

// Every part whose MD5 texts differ, left undecided.
DocumentPartFlags DifferingParts(const DocumentRecord& local, const DocumentRecord& server)
{
    DocumentPartFlags parts = 0;
    if (local.infoMD5 != server.infoMD5)
        parts |= DocumentPartInfo;
    if (local.dataMD5 != server.dataMD5)
        parts |= DocumentPartData;
    if (local.paramMD5 != server.paramMD5)
        parts |= DocumentPartParams;
    return parts;
}

const QString& PartOf(const DocumentPartDigests& digests, DocumentPartFlags part)
{
    return part == DocumentPartInfo ? digests.infoMD5 : part == DocumentPartData ? digests.dataMD5 : digests.paramMD5;
}

QString& PartOf(DocumentPartDigests& digests, DocumentPartFlags part)
{
    return part == DocumentPartInfo ? digests.infoMD5 : part == DocumentPartData ? digests.dataMD5 : digests.paramMD5;
}

constexpr DocumentPartFlags kEachPart[] = { DocumentPartInfo, DocumentPartData, DocumentPartParams };

// A post whose result was not recorded reached the server unless the server still holds, in every
// part posted, the state the post replaced. A server that did not have the document then has it
// only through the post.
bool PostLanded(const DocumentPostNote& post, const DocumentRecord& server)
{
    if (!post.serverKnown)
        return true;
    for (const DocumentPartFlags part : kEachPart) {
        if ((post.parts & part) && PartOf(DigestsOf(server), part) != PartOf(post.replaced, part))
            return true;
    }
    return false;
}

// The server's parts as last had here once the post landed: the posted ones, and for the others
// what was known before it.
DocumentPartDigests SeenAfterPost(const DocumentPostNote& post, const DocumentPartDigests* seenBefore)
{
    DocumentPartDigests seen = seenBefore ? *seenBefore : post.serverKnown ? post.replaced : post.posted;
    for (const DocumentPartFlags part : kEachPart) {
        if (post.parts & part)
            PartOf(seen, part) = PartOf(post.posted, part);
    }
    return seen;
}

} // namespace

DocumentPartDigests DigestsOf(const DocumentRecord& record)
{
    return { record.infoMD5, record.dataMD5, record.paramMD5 };
}

PartsDecision DecideDocumentParts(
    const DocumentRecord& local, const DocumentRecord& server, const DocumentPartDigests* serverSeen)
{
    PartsDecision decision;
    DecideInfoAndData(local, server, serverSeen ? &serverSeen->infoMD5 : nullptr,
        serverSeen ? &serverSeen->dataMD5 : nullptr, decision);
    DecidePart(DocumentPartParams, { local.paramMD5, local.paramModified }, { server.paramMD5, server.paramModified },
        serverSeen ? &serverSeen->paramMD5 : nullptr, decision);
    return decision;
}

PartsDecision DecideWithStoredDocument(IndexBase& database, const DocumentRecord& stored, const DocumentRecord& server)
{
    if (stored.version != -1) {
        const DocumentPartDigests own = DigestsOf(stored);
        PartsDecision decision = DecideDocumentParts(stored, server, &own);
        if (stored.version != 0 || decision.toLocal == 0)
            return decision;
        // Marked sent: a server that still holds, in every part posted, the state the post replaced
        // (a replica behind, a write it lost) gives none of those parts back over the post.
        DocumentPostNote post;
        bool posted = false;
        if (!database.GetDocumentPost(stored.guid, post, posted)) {
            PartsDecision unknown;
            unknown.undecided = DifferingParts(stored, server);
            return unknown;
        }
        if (posted && !PostLanded(post, server))
            decision.toLocal &= ~post.parts;
        return decision;
    }
    DocumentPartDigests seen;
    bool found = false;
    DocumentPostNote post;
    bool posted = false;
    if (!database.GetServerPartsSeen(stored.guid, seen, found) || !database.GetDocumentPost(stored.guid, post, posted)) {
        PartsDecision unknown;
        unknown.undecided = DifferingParts(stored, server);
        return unknown;
    }
    // A post the server took is the server's state as last had here, whether or not the row could
    // be marked sent: a later change there is taken, not fought by time.
    if (posted && PostLanded(post, server)) {
        seen = SeenAfterPost(post, found ? &seen : nullptr);
        found = true;
    }
    return DecideDocumentParts(stored, server, found ? &seen : nullptr);
}

PartsDecision DecideWithStoredAttachment(const AttachmentRecord& stored, const AttachmentRecord& server)
{
    PartsDecision decision;
    const bool changedHere = stored.version == -1;
    DecideInfoAndData(
        stored, server, changedHere ? nullptr : &stored.infoMD5, changedHere ? nullptr : &stored.dataMD5, decision);
    return decision;
}

PartsDecision DecideWithLocalDocument(IndexBase& database, const DocumentRecord& server)
{
    DocumentRecord local;
    if (!database.DocumentFromGuid(server.guid, local))
        return { DocumentPartAll, 0, 0, 0 };
    return DecideWithStoredDocument(database, local, server);
}

PartsDecision DecideWithLocalAttachment(IndexBase& database, const AttachmentRecord& server)
{
    AttachmentRecord local;
    if (!database.AttachmentFromGuid(server.guid, local))
        return { DocumentPartInfo | DocumentPartData, 0, 0, 0 };
    return DecideWithStoredAttachment(local, server);
}

void LogUndecidedParts(DocumentPartFlags parts, const QString& displayName)
{
    QStringList names;
    if (parts & DocumentPartInfo)
        names.append(u"info"_s);
    if (parts & DocumentPartData)
        names.append(u"data"_s);
    if (parts & DocumentPartParams)
        names.append(u"params"_s);
    GetAppEnvironment()->WriteLog(FormatMessageText(
        u"The %1 of %2 changed here and on the server, whose time for it cannot be read: it is tried again"_s,
        names.join(u", "_s), displayName));
}
