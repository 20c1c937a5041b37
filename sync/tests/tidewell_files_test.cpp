// Whatever the server changes, the built sync program leaves every row naming a file of its own
// that holds the row's content: server changes that cannot be carried out on disk, documents whose
// attachments folders would meet, attachments that move or are renamed, replies that leave out
// where a document lies. Each case seeds the server, syncs, then changes the server (and perhaps
// edits a note here) and syncs again, step by step; after the last run the whole account folder is
// checked against the rules (AccountInvariants.h), every local edit must have been uploaded
// exactly once, and every run must have ended as the case says.
#include "common/Md5.h"
#include "sync/ServerSession.h"
#include "sync/tests/AccountInvariants.h"
#include "sync/tests/StandInServer.h"
#include "sync/tests/TestFiles.h"
#include "sync/tests/TidewellHome.h"

#include <QDirIterator>
#include <QJsonArray>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <ostream>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QJsonObject Time()
{
    return { { u"datetime"_s, u"20091205T14:03:09"_s } };
}

QJsonObject Document(const QString& guid, const QString& category, const QString& filename)
{
    return {
        { u"document_guid"_s, guid },
        { u"document_title"_s, u"Title of "_s + guid },
        { u"document_category"_s, category },
        { u"document_filename"_s, filename },
        { u"document_type"_s, u"note"_s },
        { u"dt_created"_s, Time() },
        { u"dt_modified"_s, Time() },
        { u"dt_accessed"_s, Time() },
        { u"dt_info_modified"_s, Time() },
        { u"info_md5"_s, u"info of "_s + guid },
        { u"dt_data_modified"_s, Time() },
        { u"dt_param_modified"_s, Time() },
        { u"document_params"_s, QJsonArray() },
        { u"document_zip_data"_s,
            QJsonObject { { u"zip"_s, QJsonArray { QJsonArray { u"index.html"_s, u"page of "_s + guid } } } } },
        { u"version"_s, 1 },
    };
}

QJsonObject Attachment(const QString& guid, const QString& documentGuid, const QString& name, const QByteArray& bytes)
{
    return {
        { u"attachment_guid"_s, guid },
        { u"attachment_document_guid"_s, documentGuid },
        { u"attachment_name"_s, name },
        { u"dt_info_modified"_s, Time() },
        { u"info_md5"_s, u"info of "_s + guid },
        { u"dt_data_modified"_s, Time() },
        { u"data_md5"_s, FormatMD5Words(bytes) },
        { u"attachment_zip_data"_s,
            QJsonObject { { u"zip"_s,
                QJsonArray {
                    QJsonArray { name, QJsonObject { { u"base64"_s, QString::fromLatin1(bytes.toBase64()) } } } } } } },
        { u"version"_s, 1 },
    };
}

// The attachment under another name than its file in the zip it travels in.
QJsonObject Named(QJsonObject attachment, const QString& name)
{
    attachment[u"attachment_name"_s] = name;
    return attachment;
}

QString GuidMember(const QString& kind)
{
    return kind == u"documents"_s ? u"document_guid"_s : u"attachment_guid"_s;
}

int HighestVersion(const QJsonObject& kb)
{
    int highest = 0;
    for (const QString& kind : { u"deleted"_s, u"documents"_s, u"attachments"_s }) {
        for (const QJsonValue& item : kb.value(kind).toArray())
            highest = std::max(highest, item.toObject().value(u"version"_s).toInt());
    }
    return highest;
}

// The server changes an object: its info, made later than any before, and its version are new.
void Change(QJsonObject& kb, const QString& kind, const QString& guid, const std::function<void(QJsonObject&)>& change)
{
    QJsonArray items = kb.value(kind).toArray();
    const int version = HighestVersion(kb) + 1;
    for (QJsonValueRef item : items) {
        QJsonObject object = item.toObject();
        if (object.value(GuidMember(kind)).toString() != guid)
            continue;
        change(object);
        object[u"info_md5"_s] = object.value(u"info_md5"_s).toString() + u'+';
        object[u"dt_info_modified"_s]
            = QJsonObject { { u"datetime"_s, u"20100101T00:%1:00"_s.arg(version % 60, 2, 10, QChar(u'0')) } };
        object[u"version"_s] = version;
        item = object;
    }
    kb[kind] = items;
}

