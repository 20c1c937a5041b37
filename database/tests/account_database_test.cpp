/*
 * Tests of AccountDatabase, each against a fresh account folder under a temporary directory. Every
 * test starts the same way: SetUp writes the home ini holding a pass phrase, creates the folder
 * through CreateFolder, and clears the log, so a test sees only the log lines it causes itself.
 * Results are checked through the class's own getters and also through Python's sqlite3 reading
 * index.db directly. Most tests check how data-file and attachment paths and names are derived
 * from server-supplied locations and names. They check that those paths stay inside the account
 * folder and that no two rows ever get the same file, whatever connection or order wrote the rows.
 */
#include "IndexTestSupport.h"

#include "database/AccountDatabase.h"
#include "database/SqlStatement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <string_view>
#include <sys/stat.h>

using namespace Qt::StringLiterals;

namespace {

// The same phrase goes into the ini and to the Python reader of the stored password, so the two
// must stay equal for the round-trip check to pass.
const QString kPassPhrase = u"AccountTestsOwnPassPhrase1"_s;

QString HomeIniPath()
{
    // The ini sits directly in the folder NUOVAULT_HOME names; SetUp rewrites it for each test and
    // TearDown removes it.
    return QDir(qEnvironmentVariable("NUOVAULT_HOME")).filePath(u"NuoVault.ini"_s);
}

// Permission bits only: masking st_mode with 07777 drops the file-type bits, so a folder compares
// with 0700 rather than 040700. A failed stat is reported and leaves the zeroed struct, giving 0.
mode_t Mode(const QString& path)
{
    struct stat info = {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 07777;
}

// A document's row as far as its file's place goes.
DocumentRecord Document(const QString& guid, const QString& location, const QString& name)
{
    // Only guid, location and name are set, the fields that place a row's file; everything else
    // keeps its default.
    DocumentRecord document;
    document.guid = guid;
    document.location = location;
    document.name = name;
    return document;
}

// Replaces the file, creating its missing folders.
bool WriteFile(const QString& path, const QByteArray& bytes)
{
    // The result of mkpath is not checked: a folder that cannot be made shows up as the open
    // failing. True only when every byte was written.
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

AttachmentRecord Attachment(const QString& guid, const QString& documentGuid, const QString& name)
{
    AttachmentRecord attachment;
    attachment.guid = guid;
    attachment.documentGuid = documentGuid;
    attachment.name = name;
    return attachment;
}

class AccountDatabaseTest : public testing::Test
{
protected:
    // The ini must exist before the account folder is created, and the log is cleared last so
    // creation's own lines are not seen by the tests. The ini uses CRLF line ends.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        QFile ini(HomeIniPath());
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write("[Security]\r\nPassPhrase=" + kPassPhrase.toLatin1() + "\r\n");
        ini.close();
        folder_ = dir_.filePath(u"Data/ann"_s);
        ASSERT_TRUE(db_.CreateFolder(folder_));
        GetTestEnvironment().ClearLog();
    }
    void TearDown() override { QFile::remove(HomeIniPath()); }

    QJsonValue PythonQuery(const QString& sql) const
    {
        // GetFolder ends in '/' (checked in the first test), so appending the file name gives the
        // index inside the account folder.
        return RunPythonJson(u"import json, sqlite3, sys\n"
                             u"c = sqlite3.connect(sys.argv[1])\n"
                             u"print(json.dumps([list(r) for r in c.execute(sys.argv[2])]))\n"_s,
            { db_.GetFolder() + u"index.db"_s, sql });
    }

    QTemporaryDir dir_;
    QString folder_;
    AccountDatabase db_;
};

} // namespace

// Creation makes both the Data parent and the account folder 0700 and the index 0600, and puts the
// nine NUO_ tables in the index. A fresh account has no user name and DownloadAll off.
TEST_F(AccountDatabaseTest, TheFolderAndItsDatabaseAreCreatedOwnerOnly)
{
    EXPECT_EQ(db_.GetFolder(), folder_ + u'/');
    EXPECT_EQ(Mode(dir_.filePath(u"Data"_s)), 0700u);
    EXPECT_EQ(Mode(folder_), 0700u);
    EXPECT_EQ(Mode(folder_ + u"/index.db"_s), 0600u);
    // In LIKE, '_' matches any one character; escaping it with '!' makes the prefix the literal
    // "NUO_".
    EXPECT_EQ(PythonQuery(u"select count(*) from sqlite_master where type='table' and name like 'NUO!_%' escape '!'"_s)
                  .toArray()
                  .at(0)
                  .toArray()
                  .at(0)
                  .toInt(),
        9);
    EXPECT_EQ(db_.GetUserName(), QString());
    EXPECT_FALSE(db_.GetDownloadAll());

    // A second object opens the folder given with its trailing slash and reports the same folder
    // text.
    AccountDatabase again;
    ASSERT_TRUE(again.OpenFolder(folder_ + u'/'));
    EXPECT_EQ(again.GetFolder(), folder_ + u'/');
}

// Only account creation makes a folder or an index, and an index only where the folder holds
// nothing yet: opening a path that names no folder, or a folder without its index, fails and makes
// nothing, and so does creating an account in a folder that holds files but no index.
TEST_F(AccountDatabaseTest, OnlyCreationMakesAnIndexAndOnlyInAFolderThatHoldsNothing)
{
    AccountDatabase mistyped;
    const QString missing = dir_.filePath(u"Data/anne/"_s);
    EXPECT_FALSE(mistyped.OpenFolder(missing));
    // After a failed open, GetFolder still reports the path it was given.
    EXPECT_EQ(mistyped.GetFolder(), missing);
    // While the folder itself is missing, the fault names the folder; once the folder exists
    // (503), it names index.db inside it.
    EXPECT_EQ(mistyped.Fault(), (IndexFault { IndexProblem::Missing, missing, {} }));
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_TRUE(GetTestEnvironment().LogContains(missing + u" is missing"_s));
    EXPECT_EQ(mistyped.GetUserName(), QString());

    ASSERT_TRUE(QDir().mkpath(missing));
    EXPECT_FALSE(mistyped.OpenFolder(missing));
    EXPECT_EQ(mistyped.Fault(), (IndexFault { IndexProblem::Missing, missing + u"index.db"_s, {} }));
    // Hidden is included so that even a dot file left by a failed open would make the folder count
    // as non-empty.
    EXPECT_TRUE(QDir(missing).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));

