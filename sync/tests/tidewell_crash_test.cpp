// The sync program killed outright at random moments of a large first sync: each time the next
// two runs must leave a sound database, the server's bytes in every data file, the server's tags,
// params and versions for every document, nothing uploaded, and no temporary file and no file
// that no row names behind.
#include "common/Md5.h"
#include "sync/ServerSession.h"
#include "sync/tests/StandInServer.h"
#include "sync/tests/TidewellHome.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QRandomGenerator>
#include <QSet>

#include <gtest/gtest.h>

#include <cstdio>
#include <random>

using namespace Qt::StringLiterals;

namespace {

// Document GUIDs are padded to three digits, doc-000 to doc-499, and versions run 1 to 500, so the
// stored document version must end at 500.
constexpr int kDocuments = 500;
// Only the first 20 documents carry an attachment, one each; attachment versions follow the
// documents', 501 to 520.
constexpr int kAttachments = 20;
constexpr int kKills = 20;
// Each document gets tags index % 5 and (index + 2) % 5, which always differ because 2 is not a
// multiple of 5.
constexpr int kTags = 5;

// The object every date field of the records below takes.
QJsonObject Time(const char* text)
{
    return { { u"datetime"_s, QString::fromLatin1(text) } };
}

// A page of words that compresses about as well as a note does.
QString PageText(int index)
{
    static const QStringList kWords = { u"tide"_s, u"harbour"_s, u"lantern"_s, u"quince"_s, u"mistral"_s, u"ledger"_s,
        u"orchard"_s, u"meridian"_s, u"cobalt"_s, u"saffron"_s, u"ü"_s, u"水"_s };
    // Seeding from the index makes each page the same on every call, which ExpectWhole relies on
    // when it rebuilds PageText(1000 + i) to compare an attachment file.
    QRandomGenerator generator(quint32(index) + 1);
    QString text = u"<html><body><h1>Note %1</h1><p>"_s.arg(index);
    for (int i = 0; i < 300; ++i)
        text += kWords.at(int(generator.bounded(quint32(kWords.size())))) + u' ';
    return text + u"</p></body></html>"_s;
}

QJsonObject Document(int index)
{
    // Index 7 gives "doc-007"; Attachment builds the same form so its owner GUID matches.
    const QString guid = u"doc-%1"_s.arg(index, 3, 10, QChar(u'0'));
    return {
        { u"document_guid"_s, guid },
        { u"document_title"_s, u"Note %1"_s.arg(index) },
        { u"document_category"_s, u"/Folder %1/"_s.arg(index % 10) },
        { u"document_filename"_s, u"Note %1.ouz"_s.arg(index) },
        { u"document_seo"_s, u""_s },
        { u"document_url"_s, u""_s },
        { u"document_author"_s, u""_s },
        { u"document_keywords"_s, u""_s },
        { u"document_type"_s, u"note"_s },
        { u"document_owner"_s, u"demo@example.com"_s },
        { u"document_filetype"_s, u".htm"_s },
        { u"document_styleguid"_s, u""_s },
        { u"dt_created"_s, Time("20091205T14:03:09") },
        { u"dt_modified"_s, Time("20091205T14:03:09") },
        { u"dt_accessed"_s, Time("20091205T14:03:09") },
        { u"document_iconindex"_s, 0 },
        { u"document_protected"_s, 0 },
        { u"document_readcount"_s, 0 },
        { u"document_attachment_count"_s, index < kAttachments ? 1 : 0 },
        { u"dt_info_modified"_s, Time("20091205T14:03:09") },
        { u"info_md5"_s, u"info-%1"_s.arg(index) },
        { u"dt_data_modified"_s, Time("20091205T14:03:09") },
        { u"data_md5"_s, u"data-%1"_s.arg(index) },
        { u"dt_param_modified"_s, Time("20091205T14:03:09") },
        { u"document_tags"_s, QJsonArray { u"tag-%1"_s.arg(index % kTags), u"tag-%1"_s.arg((index + 2) % kTags) } },
        { u"document_params"_s,
            QJsonArray { QJsonObject {
                             { u"param_name"_s, u"Calendar_Start"_s }, { u"param_value"_s, u"2009-12-05 14:03:09"_s } },
                QJsonObject { { u"param_name"_s, u"Order"_s }, { u"param_value"_s, QString::number(index) } } } },
        { u"document_zip_data"_s,
            QJsonObject { { u"zip"_s, QJsonArray { QJsonArray { u"index.html"_s, PageText(index) } } } } },
        { u"version"_s, index + 1 },
    };
}

// Pages from 1000 up keep attachment text apart from every note's page.
QJsonObject Attachment(int index)
{
    return {
        { u"attachment_guid"_s, u"att-%1"_s.arg(index) },
        { u"attachment_document_guid"_s, u"doc-%1"_s.arg(index, 3, 10, QChar(u'0')) },
        { u"attachment_name"_s, u"a%1.txt"_s.arg(index) },
        { u"attachment_url"_s, u""_s },
        { u"attachment_description"_s, u""_s },
        { u"dt_info_modified"_s, Time("20091205T14:03:09") },
        { u"info_md5"_s, u"ainfo-%1"_s.arg(index) },
        { u"dt_data_modified"_s, Time("20091205T14:03:09") },
        { u"data_md5"_s, u"adata-%1"_s.arg(index) },
        { u"attachment_zip_data"_s,
            QJsonObject {
                { u"zip"_s, QJsonArray { QJsonArray { u"a%1.txt"_s.arg(index), PageText(1000 + index) } } } } },
        { u"version"_s, kDocuments + index + 1 },
    };
}

QJsonObject Tag(int index)
{
    return { { u"tag_guid"_s, u"tag-%1"_s.arg(index) }, { u"tag_group_guid"_s, u""_s },
        { u"tag_name"_s, u"Tag %1"_s.arg(index) }, { u"tag_description"_s, u""_s },
        { u"dt_info_modified"_s, Time("20091205T14:03:09") }, { u"version"_s, index + 1 } };
}

// An unreadable or missing file yields empty bytes, which then fails the comparison against
// non-empty server data.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class TidewellCrashTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(server_.IsRunning());
        QJsonArray documents;
        for (int i = 0; i < kDocuments; ++i)
            documents.append(Document(i));
        QJsonArray attachments;
        for (int i = 0; i < kAttachments; ++i)
            attachments.append(Attachment(i));
        QJsonArray tags;
        for (int i = 0; i < kTags; ++i)
            tags.append(Tag(i));
        QJsonObject kb {
            { u"users"_s,
                QJsonArray { QJsonObject { { u"email"_s, u"demo@example.com"_s }, { u"password"_s, u"demo"_s } } } },
            { u"tags"_s, tags }, { u"documents"_s, documents }, { u"attachments"_s, attachments }
        };
        // The knowledge base is read back from the server after loading, so serverKb_ holds the
        // server's form of each record, including the base64 document data ExpectWhole compares
        // against.
        StampParamMD5(kb);
        ASSERT_TRUE(server_.Load(kb));
        serverKb_ = server_.KnowledgeBase();
    }

    // Starts a sync of a fresh account folder and kills it after the delay; false when it ended
    // by itself before.
    bool KilledRun(const QString& folder, int delayMs)
    {
        // Each kill uses a fresh folder, so every killed run is a first sync.
        home_.CreateAccount(folder, u"demo@example.com"_s, u"demo"_s, true);
        QProcess process;
        TidewellHome::Start(process, { u"/DatabasePath="_s + folder });
        // False when the program never started or finished within the delay; only true means the
        // kill fell inside a run.
        if (!process.waitForStarted())
            return false;
        if (process.waitForFinished(delayMs))
            return false;
        // Waiting after the kill reaps the process before its folder is examined.
        process.kill();
        process.waitForFinished();
        return true;
    }

    // Asserts the folder holds exactly the server's knowledge base: database integrity, every
    // document's data bytes, version, tags and params, every attachment's text, the stored
    // versions, and no stray files.
    void ExpectWhole(const QString& folder)
    {
        // One run of Python for every query: a new one each costs more than the queries.
        const QList<QStringList> results = QueryDatabase(folder + u"index.db"_s,
            { u"PRAGMA integrity_check"_s,
                u"SELECT DOCUMENT_GUID, NUO_VERSION, DOCUMENT_LOCATION || DOCUMENT_NAME FROM NUO_DOCUMENT"_s,
                u"SELECT DOCUMENT_GUID, TAG_GUID FROM NUO_DOCUMENT_TAG ORDER BY DOCUMENT_GUID, TAG_GUID"_s,
                u"SELECT DOCUMENT_GUID, PARAM_NAME || '=' || PARAM_VALUE FROM NUO_DOCUMENT_PARAM "
                "ORDER BY DOCUMENT_GUID, PARAM_NAME"_s,
                u"SELECT META_KEY, META_VALUE FROM NUO_META WHERE META_NAME = 'NUOPADSYNC' AND META_KEY IN "
                "('DOCUMENT_VERSION', 'ATTACHMENT_VERSION') ORDER BY META_KEY"_s,
                u"SELECT a.ATTACHMENT_GUID, d.DOCUMENT_LOCATION || d.DOCUMENT_NAME || '|' || a.ATTACHMENT_NAME "
                "FROM NUO_DOCUMENT_ATTACHMENT a JOIN NUO_DOCUMENT d ON a.DOCUMENT_GUID = d.DOCUMENT_GUID"_s });
        // One result list per query, in the order given; each row's columns come joined by '|'.
        ASSERT_EQ(results.size(), 6);
        EXPECT_EQ(results[0], QStringList { u"ok"_s });
        QHash<QString, QString> versions;
        QHash<QString, QString> paths;
        for (const QString& row : results[1]) {
            versions.insert(row.section(u'|', 0, 0), row.section(u'|', 1, 1));
            // The rest of the row from its third column is location plus name; mid(1) drops the
            // leading slash, e.g. "/Folder 3/Note 3.ouz" becomes folder + "Folder 3/Note 3.ouz".
            paths.insert(row.section(u'|', 0, 0), folder + row.section(u'|', 2).mid(1));
        }
        QHash<QString, QString> attachmentPaths;
        for (const QString& row : results[5]) {
            const QString dataFile = row.section(u'|', 1, 1);
            // The attachment lives beside its note: "/Folder 3/Note 3.ouz" with "a3.txt" gives
            // folder + "Folder 3/Note 3_Attachments/a3.txt".
            attachmentPaths.insert(row.section(u'|', 0, 0),
                folder + dataFile.mid(1, dataFile.lastIndexOf(u'.') - 1) + u"_Attachments/"_s + row.section(u'|', 2));
        }
        // Keyed by GUID, so this counts distinct documents, which must be all 500.
        EXPECT_EQ(versions.size(), kDocuments);
        const QHash<QString, QStringList> tags = RowsByDocument(results[2]);
        const QHash<QString, QStringList> params = RowsByDocument(results[3]);
        int mismatches = 0;
        int tagOrParamMismatches = 0;
        for (const QJsonValue& item : serverKb_.value(u"documents"_s).toArray()) {
            const QJsonObject document = item.toObject();
            // Both sides are sorted: the queries order by tag GUID and by param name, and
            // ServerTags and ServerParams sort theirs.
            if (tags.value(document.value(u"document_guid"_s).toString()) != ServerTags(document)
                || params.value(document.value(u"document_guid"_s).toString()) != ServerParams(document))
                ++tagOrParamMismatches;
            const QString path = paths.value(document.value(u"document_guid"_s).toString());
            const QByteArray expected = QByteArray::fromBase64(
                document.value(u"document_zip_data"_s).toObject().value(u"base64"_s).toString().toLatin1());
            const QString guid = document.value(u"document_guid"_s).toString();
            // A missing path reads as empty and counts as a mismatch.
            if (ReadFile(path) != expected
                || versions.value(guid) != QString::number(document.value(u"version"_s).toInt()))
                ++mismatches;
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_EQ(tagOrParamMismatches, 0);
        for (int i = 0; i < kAttachments; ++i) {
            const QString path = attachmentPaths.value(u"att-%1"_s.arg(i));
            EXPECT_EQ(QString::fromUtf8(ReadFile(path)), PageText(1000 + i)) << path.toStdString();
        }
        // Rows come in META_KEY order, so ATTACHMENT_VERSION (520) precedes DOCUMENT_VERSION
        // (500).
        EXPECT_EQ(results[4],
            (QStringList {
                u"ATTACHMENT_VERSION|%1"_s.arg(kDocuments + kAttachments), u"DOCUMENT_VERSION|%1"_s.arg(kDocuments) }));
        // Nothing half-written stays: no temporary file and no journal; and no file that no row
        // names, such as one a kill left before its row was stored.
        QStringList leftovers;
        QSet<QString> rowFiles(paths.cbegin(), paths.cend());
        rowFiles.unite(QSet<QString>(attachmentPaths.cbegin(), attachmentPaths.cend()));
        // The walk covers the whole home, hidden files included; files of other account folders
        // are only checked for temporary and journal names, since the row check applies inside
        // this folder alone.
        QDirIterator it(home_.Path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            if (path.endsWith(u".tmp"_s) || path.endsWith(u"-journal"_s) || path.contains(u"/temp/"_s)
                || (path.startsWith(folder) && !path.startsWith(folder + u"index.db"_s) && !rowFiles.contains(path)))
                leftovers.append(path);
        }
        EXPECT_EQ(leftovers, QStringList {});
    }

    // The second column of the rows, by the document GUID in the first, in the order read.
    static QHash<QString, QStringList> RowsByDocument(const QStringList& rows)
    {
        QHash<QString, QStringList> byDocument;
        for (const QString& row : rows)
            byDocument[row.section(u'|', 0, 0)].append(row.section(u'|', 1));
        return byDocument;
    }

    static QStringList ServerTags(const QJsonObject& document)
    {
        QStringList tags;
        for (const QJsonValue& tag : document.value(u"document_tags"_s).toArray())
            tags.append(tag.toString());
        tags.sort();
        return tags;
    }

    // As stored: names upper-cased, in name order.
    static QStringList ServerParams(const QJsonObject& document)
    {
        QStringList params;
        for (const QJsonValue& param : document.value(u"document_params"_s).toArray()) {
            // Upper-casing the name matches how the sync stores param names, e.g. "ORDER=7".
            params.append(param.toObject().value(u"param_name"_s).toString().toUpper() + u'='
                + param.toObject().value(u"param_value"_s).toString());
        }
        params.sort();
        return params;
    }

    // Two complete runs after whatever the kill left, and nothing of the account sent back.
    void ExpectTwoRunsMakeItWhole(const QString& folder)
    {
        // An ASSERT here ends only this helper; the calling test still goes on.
        for (int run = 0; run < 2; ++run)
            ASSERT_EQ(home_.Run({ u"/DatabasePath="_s + folder }).exitCode, SyncExitSuccess);
        ExpectWhole(folder);
        EXPECT_FALSE(Methods(server_.Requests()).contains(u"document.postData"_s));
        // Clearing lets the next check see only the requests of its own runs.
        server_.Clear();
    }

    // Declared before home_, whose initializer reads server_.Port(), so this order must stay.
    StandInServer server_;
    TidewellHome home_ { u"127.0.0.1:%1"_s.arg(server_.Port()) };
    QJsonObject serverKb_;
};