void Add(QJsonObject& kb, const QString& kind, QJsonObject object)
{
    object[u"version"_s] = HighestVersion(kb) + 1;
    QJsonArray items = kb.value(kind).toArray();
    items.append(object);
    kb[kind] = items;
}

// The server deletes an object: it leaves its list, and its deletion is listed.
void Delete(QJsonObject& kb, const QString& kind, const QString& guid)
{
    QJsonArray kept;
    for (const QJsonValue& item : kb.value(kind).toArray()) {
        if (item.toObject().value(GuidMember(kind)).toString() != guid)
            kept.append(item);
    }
    kb[kind] = kept;
    Add(kb, u"deleted"_s,
        { { u"deleted_guid"_s, guid }, { u"guid_type"_s, kind == u"documents"_s ? u"document"_s : u"attachment"_s },
            { u"dt_deleted"_s, Time() } });
}

class TidewellFilesTest;

struct Step
{
    // What the server changes before the run; may be empty.
    std::function<void(QJsonObject&)> server;
    // What is done here before the run (a note edited, a file left); may be empty.
    std::function<void(TidewellFilesTest&)> local;
    int exitCode = SyncExitSuccess;
};

struct FilesCase
{
    const char* name;
    QJsonArray documents;
    QJsonArray attachments;
    // After a first run that ends with 0, each step's change and run.
    std::vector<Step> steps;
    bool downloadAll = true;
    // Files no row names that the rules leave in place.
    QStringList leftOvers;
    // What else must hold after the last run.
    std::function<void(TidewellFilesTest&)> check;
};

void PrintTo(const FilesCase& c, std::ostream* out)
{
    *out << c.name;
}

class TidewellFilesTest : public testing::TestWithParam<FilesCase>
{
public:
    // The explorer's edit of a note: its data file, then its row, which becomes a local change.
    void Edit(const QString& guid)
    {
        const QByteArray bytes = "edited here: " + guid.toUtf8();
        AccountDatabase database;
        ASSERT_TRUE(database.OpenFolder(folder_));
        DocumentRecord document;
        ASSERT_TRUE(database.DocumentFromGuid(guid, document));
        const QString path = database.GetDocumentFileName(document);
        ASSERT_TRUE(WriteFile(path, bytes));
        ASSERT_TRUE(database.UpdateDocumentData(document, path));
        edits_.insert(guid, bytes);
    }

    // A file some earlier event left in the account folder.
    void Leave(const QString& relativePath) { ASSERT_TRUE(WriteFile(folder_ + relativePath, "left behind")); }

    // "Download all data" ticked or not, as on the sync page: while it is off rows may lack their
    // files; once it is on, the next run brings them all.
    void SetDownloadAll(bool downloadAll)
    {
        AccountDatabase database;
        ASSERT_TRUE(database.OpenFolder(folder_));
        ASSERT_TRUE(database.SetDownloadAll(downloadAll));
        downloadAll_ = downloadAll;
    }