    QFile dataFile(missing + u"Note.ouz"_s);
    ASSERT_TRUE(dataFile.open(QIODevice::WriteOnly));
    dataFile.close();
    // Any file already in the folder refuses creation, and the test then checks that only that
    // file is there.
    EXPECT_FALSE(mistyped.CreateFolder(missing));
    EXPECT_EQ(mistyped.Fault(), (IndexFault { IndexProblem::Missing, missing + u"index.db"_s, {} }));
    EXPECT_EQ(
        QDir(missing).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), QStringList { u"Note.ouz"_s });

    ASSERT_TRUE(QFile::remove(missing + u"Note.ouz"_s));
    // Once the folder is empty again, creation succeeds in it.
    EXPECT_TRUE(mistyped.CreateFolder(missing));
    EXPECT_EQ(Mode(missing + u"index.db"_s), 0600u);
}

TEST_F(AccountDatabaseTest, AccountSettingsRoundTripThroughMeta)
{
    // Non-ASCII letters, single quotes and a "%1" make quoting or argument substitution mistakes
    // show in the stored text.
    const QString password = u"pässwörd€ 'x' %1"_s;
    ASSERT_TRUE(db_.SetUserName(u"Ann Über"_s));
    ASSERT_TRUE(db_.SetPassword(password));
    ASSERT_TRUE(db_.SetDownloadAll(true));

    // Ordered by name then key, the three rows come out as ACCOUNT/PASSWORD, ACCOUNT/USERNAME,
    // SYNC/DOWNLOADALL.
    const QJsonArray rows
        = PythonQuery(u"select META_NAME, META_KEY, META_VALUE from NUO_META order by META_NAME, META_KEY"_s).toArray();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].toArray().at(0).toString() + u'/' + rows[0].toArray().at(1).toString(), u"ACCOUNT/PASSWORD"_s);
    EXPECT_EQ(rows[1].toArray(), (QJsonArray { u"ACCOUNT"_s, u"USERNAME"_s, u"Ann Über"_s }));
    EXPECT_EQ(rows[2].toArray(), (QJsonArray { u"SYNC"_s, u"DOWNLOADALL"_s, u"1"_s }));
    const QString stored = rows[0].toArray().at(2).toString();
    EXPECT_EQ(stored, db_.GetEncryptedPassword());
    EXPECT_NE(stored, password);
    // The stored text differs from the password, yet a separate Python script given only the pass
    // phrase and that text recovers the password. runpy runs the script file after argv is
    // shifted, so the script sees its own path and two arguments.
    EXPECT_EQ(RunPythonJson(u"import runpy, sys; sys.argv = sys.argv[1:]; runpy.run_path(sys.argv[0])"_s,
                  { QStringLiteral(NUO_TEST_DATA_DIR "/read_stored_password.py"), kPassPhrase, stored })
                  .toString(),
        password);

    // A second connection reads all three settings written by the first.
    AccountDatabase other;
    ASSERT_TRUE(other.OpenFolder(folder_));
    EXPECT_EQ(other.GetUserName(), u"Ann Über"_s);
    EXPECT_EQ(other.GetPassword(), password);
    EXPECT_TRUE(other.GetDownloadAll());

    // The second connection sees each later change without being reopened.
    ASSERT_TRUE(db_.SetDownloadAll(false));
    EXPECT_FALSE(other.GetDownloadAll());
    ASSERT_TRUE(db_.SetPassword({}));
    EXPECT_EQ(other.GetPassword(), QString());
    // An empty password is stored as NULL, as the quoting for SQL does for any empty text.
    EXPECT_EQ(PythonQuery(u"select META_VALUE from NUO_META where META_KEY='PASSWORD'"_s),
        QJsonValue(QJsonArray { QJsonArray { QJsonValue::Null } }));
}

