// Fetching the data file of one stored document or attachment, as the explorer asks for it when a
// document is opened without its data: only the file changes.
#include "common/Md5.h"
#include "common/PathUtils.h"
#include "sync/DocumentFiles.h"
#include "sync/SingleDownload.h"
#include "sync/SyncEngine.h"
#include "sync/tests/SyncFixture.h"

#include <QDir>

using namespace Qt::StringLiterals;

namespace {

class SingleDownloadTest : public SyncFixture
{
protected:
    // The sample's rows without any data file, as a sync with "Download all data" off leaves them.
    void SetUp() override
    {
        SyncFixture::SetUp();
        ASSERT_EQ(SyncAll(events, *kb, database, false), 0);
        ASSERT_TRUE(database.DocumentFromGuid(u"d1"_s, document));
        ASSERT_TRUE(database.AttachmentFromGuid(u"a1"_s, attachment));
        documentFile = database.GetDocumentFileName(document);
        attachmentFile = GetAttachmentFilePath(database, attachment);
        ASSERT_FALSE(documentFile.isEmpty());
        ASSERT_FALSE(attachmentFile.isEmpty());
        QFile::remove(documentFile);
        QFile::remove(attachmentFile);
        versions = { StoredVersion(u"document"_s), StoredVersion(u"attachment"_s) };
        server.Clear();
        GetTestEnvironment().ClearLog();
    }

    int Download(const QString& type, const QString& guid)
    {
        return DownloadOneObject(events, *kb, database, ObjectDownloadRequest { type, guid });
    }

    void ExpectRowsUnchanged()
    {
        DocumentRecord storedDocument;
        ASSERT_TRUE(database.DocumentFromGuid(u"d1"_s, storedDocument));
        EXPECT_EQ(storedDocument, document);
        AttachmentRecord storedAttachment;
        ASSERT_TRUE(database.AttachmentFromGuid(u"a1"_s, storedAttachment));
        EXPECT_EQ(storedAttachment, attachment);
        EXPECT_EQ(QStringList({ StoredVersion(u"document"_s), StoredVersion(u"attachment"_s) }), versions);
    }

    QByteArray ServerDocumentBytes()
    {
        return ServerBytes(u"documents"_s, u"document_guid"_s, u"d1"_s, u"document_zip_data"_s);
    }