    QString Row(const QString& sql) const { return QueryDatabase(folder_ + u"index.db"_s, sql).value(0); }
    const QString& Folder() const { return folder_; }
    QStringList Log() const { return home_.LogMessages(); }

protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.IsRunning());
        const FilesCase& c = GetParam();
        const QJsonObject user { { u"email"_s, u"demo@example.com"_s }, { u"password"_s, u"demo"_s } };
        ASSERT_TRUE(server_.Load({ { u"users"_s, QJsonArray { user } }, { u"documents"_s, c.documents },
            { u"attachments"_s, c.attachments } }));
        Publish({});
        home_.CreateAccount(folder_, u"demo@example.com"_s, u"demo"_s, c.downloadAll);
    }

    // The server's knowledge base changed as given, each document's data MD5 the one of its bytes,
    // as a real server's is.
    void Publish(const std::function<void(QJsonObject&)>& change)
    {
        QJsonObject kb = server_.KnowledgeBase();
        if (change) {
            change(kb);
            // Data given as entries becomes the bytes of an archive once the server has it.
            ASSERT_TRUE(server_.Load(kb));
            kb = server_.KnowledgeBase();
        }
        StampParamMD5(kb);
        QJsonArray documents = kb.value(u"documents"_s).toArray();
        for (QJsonValueRef item : documents) {
            QJsonObject document = item.toObject();
            const QByteArray zip = QByteArray::fromBase64(
                document.value(u"document_zip_data"_s).toObject().value(u"base64"_s).toString().toLatin1());
            document[u"data_md5"_s] = FormatMD5Words(zip);
            item = document;
        }
        kb[u"documents"_s] = documents;
        ASSERT_TRUE(server_.Load(kb));
    }

    int Run() const
    {
        const TidewellResult result = home_.Run({ u"/DatabasePath="_s + folder_ });
        EXPECT_NE(result.exitCode, 1000) << "the program did not end by itself";
        return result.exitCode;
    }

    // Each edit was posted once, with its bytes, which the server now holds.
    void ExpectEditsUploadedOnce()
    {
        const QList<RecordedRequest> requests = server_.Requests();
        for (auto edit = edits_.cbegin(); edit != edits_.cend(); ++edit) {
            int posts = 0;
            for (const RecordedRequest& request : requests) {
                const QJsonObject document = request.Struct().value(u"document"_s).toObject();
                if (request.method == u"document.postData"_s && document.value(u"document_guid"_s) == edit.key()
                    && document.value(u"document_data"_s).toBool())
                    ++posts;
            }
            EXPECT_EQ(posts, 1) << edit.key().toStdString();
            EXPECT_EQ(ServerBytes(edit.key()), edit.value()) << edit.key().toStdString();
        }
    }

    QByteArray ServerBytes(const QString& guid)
    {
        for (const QJsonValue& item : server_.KnowledgeBase().value(u"documents"_s).toArray()) {
            const QJsonObject document = item.toObject();
            if (document.value(u"document_guid"_s).toString() == guid)
                return QByteArray::fromBase64(
                    document.value(u"document_zip_data"_s).toObject().value(u"base64"_s).toString().toLatin1());
        }
        return {};
    }

    StandInServer server_;
    TidewellHome home_ { u"127.0.0.1:%1"_s.arg(server_.Port()) };
    const QString folder_ = home_.AccountFolder();
    bool downloadAll_ = GetParam().downloadAll;
    QHash<QString, QByteArray> edits_;
};

TEST_P(TidewellFilesTest, EveryRowKeepsAFileOfItsOwnWithItsContent)
{
    const FilesCase& c = GetParam();
    ASSERT_EQ(Run(), SyncExitSuccess);
    EXPECT_EQ(BrokenAccountRules(folder_, { c.downloadAll, {} }), QStringList());
    int number = 0;
    for (const Step& step : c.steps) {
        SCOPED_TRACE(testing::Message() << "step " << ++number);
        if (step.server)
            Publish(step.server);
        if (step.local)
            step.local(*this);
        EXPECT_EQ(Run(), step.exitCode);
        EXPECT_EQ(BrokenAccountRules(folder_, { downloadAll_, c.leftOvers }), QStringList());
    }
    ExpectEditsUploadedOnce();
    if (c.check)
        c.check(*this);
}

// The server moves "x" (and retitles "z", which must still be applied) to a location whose folder
// cannot be made here, while a note may be edited here; the move fails alone on every run.
std::vector<Step> MoveThatFails(const QString& location, bool edited)
{
    const auto move = [location](QJsonObject& kb) {
        Change(kb, u"documents"_s, u"x"_s, [&](QJsonObject& x) { x[u"document_category"_s] = location; });
        Change(kb, u"documents"_s, u"z"_s, [](QJsonObject& z) { z[u"document_title"_s] = u"Renamed"_s; });
    };
    std::function<void(TidewellFilesTest&)> edit;
    if (edited)
        edit = [](TidewellFilesTest& t) { t.Edit(u"x"_s); };
    return { { move, edit, SyncExitFailed }, { {}, {}, SyncExitFailed } };
}