// A login typed on the Sync page waits beside the folder's own, which it becomes only when a sync
// keeps it as proved; the folder's base is the first one kept.
TEST_F(AccountDatabaseTest, ATypedLoginWaitsBesideTheFoldersOwnUntilAProvedLoginIsKept)
{
    ASSERT_TRUE(db_.SetUserName(u"ann"_s));
    ASSERT_TRUE(db_.SetPassword(u"hers"_s));
    // The login a sync would try next: the typed one while it waits, otherwise the folder's own.
    const auto next = [this] {
        QString userName;
        QString password;
        db_.GetNextLogin(userName, password);
        return userName + u'/' + password;
    };
    const auto own = [this] { return db_.GetUserName() + u'/' + db_.GetPassword(); };
    const auto typed = [this] {
        QString userName;
        QString password;
        return db_.GetTypedLogin(userName, password) ? userName + u'/' + password : QString();
    };
    EXPECT_EQ(next(), u"ann/hers"_s);

    ASSERT_TRUE(db_.SetTypedLogin(u"bob"_s, u"his"_s));
    EXPECT_EQ(next(), u"bob/his"_s);
    EXPECT_EQ(own(), u"ann/hers"_s);
    // The typed password is stored too, and not as typed.
    const QString stored
        = PythonQuery(u"select META_VALUE from NUO_META where META_KEY='TYPEDPASSWORD'"_s)[0][0].toString();
    EXPECT_FALSE(stored.isEmpty());
    EXPECT_NE(stored, u"his"_s) << "stored encrypted";
    // Typing the folder's own login clears the waiting typed one, so the typed login reads as
    // empty.
    ASSERT_TRUE(db_.SetTypedLogin(u"ann"_s, u"hers"_s));
    EXPECT_EQ(typed(), QString()) << "the folder's own login typed forgets the other";

    // Kept as proved: the first base stays the folder's; a typed login that was another waits on.
    ASSERT_TRUE(db_.SetTypedLogin(u"bob"_s, u"his"_s));
    // The second keep, whose base differs only in case, leaves the base as first kept; the proved
    // user and password do become the folder's own.
    ASSERT_TRUE(db_.KeepProvedLogin(u"KB-Ann"_s, u"Ann"_s, u"new"_s));
    ASSERT_TRUE(db_.KeepProvedLogin(u"kb-ann"_s, u"Ann"_s, u"new"_s));
    QString base;
    QString userName;
    ASSERT_TRUE(db_.GetOwnBase(base, userName));
    EXPECT_EQ(base + u'/' + userName, u"KB-Ann/Ann"_s);
    EXPECT_EQ(own(), u"Ann/new"_s);
    // The typed bob/his login differs from the kept one, so it goes on waiting.
    EXPECT_EQ(typed(), u"bob/his"_s);
    // Keeping the waiting login as proved makes it the folder's own and clears the typed slot.
    ASSERT_TRUE(db_.KeepProvedLogin(u"KB-Ann"_s, u"bob"_s, u"his"_s));
    EXPECT_EQ(own(), u"bob/his"_s);
    EXPECT_EQ(typed(), QString());
}

TEST_F(AccountDatabaseTest, DownloadAllIsOnOnlyForExactlyOne)
{
    // Only the exact text "1" counts as on; surrounding spaces, a leading zero or "true" all read
    // as off.
    const struct
    {
        const char16_t* stored;
        bool on;
    } cases[]
        = { { u"1", true }, { u"true", false }, { u" 1", false }, { u"1 ", false }, { u"01", false }, { u"0", false } };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.stored).toStdString());
        ASSERT_TRUE(db_.SetMeta(u"Sync"_s, u"DownloadAll"_s, QString::fromUtf16(c.stored)));
        EXPECT_EQ(db_.GetDownloadAll(), c.on);
    }
}