TEST_F(TidewellCrashTest, KilledAtRandomMomentsTheNextRunLeavesEverythingWhole)
{
    // How long an uninterrupted first sync takes here, so that the kills fall inside one.
    const QString measured = home_.AccountFolder(u"measured"_s);
    home_.CreateAccount(measured, u"demo@example.com"_s, u"demo"_s, true);
    QElapsedTimer timer;
    timer.start();
    ASSERT_EQ(home_.Run({ u"/DatabasePath="_s + measured }).exitCode, SyncExitSuccess)
        << home_.LogMessages().join(u'\n').toStdString();
    // The full sync's length bounds the random kill moments, so most kills fall inside a run.
    const int fullMs = int(timer.elapsed());
    ExpectTwoRunsMakeItWhole(measured);

    const unsigned seed = std::random_device {}();
    std::mt19937 random(seed);
    // max keeps the range valid when the measured run took under 2 ms.
    std::uniform_int_distribution<int> moment(1, std::max(fullMs, 2));
    int landed = 0;
    for (int kill = 0; kill < kKills; ++kill) {
        const int delayMs = moment(random);
        // The seed in the trace lets a failing sequence of kill moments be replayed.
        SCOPED_TRACE(
            testing::Message() << "seed " << seed << ", kill " << kill << " after " << delayMs << " ms of " << fullMs);
        const QString folder = home_.AccountFolder(u"run-%1"_s.arg(kill));
        // A run that ended before its kill is still checked below like any other.
        if (KilledRun(folder, delayMs))
            ++landed;
        // Checked right after the kill, before the repairing runs touch the database.
        EXPECT_EQ(QueryDatabase(folder + u"index.db"_s, u"PRAGMA integrity_check"_s), QStringList { u"ok"_s });
        ExpectTwoRunsMakeItWhole(folder);
    }
    // How many kills fell inside a run, for the record.
    RecordProperty("kills_inside_a_run", landed);
    std::printf("%d of %d kills fell inside a run of %d ms (seed %u)\n", landed, kKills, fullMs, seed);
}

} // namespace