void ExpectMoveRefused(TidewellFilesTest& t)
{
    EXPECT_EQ(t.Row(u"SELECT DOCUMENT_LOCATION || DOCUMENT_NAME FROM NUO_DOCUMENT WHERE DOCUMENT_GUID = 'x'"_s),
        u"/A/x.ouz"_s);
    EXPECT_EQ(t.Row(u"SELECT DOCUMENT_TITLE FROM NUO_DOCUMENT WHERE DOCUMENT_GUID = 'z'"_s), u"Renamed"_s);
    // Logged with its title and why.
    const QStringList log = t.Log();
    EXPECT_TRUE(log.contains(u"Failed to update object: Title of x"_s));
    EXPECT_FALSE(
        log.filter(QRegularExpression(
                       u"^The (folder of )?location .* of Title of x (leads to no folder|cannot be made: .+)"_s))
            .isEmpty())
        << log.join(u'\n').toStdString();
}

const QString kTooDeep = u"/"_s + QString(u"%1/"_s.arg(QString(243, u'd'))).repeated(20);

std::vector<FilesCase> Cases()
{
    const QJsonArray movable { Document(u"x"_s, u"/A/"_s, u"x.ouz"_s), Document(u"g"_s, u"/"_s, u"G"_s),
        Document(u"z"_s, u"/A/"_s, u"z.ouz"_s) };
    const QJsonArray twoOfOneTitle { Document(u"n1"_s, u"/F/"_s, u"n.ouz"_s), Document(u"n2"_s, u"/F/"_s, u"n.txt"_s) };
    const QJsonArray twoAttachments { Attachment(u"a1"_s, u"n1"_s, u"a.bin"_s, "first"),
        Attachment(u"a2"_s, u"n2"_s, u"a.bin"_s, "second") };
    const QJsonArray twoDocuments { Document(u"d1"_s, u"/A/"_s, u"d1.ouz"_s),
        Document(u"d2"_s, u"/B/"_s, u"d2.ouz"_s) };
    const QJsonArray oneAttachment { Attachment(u"r"_s, u"d1"_s, u"r.bin"_s, "attached") };
    const auto moveTo = [](const QString& guid, const QString& documentGuid) {
        return [=](QJsonObject& kb) {
            Change(
                kb, u"attachments"_s, guid, [&](QJsonObject& a) { a[u"attachment_document_guid"_s] = documentGuid; });
        };
    };

    return {
        { "MoveOntoAnotherDocumentsDataFile", movable, {}, MoveThatFails(u"/G/"_s, true), true, {}, ExpectMoveRefused },
        { "MoveToAParentFolder", movable, {}, MoveThatFails(u"/x/../"_s, true), true, {}, ExpectMoveRefused },
        { "MoveBeyondTheLongestPath", movable, {}, MoveThatFails(kTooDeep, true), true, {}, ExpectMoveRefused },
        { "MoveToAParentFolderWithoutAnEdit", movable, {}, MoveThatFails(u"/x/../"_s, false), true, {},
            ExpectMoveRefused },
        { "MoveOntoADataFileWithDataOnDemand", movable, {}, MoveThatFails(u"/G/"_s, true), false, {},
            ExpectMoveRefused },
        // The file of a note whose move failed stays its own: a new server document of its name gets
        // another.
        { "ANewDocumentNeverTakesTheFileOfOneWhoseMoveFailed", movable, {},
            { MoveThatFails(u"/x/../"_s, true)[0],
                { [](QJsonObject& kb) { Add(kb, u"documents"_s, Document(u"y"_s, u"/A/"_s, u"x.ouz"_s)); }, {},
                    SyncExitFailed } },
            true, {},
            [](TidewellFilesTest& t) {
                ExpectMoveRefused(t);
                EXPECT_EQ(t.Row(u"SELECT DOCUMENT_NAME FROM NUO_DOCUMENT WHERE DOCUMENT_GUID = 'y'"_s), u"x_2.ouz"_s);
            } },
        // "n.ouz" and "n.txt" would share "n_Attachments".
        { "TwoDocumentsOfOneTitleOneDeleted", twoOfOneTitle, twoAttachments,
            { { [](QJsonObject& kb) {
                   Delete(kb, u"documents"_s, u"n1"_s);
                   Delete(kb, u"attachments"_s, u"a1"_s);
               },
                {}, SyncExitSuccess } },
            true, {}, {} },
        { "TwoDocumentsOfOneTitleOneMoved", twoOfOneTitle, twoAttachments,
            { { [](QJsonObject& kb) {
                   Change(kb, u"documents"_s, u"n1"_s, [](QJsonObject& n) { n[u"document_category"_s] = u"/H/"_s; });
               },
                {}, SyncExitSuccess } },
            true, {}, {} },
        // The file a deleted attachment leaves is kept, and never taken over by one of its name,
        // whether it comes with its data or not.
        { "AnAttachmentFileLeftBehindIsNeverTakenOver", twoDocuments,
            { Attachment(u"a1"_s, u"d1"_s, u"a.bin"_s, "deleted one"),
                Attachment(u"a2"_s, u"d2"_s, u"a.bin"_s, "mine") },
            { { [moveTo](QJsonObject& kb) {
                   Delete(kb, u"attachments"_s, u"a1"_s);
                   moveTo(u"a2"_s, u"d1"_s)(kb);
               },
                  {}, SyncExitSuccess },
                { [](QJsonObject& kb) {
                     Delete(kb, u"attachments"_s, u"a2"_s);
                     Add(kb, u"attachments"_s, Attachment(u"a3"_s, u"d1"_s, u"a.bin"_s, "not fetched"));
                 },
                    [](TidewellFilesTest& t) { t.SetDownloadAll(false); }, SyncExitSuccess } },
            true, { u"A/d1_Attachments/a.bin"_s, u"A/d1_Attachments/a_2.bin"_s },
            [](TidewellFilesTest& t) {
                EXPECT_EQ(t.Row(u"SELECT ATTACHMENT_NAME FROM NUO_DOCUMENT_ATTACHMENT"_s), u"a_3.bin"_s);
            } },
        { "AnAttachmentMovedWithNewData", twoDocuments, oneAttachment,
            { { [](QJsonObject& kb) {
                   kb[u"attachments"_s] = QJsonArray { Attachment(u"r"_s, u"d2"_s, u"r.bin"_s, "new bytes") };
                   Change(kb, u"attachments"_s, u"r"_s, [](QJsonObject&) {});
               },
                {}, SyncExitSuccess } },
            true, {}, {} },
        { "AnAttachmentRenamed", twoDocuments, oneAttachment,
            { { [](QJsonObject& kb) {
                   Change(kb, u"attachments"_s, u"r"_s,
                       [](QJsonObject& r) { r[u"attachment_name"_s] = u"renamed.bin"_s; });
               },
                {}, SyncExitSuccess } },
            true, {},
            [](TidewellFilesTest& t) {
                EXPECT_EQ(t.Row(u"SELECT ATTACHMENT_NAME FROM NUO_DOCUMENT_ATTACHMENT"_s), u"renamed.bin"_s);
            } },
        { "AnAttachmentMovedThenItsOldDocumentDeleted", twoDocuments, oneAttachment,
            { { moveTo(u"r"_s, u"d2"_s), {}, SyncExitSuccess },
                { [](QJsonObject& kb) { Delete(kb, u"documents"_s, u"d1"_s); }, {}, SyncExitSuccess } },
            true, {}, {} },
        { "AnAttachmentMovedAndItsOldDocumentDeletedAtOnce", twoDocuments, oneAttachment,
            { { [moveTo](QJsonObject& kb) {
                   moveTo(u"r"_s, u"d2"_s)(kb);
                   Delete(kb, u"documents"_s, u"d1"_s);
               },
                {}, SyncExitSuccess } },
            true, {}, {} },
        // Attachments whose names can be no file name are stored under names made for them, and
        // keep them when the server changes them.
        { "AttachmentsWhoseNamesCanBeNoFileName", twoDocuments,
            { Named(Attachment(u"dots"_s, u"d1"_s, u"x"_s, "two dots"), u".."_s),
                Named(Attachment(u"dot"_s, u"d1"_s, u"x"_s, "one dot"), u"."_s),
                Named(Attachment(u"empty"_s, u"d1"_s, u"x"_s, "no name"), {}),
                Attachment(u"plain"_s, u"d1"_s, u"dots"_s, "a file named like a made name") },
            { { [](QJsonObject& kb) {
                   Change(kb, u"attachments"_s, u"dots"_s, [](QJsonObject& a) {
                       a[u"attachment_zip_data"_s]
                           = Attachment(u"dots"_s, u"d1"_s, u"x"_s, "new bytes").value(u"attachment_zip_data"_s);
                       a[u"data_md5"_s] = FormatMD5Words("new bytes");
                   });
                   Change(kb, u"attachments"_s, u"dot"_s, [](QJsonObject& a) { a[u"attachment_name"_s] = u"b.bin"_s; });
               },
                {}, SyncExitSuccess } },
            true, {},
            [](TidewellFilesTest& t) {
                EXPECT_EQ(t.Row(u"SELECT group_concat(ATTACHMENT_GUID || '=' || ATTACHMENT_NAME, ' ') FROM "
                                "(SELECT * FROM NUO_DOCUMENT_ATTACHMENT ORDER BY ATTACHMENT_GUID)"_s),
                    u"dot=b.bin dots=dots empty=empty plain=dots_2"_s);
            } },
        // A reply without the location and the file name moves and renames nothing.
        { "AReplyWithoutLocationAndName", movable, {},
            { { [](QJsonObject& kb) {
                   Change(kb, u"documents"_s, u"x"_s, [](QJsonObject& x) {
                       x.remove(u"document_category"_s);
                       x.remove(u"document_filename"_s);
                       x[u"document_title"_s] = u"Retitled"_s;
                   });
               },
                [](TidewellFilesTest& t) { t.Edit(u"x"_s); }, SyncExitSuccess } },
            true, {},
            [](TidewellFilesTest& t) {
                EXPECT_EQ(t.Row(u"SELECT DOCUMENT_TITLE || DOCUMENT_LOCATION || DOCUMENT_NAME FROM NUO_DOCUMENT "
                                "WHERE DOCUMENT_GUID = 'x'"_s),
                    u"Retitled/A/x.ouz"_s);
            } },
        // A new document without them goes to the top, named by its title, beside a file left there.
        { "ANewDocumentWithoutLocationAndName", {}, {},
            { { [](QJsonObject& kb) {
                   QJsonObject plan = Document(u"p"_s, {}, {});
                   plan.remove(u"document_category"_s);
                   plan.remove(u"document_filename"_s);
                   plan[u"document_title"_s] = u"Plan: May"_s;
                   Add(kb, u"documents"_s, plan);
               },
                [](TidewellFilesTest& t) { t.Leave(u"Plan- May.ouz"_s); }, SyncExitSuccess } },
            true, { u"Plan- May.ouz"_s },
            [](TidewellFilesTest& t) {
                EXPECT_EQ(
                    t.Row(u"SELECT DOCUMENT_LOCATION || DOCUMENT_NAME FROM NUO_DOCUMENT"_s), u"/Plan- May_2.ouz"_s);
            } },
    };
}