// Locations and names come from the server; files are written, moved and deleted at these paths.
TEST_F(AccountDatabaseTest, DataFilePathsNeverLeaveTheAccountFolder)
{
    // The cases expect these rules. Backslashes become slashes and empty segments collapse. A "."
    // or ".." location segment gives no path at all. Slashes, backslashes and zero characters
    // inside a name become '_'. "index.db" at the top, either as a name or as a location segment,
    // becomes "index_db" so no row's file lands on the database or its journal. A ".tmp" ending
    // becomes ".tm_". A name of ".", ".." or nothing gives no path.
    const struct
    {
        const char16_t* location;
        QString name;
        const char16_t* path; // below the account folder; null for no path
    } cases[] = {
        { u"/Notes/2009/", u"a.ouz"_s, u"Notes/2009/a.ouz" },
        { u"\\Notes\\2009\\", u"a.ouz"_s, u"Notes/2009/a.ouz" },
        { u"Notes/", u"a.ouz"_s, u"Notes/a.ouz" },
        { u"/", u"a.ouz"_s, u"a.ouz" },
        { u"//etc//", u"a..b.ouz"_s, u"etc/a..b.ouz" },
        { u"/../../x/", u"a.ouz"_s, nullptr },
        { u"/a/./b/", u"a.ouz"_s, nullptr },
        { u"/a/..\\..\\b/", u"a.ouz"_s, nullptr },
        { u"/Notes/", u"../x.ouz"_s, u"Notes/.._x.ouz" },
        { u"/Notes/", u"a\\b.ouz"_s, u"Notes/a_b.ouz" },
        { u"/Notes/", u"/etc/passwd"_s, u"Notes/_etc_passwd" },
        { u"/", u"index.db"_s, u"index_db" },
        { u"/Notes/", u"index.db"_s, u"Notes/index.db" },
        { u"/index.db-journal/", u"a.ouz"_s, u"index_db-journal/a.ouz" },
        { u"/Notes.tmp/", u"a.ouz.tmp"_s, u"Notes.tm_/a.ouz.tm_" },
        { u"/Notes/", u".."_s, nullptr },
        { u"/Notes/", u"."_s, nullptr },
        { u"/Notes/", QString(), nullptr },
    };
    // Each case gets a new GUID so every insert adds a row of its own.
    int n = 0;
    for (const auto& c : cases) {
        DocumentRecord document;
        document.guid = QString::number(++n);
        document.title = u"t"_s;
        document.location = QString::fromUtf16(c.location);
        document.name = c.name;
        document.version = 3;
        SCOPED_TRACE((document.location + u" | "_s + document.name).toStdString());
        // Every case is stored even when it has no path, and the row keeps location and name
        // exactly as given (659-660).
        ASSERT_TRUE(db_.InsertDocument(document));

        const QString expected = c.path ? db_.GetFolder() + QString::fromUtf16(c.path) : QString();
        EXPECT_EQ(db_.GetDocumentFileName(document), expected);
        EXPECT_EQ(db_.GetDocumentFileNameByGuid(document.guid), expected);
        // Besides matching the expected text, each resulting path, once cleaned, must still start
        // with the account folder.
        EXPECT_TRUE(!c.path || QDir::cleanPath(expected).startsWith(db_.GetFolder()));
        DocumentRecord stored;
        ASSERT_TRUE(db_.DocumentFromGuid(document.guid, stored));
        EXPECT_EQ(stored.location, document.location);
        EXPECT_EQ(stored.name, document.name);
    }

    // A zero character would end the path early; no such name can be stored, but a record may hold one.
    DocumentRecord zero;
    zero.guid = u"zero"_s;
    zero.location = u"/Notes/"_s;
    zero.name = u"a"_s + QChar(u'\0') + u"b"_s;
    EXPECT_EQ(db_.GetDocumentFileName(zero), db_.GetFolder() + u"Notes/a_b"_s);

    // An empty location and "/" both lead to the account folder itself; an escaping location gives
    // the empty text, and so does an object with no folder open.
    EXPECT_EQ(db_.GetLocationFolder({}), db_.GetFolder());
    EXPECT_EQ(db_.GetLocationFolder(u"/"_s), db_.GetFolder());
    EXPECT_EQ(db_.GetLocationFolder(u"/../x/"_s), QString());
    EXPECT_EQ(AccountDatabase().GetLocationFolder(u"/Notes/"_s), QString());
}

TEST_F(AccountDatabaseTest, AMissingNameOrLocationIsReadFromTheStoredRow)
{
    ASSERT_TRUE(db_.InsertDocument(Document(u"doc"_s, u"/Notes/"_s, u"n.ouz"_s)));

    DocumentRecord partial;
    partial.guid = u"doc"_s;
    partial.location = u"/Elsewhere/"_s;
    // The partial record has a location but no name, and the path comes from the stored row's
    // location and name together, not from "/Elsewhere/". An unknown GUID or an empty record gives
    // no path.
    EXPECT_EQ(db_.GetDocumentFileName(partial), db_.GetFolder() + u"Notes/n.ouz"_s);
    partial.guid = u"missing"_s;
    EXPECT_EQ(db_.GetDocumentFileName(partial), QString());
    EXPECT_EQ(db_.GetDocumentFileName(DocumentRecord()), QString());
    EXPECT_EQ(db_.GetDocumentFileNameByGuid(u"missing"_s), QString());
}