    DocumentRecord document;
    AttachmentRecord attachment;
    QString documentFile;
    QString attachmentFile;
    QStringList versions;
};

struct DownloadCase
{
    const char* type;
    const char* guid;
    int exitCode;
    QStringList calls;
    // Which file is written: 'd' the document's, 'a' the attachment's, 0 none.
    char written;
    const char* logLine; // nullptr: none expected
};

void PrintTo(const DownloadCase& request, std::ostream* out)
{
    *out << request.type << ' ' << request.guid;
}

class SingleDownloadCaseTest : public SingleDownloadTest, public testing::WithParamInterface<DownloadCase>
{
};

TEST_P(SingleDownloadCaseTest, WritesOnlyTheObjectsFile)
{
    const DownloadCase& request = GetParam();
    EXPECT_EQ(Download(QString::fromLatin1(request.type), QString::fromLatin1(request.guid)), request.exitCode);
    EXPECT_EQ(Calls(), request.calls);
    EXPECT_EQ(FileBytes(documentFile), request.written == 'd' ? ServerDocumentBytes() : QByteArray());
    EXPECT_EQ(FileBytes(attachmentFile), request.written == 'a' ? QByteArray("first entry") : QByteArray());
    if (request.logLine) {
        EXPECT_TRUE(Logged(QString::fromLatin1(request.logLine)));
    }
    ExpectRowsUnchanged();
    // Only the data part is asked for.
    for (const RecordedRequest& call : server.Requests()) {
        const QJsonObject members = call.Struct();
        EXPECT_EQ(members.value(u"document_info"_s).toBool() || members.value(u"attachment_info"_s).toBool(), false);
        EXPECT_EQ(members.value(u"document_param"_s).toBool(), false);
    }
}

INSTANTIATE_TEST_SUITE_P(Requests, SingleDownloadCaseTest,
    testing::Values(DownloadCase { "Document", "d1", 0, { u"document.getData d1"_s }, 'd', nullptr },
        DownloadCase { "attachment", "a1", 0, { u"attachment.getData a1"_s }, 'a', nullptr },
        DownloadCase { "folder", "d1", 0, {}, 0, nullptr },
        DownloadCase { "document", "nowhere", -9, {}, 0, "Document does not exists: nowhere" },
        DownloadCase { "attachment", "nowhere", -9, {}, 0, "Attachment does not exists: nowhere" }),
    [](const testing::TestParamInfo<DownloadCase>& info) {
        return std::string(info.param.type) + '_' + info.param.guid;
    });

TEST_F(SingleDownloadTest, ReplacesAnExistingDataFile)
{
    ASSERT_TRUE(QFile(documentFile).open(QIODevice::WriteOnly));
    ASSERT_EQ(Download(u"document"_s, u"d1"_s), 0);
    EXPECT_TRUE(Logged(u"Overwrite file: "_s + documentFile));
    EXPECT_EQ(FileBytes(documentFile), ServerDocumentBytes());
    ExpectRowsUnchanged();
}

TEST_F(SingleDownloadTest, NoDataFromTheServerWritesNothing)
{
    ASSERT_TRUE(server.Inject(u"document.getData"_s, { { u"fault"_s, QJsonArray { 404, u"gone"_s } } }));
    EXPECT_EQ(Download(u"document"_s, u"d1"_s), -9);
    EXPECT_FALSE(QFile::exists(documentFile));
}

// A note changed here (version -1) holds an edit not uploaded yet: the server's data is written
// only when it is the data its row names (only its info changed here, say), never over the edit.
TEST_F(SingleDownloadTest, ALocalChangeTakesOnlyTheDataItsRowNames)
{
    const struct
    {
        const char* file; // before the download; nullptr: none
        QString rowData; // the data MD5 of the changed row
        int exitCode;
        QByteArray after;
    } cases[] = {
        { "edited here", FormatMD5Words("edited here"), -9, "edited here" },
        { nullptr, FormatMD5Words("edited here"), -9, {} },
        { nullptr, FormatMD5Words(ServerDocumentBytes()), 0, ServerDocumentBytes() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitCode);
        QFile::remove(documentFile);
        if (c.file) {
            ASSERT_TRUE(WriteFile(documentFile, c.file));
        }
        DocumentRecord changed = document;
        changed.version = -1;
        changed.dataMD5 = c.rowData;
        ASSERT_TRUE(database.UpdateDocument(changed));
        EXPECT_EQ(Download(u"document"_s, u"d1"_s), c.exitCode);
        EXPECT_EQ(FileBytes(documentFile), c.after);
        EXPECT_EQ(Logged(u"d1 is changed here and the server's data is not its data: its file is left as it is"_s),
            c.exitCode != 0);
        GetTestEnvironment().ClearLog();
    }
}

// A reply for another object, or document data that is no zip archive, never replaces the file.
TEST_F(SingleDownloadTest, AReplyThatIsNotTheObjectsDataKeepsTheFile)
{
    const struct
    {
        const char* type;
        QJsonObject members;
        QString line;
    } cases[] = {
        { "document", { { u"document_guid"_s, u"d2"_s } }, u"The reply is for d2, not for d1 as asked"_s },
        { "document",
            { { u"document_zip_data"_s,
                QJsonObject { { u"base64"_s, QString::fromLatin1(QByteArray("<html></html>").toBase64()) } } } },
            u"Document data is not a zip archive!"_s },
        { "attachment", { { u"attachment_guid"_s, u"a2"_s } }, u"The reply is for a2, not for a1 as asked"_s },
    };
    for (const auto& item : cases) {
        const QString type = QString::fromLatin1(item.type);
        SCOPED_TRACE(item.line.toStdString());
        const QString file = type == u"document"_s ? documentFile : attachmentFile;
        ASSERT_TRUE(WriteFile(file, "kept"));
        ASSERT_TRUE(server.Inject(type + u".getData"_s, { { u"members"_s, item.members } }));
        EXPECT_EQ(Download(type, type == u"document"_s ? u"d1"_s : u"a1"_s), -9);
        EXPECT_TRUE(Logged(item.line));
        EXPECT_EQ(FileBytes(file), "kept");
    }
    ExpectRowsUnchanged();
}

// Without its document an attachment has no folder: nothing is created and the save fails.
TEST_F(SingleDownloadTest, AttachmentWithoutItsDocumentFails)
{
    QFile::remove(attachmentFile);
    QDir().rmdir(ExtractFileFolder(attachmentFile));
    ASSERT_TRUE(database.DeleteDocument(document, false));
    EXPECT_EQ(Download(u"attachment"_s, u"a1"_s), -9);
    EXPECT_TRUE(Logged(u"Failed to save file: a1 has no file path here"_s));
    EXPECT_FALSE(QFileInfo::exists(ExtractFileFolder(attachmentFile)));
}

} // namespace