INSTANTIATE_TEST_SUITE_P(Cases, TidewellFilesTest, testing::ValuesIn(Cases()),
    [](const testing::TestParamInfo<FilesCase>& info) { return std::string(info.param.name); });

// Copies the files and folders below one folder into another, made as needed.
void CopyTree(const QString& from, const QString& to)
{
    QDirIterator it(from, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString target = to + QDir(from).relativeFilePath(path);
        ASSERT_TRUE(QDir().mkpath(QFileInfo(target).path()));
        ASSERT_TRUE(QFile::copy(path, target)) << target.toStdString();
    }
}

// The same cases, with the last step's run killed just before each change it makes to the account
// folder in turn (a file written, moved or deleted, a folder made or removed, the rows of an
// object committed), each time from the same start, then run once more: that run must leave
// everything whole, each edit uploaded once with its own bytes, and end as the step says.
class TidewellKillTest : public TidewellFilesTest
{
protected:
    // Only the program's environment holds the variable: this process changes files too.
    TidewellResult RunKilledBefore(int change) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(u"NUOVAULT_KILL_AT_FILE_CHANGE"_s, QString::number(change));
        QProcess process;
        TidewellHome::Start(process, { u"/DatabasePath="_s + folder_ }, environment);
        return TidewellHome::Finish(process, 120000);
    }
};