// A file in an attachments folder belongs to one row: an attachment of the document, or a document
// filed in a location named like that folder.
TEST_F(AccountDatabaseTest, AttachmentsAndDocumentsNeverShareAFile)
{
    const DocumentRecord owner = Document(u"doc"_s, u"/Notes/"_s, u"n.ouz"_s);
    const DocumentRecord inside = Document(u"inside"_s, u"/Notes/n_Attachments/"_s, u"page.htm"_s);
    const AttachmentRecord sibling = Attachment(u"a0"_s, u"doc"_s, u"pic.png"_s);
    ASSERT_TRUE(db_.InsertDocument(owner));
    ASSERT_TRUE(db_.InsertDocument(inside));
    ASSERT_TRUE(db_.InsertAttachment(sibling));
    // A document's attachments folder sits beside its file, named after the name without its
    // extension: n.ouz gives n_Attachments.
    EXPECT_EQ(db_.GetAttachmentsFolder(owner), db_.GetFolder() + u"Notes/n_Attachments/"_s);

    const struct
    {
        QString guid;
        QString documentGuid;
        QString name;
        QString kept;
        QString expected;
    } cases[] = {
        { u"a1"_s, u"doc"_s, u"other.png"_s, {}, u"other.png"_s },
        { u"a1"_s, u"doc"_s, u"pic.png"_s, {}, u"pic_2.png"_s },
        { u"a0"_s, u"doc"_s, u"pic.png"_s, u"pic.png"_s, u"pic.png"_s },
        { u"a1"_s, u"doc"_s, u"page.htm"_s, {}, u"page_2.htm"_s },
        { u"a1"_s, u"doc"_s, u"a/b.png"_s, {}, u"a_b.png"_s },
        // The name its row has stays while it is free and still the attachment's name.
        { u"a1"_s, u"doc"_s, u"other.png"_s, u"other_3.png"_s, u"other_3.png"_s },
        { u"a1"_s, u"doc"_s, u"other.png"_s, u"else.png"_s, u"other.png"_s },
        { u"a1"_s, u"doc"_s, u"pic.png"_s, u"pic.png"_s, u"pic_2.png"_s },
        { u"a1"_s, u"missing"_s, u"pic.png"_s, {}, {} },
        { u"a1"_s, u"doc"_s, u".."_s, {}, {} },
    };
    for (const auto& c : cases) {
        QString name = u"left over"_s;
        EXPECT_TRUE(db_.MakeUniqueAttachmentName(Attachment(c.guid, c.documentGuid, c.name), c.kept, name));
        EXPECT_EQ(name, c.expected) << c.name.toStdString() << " kept " << c.kept.toStdString();
    }

    DocumentRecord arriving;
    arriving.location = u"/Notes/n_Attachments/"_s;
    arriving.name = u"pic.png"_s;
    QString name;
    // The check runs the other way too: a document arriving in the attachments folder avoids the
    // attachment's pic.png, while another attachments folder does not.
    EXPECT_TRUE(db_.MakeUniqueDocumentName(arriving, false, name));
    EXPECT_EQ(name, u"pic_2.png"_s);
    arriving.location = u"/Notes/other_Attachments/"_s;
    EXPECT_TRUE(db_.MakeUniqueDocumentName(arriving, false, name));
    EXPECT_EQ(name, u"pic.png"_s);
}

