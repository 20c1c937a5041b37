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
        return DecideDocumentParts(stored, server, &own);
    }
    DocumentPartDigests seen;
    bool found = false;
    if (!database.GetServerPartsSeen(stored.guid, seen, found)) {
        PartsDecision unknown;
        unknown.undecided = DifferingParts(stored, server);
        return unknown;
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