TEST_P(TidewellKillTest, OneRunAfterAKillAtAnyFileChangeLeavesEverythingWhole)
{
#ifndef NUO_TEST_HOOKS
    GTEST_SKIP() << "the sync program is built without its test hook";
#endif
    const FilesCase& c = GetParam();
    ASSERT_EQ(Run(), SyncExitSuccess);
    ASSERT_FALSE(c.steps.empty());
    for (size_t i = 0; i + 1 < c.steps.size(); ++i) {
        if (c.steps[i].server)
            Publish(c.steps[i].server);
        if (c.steps[i].local)
            c.steps[i].local(*this);
        ASSERT_EQ(Run(), c.steps[i].exitCode);
    }
    const Step& last = c.steps.back();
    if (last.server)
        Publish(last.server);
    if (last.local)
        last.local(*this);
    const QJsonObject kb = server_.KnowledgeBase();
    const QString saved = home_.Path() + u"before the run/"_s;
    CopyTree(folder_, saved);
    ASSERT_TRUE(QDir(folder_).removeRecursively());

    // Each run's account folder is kept for the rules, which one run of Python then reads for all.
    QStringList afterwards;
    for (int change = 1;; ++change) {
        SCOPED_TRACE(testing::Message() << "killed before change " << change);
        CopyTree(saved, folder_);
        ASSERT_TRUE(server_.Load(kb));
        server_.Clear();
        const TidewellResult killed = RunKilledBefore(change);
        const bool wasKilled = killed.exitCode == 1000;
        EXPECT_EQ(wasKilled ? Run() : killed.exitCode, last.exitCode);
        ExpectEditsUploadedOnce();
        if (c.check)
            c.check(*this);
        afterwards.append(home_.Path() + u"after a kill before change %1/"_s.arg(change));
        ASSERT_TRUE(QDir().rename(folder_, afterwards.last()));
        if (!wasKilled || HasFailure())
            break;
    }
    const QList<AccountFiles> files = ReadAccountFiles(afterwards);
    for (qsizetype i = 0; i < afterwards.size(); ++i) {
        EXPECT_EQ(BrokenAccountRules(afterwards[i], files.value(i), { downloadAll_, c.leftOvers }), QStringList())
            << "killed before change " << i + 1;
    }
    RecordProperty("file_changes", int(afterwards.size()) - 1);
    std::printf("%s: killed before each of %d file changes\n", c.name, int(afterwards.size()) - 1);
}