// Many location texts lead to one folder on disk. A file name there is one document's whatever text
// led the others there, and however their rows came: stored here, by the other program, or moved.
TEST_F(AccountDatabaseTest, EveryLocationThatLeadsToAFolderCountsForItsFileNames)
{
    const QString longName(300, u'x');
    const struct
    {
        QString first;
        QString second;
    } pairs[] = {
        { u"/"_s + longName + u"a/"_s, u"/"_s + longName + u"b/"_s },
        { u"/index.db/"_s, u"/index_db/"_s },
        { u"/Q/x.tmp/"_s, u"/Q/x.tm_/"_s },
        { u"\\Notes\\2009\\"_s, u"/Notes/2009/"_s },
    };
    enum class Arrival
    {
        StoredHere,
        StoredByTheOtherProgram,
        MovedHere,
    };
    // A second connection on the same folder stands for the other program, whose inserts db_ must
    // notice.
    AccountDatabase otherProgram;
    ASSERT_TRUE(otherProgram.OpenFolder(folder_));
    int n = 0;
    for (const auto& pair : pairs) {
        ASSERT_EQ(db_.GetLocationFolder(pair.first), db_.GetLocationFolder(pair.second));
        for (const bool reversed : { false, true }) {
            for (const Arrival arrival :
                { Arrival::StoredHere, Arrival::StoredByTheOtherProgram, Arrival::MovedHere }) {
                SCOPED_TRACE((pair.first.left(20) + u" reversed "_s + QString::number(reversed) + u" arrival "_s
                    + QString::number(int(arrival)))
                                 .toStdString());
                const QString storedLocation = reversed ? pair.second : pair.first;
                DocumentRecord placed;
                placed.location = reversed ? pair.first : pair.second;
                placed.name = u"note.ouz"_s;
                QString name;
                ASSERT_TRUE(db_.MakeUniqueDocumentName(placed, false, name));
                // Before the row exists the wanted name is free, whichever text of the pair is
                // used.
                EXPECT_EQ(name, u"note.ouz"_s);

                DocumentRecord stored;
                stored.guid = u"d%1"_s.arg(++n);
                // MovedHere stores the row elsewhere first and then updates it into the folder, so
                // only the update brings its name there.
                stored.location = arrival == Arrival::MovedHere ? u"/Elsewhere/"_s : storedLocation;
                stored.name = u"note.ouz"_s;
                ASSERT_TRUE((arrival == Arrival::StoredByTheOtherProgram ? otherProgram : db_).InsertDocument(stored));
                if (arrival == Arrival::MovedHere) {
                    stored.location = storedLocation;
                    ASSERT_TRUE(db_.UpdateDocument(stored));
                }
                ASSERT_TRUE(db_.MakeUniqueDocumentName(placed, false, name));
                EXPECT_EQ(name, u"note_2.ouz"_s);
                // The row is deleted at the end of each round, so the next round starts with the
                // folder's names free again.
                ASSERT_TRUE(db_.DeleteDocument(stored, false));
            }
        }
    }
}

// The names a folder's documents have are read once and then followed: whatever changes a row's
// name, its folder or its being there, the next name chosen sees the change, and a change rolled
// back is seen gone. Each step is checked against a connection that has read nothing yet.
TEST_F(AccountDatabaseTest, FileNamesFollowEveryChangeOfTheRows)
{
    ASSERT_TRUE(db_.InsertDocument(Document(u"d"_s, u"/F/"_s, u"note.ouz"_s)));
    const auto nameFor = [](AccountDatabase& database, const QString& guid, const QString& wanted) {
        // Asking through the backslash form "\F\" checks that the names are shared by every text
        // that leads to the folder.
        DocumentRecord placed = Document(guid, u"\\F\\"_s, wanted);
        QString name;
        EXPECT_TRUE(database.MakeUniqueDocumentName(placed, false, name));
        return name;
    };
    // The change is read inside its transaction, which is then rolled back.
    const auto rolledBack = [&](const std::function<bool()>& change) {
        // The change is made and the folder's names are read inside the transaction. Returning
        // false then rolls it back, so the step checks that names read during the transaction do
        // not survive it. The step treats a false result from RunInTransaction as success.
        return db_.RunInTransaction([&] {
            EXPECT_TRUE(change());
            nameFor(db_, u"new"_s, u"y.ouz"_s);
            return false;
        });
    };
    const struct
    {
        const char* step;
        std::function<bool()> change;
        QString wanted;
        QString expected;
    } steps[] = {
        { "stored", [] { return true; }, u"note.ouz"_s, u"note_2.ouz"_s },
        { "its own name", [] { return true; }, u"note.ouz"_s, u"note.ouz"_s },
        { "renamed", [&] { return db_.UpdateDocument(Document(u"d"_s, u"/F/"_s, u"x.ouz"_s)); }, u"note.ouz"_s,
            u"note.ouz"_s },
        { "the new name taken", [] { return true; }, u"x_Attachments"_s, u"x_Attachments_2"_s },
        { "moved away", [&] { return db_.UpdateDocument(Document(u"d"_s, u"/G/"_s, u"x.ouz"_s)); }, u"x.ouz"_s,
            u"x.ouz"_s },
        { "moved back", [&] { return db_.UpdateDocument(Document(u"d"_s, u"F"_s, u"x.ouz"_s)); }, u"x.ouz"_s,
            u"x_2.ouz"_s },
        { "a rolled-back deletion",
            [&] {
                return !rolledBack([&] { return db_.DeleteDocument(Document(u"d"_s, u"F"_s, u"x.ouz"_s), false); });
            },
            u"x.ouz"_s, u"x_2.ouz"_s },
        { "a rolled-back insertion",
            [&] { return !rolledBack([&] { return db_.InsertDocument(Document(u"e"_s, u"/F/"_s, u"y.ouz"_s)); }); },
            u"y.ouz"_s, u"y.ouz"_s },
        { "deleted", [&] { return db_.DeleteDocument(Document(u"d"_s, u"F"_s, u"x.ouz"_s), false); }, u"x.ouz"_s,
            u"x.ouz"_s },
        { "a row without a GUID", [&] { return db_.InsertDocument(Document({}, u"/F/"_s, u"z.ouz"_s)); }, u"z.ouz"_s,
            u"z_2.ouz"_s },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        ASSERT_TRUE(step.change());
        // Only "its own name" asks as the stored row d, whose own note.ouz must not count against
        // it.
        const QString guid = std::string_view(step.step) == "its own name" ? u"d"_s : u"new"_s;
        EXPECT_EQ(nameFor(db_, guid, step.wanted), step.expected);
        // A connection that has read nothing yet must agree after every step.
        AccountDatabase fresh;
        ASSERT_TRUE(fresh.OpenFolder(folder_));
        EXPECT_EQ(nameFor(fresh, guid, step.wanted), step.expected);
    }
}

