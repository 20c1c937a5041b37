#include "sync/DocumentParts.h"

namespace {

// An unset time is older than every set one.
bool NotOlder(const QDateTime& time, const QDateTime& other)
{
    if (!other.isValid())
        return true;
    return time.isValid() && time >= other;
}

bool PartNewer(const QString& md5, const QDateTime& time, const QString& otherMd5, const QDateTime& otherTime)
{
    return md5 != otherMd5 && NotOlder(time, otherTime);
}

// The parts documents and attachments both have.
template <typename Record> DocumentPartFlags CompareInfoAndData(const Record& self, const Record& other)
{
    DocumentPartFlags parts = 0;
    if (PartNewer(self.infoMD5, self.infoModified, other.infoMD5, other.infoModified))
        parts |= DocumentPartInfo;
    if (PartNewer(self.dataMD5, self.dataModified, other.dataMD5, other.dataModified))
        parts |= DocumentPartData;
    return parts;
}

} // namespace

DocumentPartFlags CompareDocumentParts(const DocumentRecord& self, const DocumentRecord& other)
{
    DocumentPartFlags parts = CompareInfoAndData(self, other);
    if (PartNewer(self.paramMD5, self.paramModified, other.paramMD5, other.paramModified))
        parts |= DocumentPartParams;
    return parts;
}

bool DocumentPartsEqual(const DocumentRecord& a, const DocumentRecord& b)
{
    return a.infoMD5 == b.infoMD5 && a.dataMD5 == b.dataMD5 && a.paramMD5 == b.paramMD5;
}

DocumentPartFlags CompareAttachmentParts(const AttachmentRecord& self, const AttachmentRecord& other)
{
    return CompareInfoAndData(self, other);
}

bool AttachmentPartsEqual(const AttachmentRecord& a, const AttachmentRecord& b)
{
    return a.infoMD5 == b.infoMD5 && a.dataMD5 == b.dataMD5;
}

DocumentPartFlags CompareWithLocalDocument(IndexBase& database, const DocumentRecord& server)
{
    DocumentRecord local;
    if (!database.DocumentFromGuid(server.guid, local))
        return DocumentPartAll;
    if (DocumentPartsEqual(server, local))
        return 0;
    return CompareDocumentParts(server, local);
}

DocumentPartFlags CompareWithLocalAttachment(IndexBase& database, const AttachmentRecord& server)
{
    AttachmentRecord local;
    if (!database.AttachmentFromGuid(server.guid, local))
        return DocumentPartInfo | DocumentPartData;
    if (AttachmentPartsEqual(server, local))
        return 0;
    return CompareAttachmentParts(server, local);
}