// A run that moves a note with two attachments to another folder, renames an attachment, moves
// one to another document, brings new data for a document, a new document with a new attachment,
// and deletes a document; and one that fetches the files of rows that came without them.
std::vector<FilesCase> KillCases()
{
    const QJsonArray documents { Document(u"n"_s, u"/F/"_s, u"n.ouz"_s), Document(u"d"_s, u"/F/"_s, u"d.ouz"_s),
        Document(u"e"_s, u"/E/"_s, u"e.ouz"_s), Document(u"x"_s, u"/F/"_s, u"x.ouz"_s) };
    const QJsonArray attachments { Attachment(u"a1"_s, u"n"_s, u"a.bin"_s, "first"),
        Attachment(u"a2"_s, u"n"_s, u"b.bin"_s, "second"), Attachment(u"r"_s, u"d"_s, u"r.bin"_s, "renamed"),
        Attachment(u"xa"_s, u"x"_s, u"xa.bin"_s, "deleted with x") };
    const auto change = [](QJsonObject& kb) {
        Delete(kb, u"documents"_s, u"x"_s);
        Delete(kb, u"attachments"_s, u"xa"_s);
        Change(kb, u"documents"_s, u"n"_s, [](QJsonObject& n) { n[u"document_category"_s] = u"/G/"_s; });
        Change(kb, u"documents"_s, u"e"_s, [](QJsonObject& e) {
            e[u"document_zip_data"_s] = QJsonObject { { u"zip"_s,
                QJsonArray { QJsonArray { u"index.html"_s, u"the server's new page"_s } } } };
        });
        Add(kb, u"documents"_s, Document(u"w"_s, u"/G/"_s, u"w.ouz"_s));
        Change(kb, u"attachments"_s, u"r"_s, [](QJsonObject& r) { r[u"attachment_name"_s] = u"c.bin"_s; });
        Change(kb, u"attachments"_s, u"a2"_s, [](QJsonObject& a) { a[u"attachment_document_guid"_s] = u"e"_s; });
        Add(kb, u"attachments"_s, Attachment(u"b"_s, u"w"_s, u"b.bin"_s, "new"));
    };
    // Nothing is numbered around a file a kill left behind. (Read here: a run of Python for each
    // kill would cost more than the runs.)
    const auto check = [](TidewellFilesTest& t) {
        AccountDatabase database;
        ASSERT_TRUE(database.OpenFolder(t.Folder()));
        for (const auto& [guid, path] : { std::pair { u"d"_s, u"/F/d.ouz"_s }, { u"e"_s, u"/E/e.ouz"_s },
                 { u"n"_s, u"/G/n.ouz"_s }, { u"w"_s, u"/G/w.ouz"_s } }) {
            DocumentRecord document;
            EXPECT_TRUE(database.DocumentFromGuid(guid, document)) << guid.toStdString();
            EXPECT_EQ(document.location + document.name, path);
        }
        for (const auto& [guid, place] : { std::pair { u"a1"_s, u"n/a.bin"_s }, { u"a2"_s, u"e/b.bin"_s },
                 { u"b"_s, u"w/b.bin"_s }, { u"r"_s, u"d/c.bin"_s } }) {
            AttachmentRecord attachment;
            EXPECT_TRUE(database.AttachmentFromGuid(guid, attachment)) << guid.toStdString();
            EXPECT_EQ(attachment.documentGuid + u'/' + attachment.name, place);
        }
        bool exists = true;
        EXPECT_TRUE(database.ObjectExists(u"x"_s, u"document"_s, exists));
        EXPECT_FALSE(exists);
    };
    return {
        { "WithoutAnEdit", documents, attachments, { { change, {}, SyncExitSuccess } }, true, {}, check },
        // Ticked after a first run without it: the run writes every file the rows lack.
        { "DownloadAllTurnedOn", documents, attachments,
            { { {}, [](TidewellFilesTest& t) { t.SetDownloadAll(true); }, SyncExitSuccess } }, false, {}, {} },
        { "WithAnEditOfTheMovedNote", documents, attachments,
            { { change, [](TidewellFilesTest& t) { t.Edit(u"n"_s); }, SyncExitSuccess } }, true, {}, check },
    };
}

INSTANTIATE_TEST_SUITE_P(Kills, TidewellKillTest, testing::ValuesIn(KillCases()),
    [](const testing::TestParamInfo<FilesCase>& info) { return std::string(info.param.name); });

} // namespace