// The same holds between a document's attachments and the documents of a location that leads to
// its attachments folder.
TEST_F(AccountDatabaseTest, AttachmentsFolderCountsEveryLocationThatLeadsToIt)
{
    ASSERT_TRUE(db_.InsertDocument(Document(u"doc"_s, u"/index.db/"_s, u"n.ouz"_s)));
    // "/index.db/" and "\index.db\" lead to the folder index_db, so "inside" is filed in doc's
    // attachments folder.
    ASSERT_TRUE(db_.InsertDocument(Document(u"inside"_s, u"\\index.db\\n_Attachments\\"_s, u"page.htm"_s)));
    ASSERT_TRUE(db_.InsertAttachment(Attachment(u"a0"_s, u"doc"_s, u"pic.png"_s)));

    DocumentRecord arriving;
    arriving.location = u"/index_db/n_Attachments/"_s;
    arriving.name = u"pic.png"_s;
    QString name;
    EXPECT_TRUE(db_.MakeUniqueDocumentName(arriving, false, name));
    EXPECT_EQ(name, u"pic_2.png"_s);

    EXPECT_TRUE(db_.MakeUniqueAttachmentName(Attachment(u"a1"_s, u"doc"_s, u"page.htm"_s), {}, name));
    EXPECT_EQ(name, u"page_2.htm"_s);
}

// A location's folder lies deep enough below the account folder for its files' paths to fit, with
// an attachments folder and an attachment's temporary file below it; a deeper one has no files.
TEST_F(AccountDatabaseTest, AFolderTooDeepForItsFilesHasNone)
{
    // Each level of "fits" costs 244 UTF-8 bytes (243 plus '/'), and fitting is how many whole
    // levels the room holds. With 1000 bytes of room, fitting would be 4 (976 bytes); one level
    // more no longer fits.
    const QString name(243, u'd');
    const qsizetype room = kMaxLocationFolderBytes - db_.GetFolder().toUtf8().size();
    const int fitting = int(room / (name.size() + 1));
    const QString fits = u"/"_s + (name + u'/').repeated(fitting);
    EXPECT_EQ(db_.GetLocationFolder(fits), db_.GetFolder() + fits.mid(1));
    EXPECT_EQ(db_.GetLocationFolder(fits + name + u'/'), QString());
    EXPECT_EQ(db_.GetLocationFolder(u"/"_s + (name + u'/').repeated(20)), QString());
    // A document filed in a folder that is too deep gets no file name.
    EXPECT_EQ(db_.GetDocumentFileName(Document(u"deep"_s, fits + name + u'/', u"a.ouz"_s)), QString());
}

// Each data file brings its attachments folder, named by its title: the name a document's file
// gets keeps both apart from every other row's file and folder in the folder on disk, and, when
// asked, from whatever is on disk there.
TEST_F(AccountDatabaseTest, EachDocumentHasAnAttachmentsFolderOfItsOwn)
{
    ASSERT_TRUE(db_.InsertDocument(Document(u"n"_s, u"/F/"_s, u"n.ouz"_s)));
    ASSERT_TRUE(db_.InsertDocument(Document(u"m"_s, u"/F/"_s, u"m_Attachments"_s)));
    ASSERT_TRUE(db_.InsertDocument(Document(u"g"_s, u"/F/G/"_s, u"inside.ouz"_s)));
    ASSERT_TRUE(db_.InsertDocument(Document(u"p"_s, u"/F/p_Attachments/"_s, u"inside.ouz"_s)));
    // These files exist on disk without any row behind them; they count only when a call asks to
    // avoid existing files.
    ASSERT_TRUE(WriteFile(db_.GetFolder() + u"F/k_Attachments/left.bin"_s, "left behind"));
    ASSERT_TRUE(WriteFile(db_.GetFolder() + u"F/taken.ouz"_s, "left behind"));
    const struct
    {
        QString name;
        bool avoidExistingFiles;
        QString expected;
    } cases[] = {
        { u"n.txt"_s, false, u"n_2.txt"_s },
        { u"n"_s, false, u"n_2"_s },
        { u"n_Attachments"_s, false, u"n_Attachments_2"_s },
        { u"m.ouz"_s, false, u"m_2.ouz"_s },
        { u"G"_s, false, u"G_2"_s },
        { u"p.ouz"_s, false, u"p_2.ouz"_s },
        { u"other.ouz"_s, true, u"other.ouz"_s },
        { u"k.ouz"_s, false, u"k.ouz"_s },
        { u"k.ouz"_s, true, u"k_2.ouz"_s },
        { u"taken.ouz"_s, true, u"taken_2.ouz"_s },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        DocumentRecord arriving = Document(u"new"_s, u"/F/"_s, c.name);
        QString name;
        EXPECT_TRUE(db_.MakeUniqueDocumentName(arriving, c.avoidExistingFiles, name));
        EXPECT_EQ(name, c.expected);
    }
}

// Rows written before titles were kept apart may share an attachments folder: their attachments
// still get files of their own there, and none takes over a file it finds there.
TEST_F(AccountDatabaseTest, AnAttachmentTakesNoOtherAttachmentsFileNorOneLeftBehind)
{
    // n.ouz and n.txt both lead to n_Attachments, so the attachments of n1 and n2 share one
    // folder.
    ASSERT_TRUE(db_.InsertDocument(Document(u"n1"_s, u"/F/"_s, u"n.ouz"_s)));
    ASSERT_TRUE(db_.InsertDocument(Document(u"n2"_s, u"/F/"_s, u"n.txt"_s)));
    ASSERT_TRUE(db_.InsertAttachment(Attachment(u"a1"_s, u"n1"_s, u"a.bin"_s)));
    ASSERT_TRUE(WriteFile(db_.GetFolder() + u"F/n_Attachments/left.bin"_s, "left behind"));
    ASSERT_TRUE(WriteFile(db_.GetFolder() + u"F/n_Attachments/mine.bin"_s, "its own"));
    const struct
    {
        QString guid;
        QString name;
        QString kept;
        QString expected;
    } cases[] = {
        { u"a2"_s, u"a.bin"_s, {}, u"a_2.bin"_s },
        { u"a1"_s, u"a.bin"_s, u"a.bin"_s, u"a.bin"_s },
        { u"a2"_s, u"left.bin"_s, {}, u"left_2.bin"_s },
        { u"a2"_s, u"mine.bin"_s, u"mine.bin"_s, u"mine.bin"_s },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        QString name;
        EXPECT_TRUE(db_.MakeUniqueAttachmentName(Attachment(c.guid, u"n2"_s, c.name), c.kept, name));
        EXPECT_EQ(name, c.expected);
    }
}

// A location's folder cannot be made where a row's data or attachment file is or will be.
TEST_F(AccountDatabaseTest, ARowsFileInTheWayOfAFolderIsFound)
{
    // Row g's data file is named "G" at the top, so it lies where a location "/G/" would need its
    // folder.
    ASSERT_TRUE(db_.InsertDocument(Document(u"g"_s, u"/"_s, u"G"_s)));
    ASSERT_TRUE(db_.InsertDocument(Document(u"n"_s, u"/F/"_s, u"n.ouz"_s)));
    ASSERT_TRUE(db_.InsertAttachment(Attachment(u"a"_s, u"n"_s, u"a.bin"_s)));
    const struct
    {
        QString location;
        QString inTheWay; // below the account folder
    } cases[] = {
        { u"/G/"_s, u"G"_s },
        { u"/G/H/"_s, u"G"_s },
        { u"/F/"_s, {} },
        { u"/F/n.ouz/"_s, u"F/n.ouz"_s },
        { u"/F/n_Attachments/a.bin/x/"_s, u"F/n_Attachments/a.bin"_s },
        { u"/F/n_Attachments/"_s, {} },
        { u"/H/"_s, {} },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.location.toStdString());
        // "left over" shows the output is cleared to the empty text when nothing is in the way.
        QString file = u"left over"_s;
        EXPECT_TRUE(db_.GetRowFileInTheWay(db_.GetLocationFolder(c.location), file));
        EXPECT_EQ(file, c.inTheWay.isEmpty() ? QString() : db_.GetFolder() + c.inTheWay);
    }
}
