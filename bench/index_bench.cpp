// The index database beside the sqlite3 program running the same statements with the same pragma:
// 10,000 raw document inserts, reading them back folder by folder, and 10,000 new documents.
// Every time column is a local time: run with TZ set (TZ=:/etc/localtime), or the C library looks
// at the zone file again for every time it converts.
#include "database/IndexBase.h"
#include "database/IndexTables.h"
#include "database/SqlStatement.h"
#include "platform/LocalTimeZone.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDocuments = 10000;
constexpr int kFolders = 100;

// The table definitions are found beside the programs, which needs the application object; the
// home is a fresh folder so nothing of the user's is touched.
void PrepareApplication()
{
    // Each static is built once, on the first call, in the order written: the home folder exists
    // and NUOVAULT_HOME points at it before the application object is made. Later calls do
    // nothing. argc and argv are static because QCoreApplication needs them to stay valid while it
    // lives.
    static QTemporaryDir home;
    static bool prepared = qputenv("NUOVAULT_HOME", QFile::encodeName(home.path()));
    static int argc = 1;
    static char name[] = "index_bench";
    static char* argv[] = { name, nullptr };
    // The comma expression makes PinLocalTimeZone run exactly once, before the application object.
    [[maybe_unused]] static const bool zonePinned = (PinLocalTimeZone(), true);
    static QCoreApplication application(argc, argv);
    Q_UNUSED(prepared);
}

QString Folder(int i)
{
    // Documents are spread round-robin over the folders: 5, 105 and 205 all land in "/Folder 5/",
    // so each of the 100 folders gets 100 of the 10,000 documents.
    return u"/Folder %1/"_s.arg(i % kFolders);
}

DocumentRecord Document(int i)
{
    // Every document carries the same time, so each row has the same time-conversion work.
    const QDateTime time(QDate(2009, 3, 1), QTime(10, 0, 0));
    DocumentRecord document;
    // The number is zero-padded to 12 digits, so 42 gives "00000000-0000-0000-0000-000000000042",
    // a distinct guid for each i.
    document.guid = u"00000000-0000-0000-0000-%1"_s.arg(i, 12, 10, QChar(u'0'));
    document.title = u"Document %1 of the bench"_s.arg(i);
    document.name = u"Document %1.ouz"_s.arg(i);
    document.seo = u"0123456789abcdef0123456789abcdef"_s;
    document.location = Folder(i);
    document.url = u"http://example.invalid/%1"_s.arg(i);
    document.type = u"note"_s;
    document.fileType = u".txt"_s;
    document.created = time;
    document.modified = time;
    document.accessed = time;
    document.infoModified = time;
    document.infoMD5 = document.seo;
    document.dataModified = time;
    document.dataMD5 = document.seo;
    document.paramModified = time;
    // The version is i, so no document is given -1.
    document.version = i;
    return document;
}

QString SelectFolder(int folder)
{
    const IndexTable& table = DocumentTable();
    // FillSQL puts the folder text in place of %s, giving an exact-match select over all the
    // table's columns.
    return FillSQL(IndexBase::FormatSelectWhereSQL(table.Name(), table.Columns(), u"DOCUMENT_LOCATION=%s"_s),
        { SqlValue::Text(Folder(folder)) });
}

// The statements our inserts run, as text for the sqlite3 program.
QByteArray InsertScript()
{
    QByteArray script = "PRAGMA synchronous=OFF;\n";
    const IndexTable& table = DocumentTable();
    // The values at the next statement fill the slots of this insert in turn, so their order has
    // to follow the table's column order.
    const QString insert = IndexBase::FormatInsertSQL(table.Name(), table.Columns(), table.ValueSlots());
    for (int i = 0; i < kDocuments; ++i) {
        const DocumentRecord d = Document(i);
        script
            += FillSQL(insert,
                   { SqlValue::Text(d.guid), SqlValue::Text(d.title), SqlValue::Text(d.location),
                       SqlValue::Text(d.name), SqlValue::Text(d.seo), SqlValue::Text(d.url), SqlValue::Text(d.author),
                       SqlValue::Text(d.keywords), SqlValue::Text(d.type), SqlValue::Text(d.owner),
                       SqlValue::Text(d.fileType), SqlValue::Text(d.styleGuid), SqlValue::Time(d.created),
                       SqlValue::Time(d.modified), SqlValue::Time(d.accessed), SqlValue::Int(d.iconIndex),
                       SqlValue::Int(d.sync), SqlValue::Int(d.protect), SqlValue::Int(d.readCount),
                       SqlValue::Int(d.attachmentCount), SqlValue::Int(d.indexed), SqlValue::Time(d.infoModified),
                       SqlValue::Text(d.infoMD5), SqlValue::Time(d.dataModified), SqlValue::Text(d.dataMD5),
                       SqlValue::Time(d.paramModified), SqlValue::Text(d.paramMD5), SqlValue::Int(d.version) })
                   .toUtf8()
            + ";\n";
    }
    return script;
}

QByteArray SelectScript()
{
    QByteArray script = "PRAGMA synchronous=OFF;\n";
    for (int folder = 0; folder < kFolders; ++folder)
        script += SelectFolder(folder).toUtf8() + ";\n";
    return script;
}

bool RunSqlite3(const QString& path, const QByteArray& script)
{
    QProcess sqlite3;
    // Results go to the null device, so the tool never blocks on a full pipe and reading its
    // output costs nothing here.
    sqlite3.setStandardOutputFile(QProcess::nullDevice());
    sqlite3.start(u"sqlite3"_s, { u"-batch"_s, path });
    sqlite3.write(script);
    sqlite3.closeWriteChannel();
    // The wait is capped at 600,000 ms (ten minutes). A timeout, a crash or a nonzero exit code
    // all count as failure.
    return sqlite3.waitForFinished(600000) && sqlite3.exitStatus() == QProcess::NormalExit && sqlite3.exitCode() == 0;
}

// A fresh index database in a folder of its own, created outside the timing.
struct FreshDatabase
{
    FreshDatabase()
    {
        PrepareApplication();
        path = dir.filePath(u"index.db"_s);
        opened = db.Create(path, u"Deleted Items"_s);
    }
    // Members are built in declaration order and destroyed in reverse. The database therefore
    // closes before the temporary folder holding its file is removed.
    QTemporaryDir dir;
    QString path;
    IndexBase db;
    bool opened = false;
};

void ReportDocuments(benchmark::State& state)
{
    // The counter counts 10,000 documents per iteration, and kIsRate makes it per second. For
    // example, 3 iterations over 1.5 s report 20,000 documents/s.
    state.counters["documents/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()) * kDocuments, benchmark::Counter::kIsRate);
}

void BM_InsertDocument(benchmark::State& state)
{
    // The records are built once, before the loop, so making them is never timed.
    QList<DocumentRecord> documents;
    for (int i = 0; i < kDocuments; ++i)
        documents.append(Document(i));
    for (auto _ : state) {
        state.PauseTiming();
        // Creating the database and its tables is left out of the timing; so is its destruction
        // below.
        auto fresh = std::make_unique<FreshDatabase>();
        state.ResumeTiming();
        for (const DocumentRecord& document : documents) {
            if (!fresh->db.InsertDocument(document)) {
                state.SkipWithError("insert failed");
                return;
            }
        }
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    ReportDocuments(state);
}

void BM_Sqlite3InsertDocument(benchmark::State& state)
{
    PrepareApplication();
    // The script is built once; each timed iteration pays only for the sqlite3 process starting
    // and running it.
    const QByteArray script = InsertScript();
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<FreshDatabase>();
        // The database is closed after its tables are made, so sqlite3 works on the file alone.
        fresh->db.Close();
        state.ResumeTiming();
        if (!RunSqlite3(fresh->path, script)) {
            state.SkipWithError("sqlite3 failed");
            return;
        }
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    ReportDocuments(state);
}

// One database of 10,000 documents in 100 folders, read back folder by folder.
FreshDatabase& FilledDatabase()
{
    // This is built once, on the first call, and shared by both read benchmarks. If an insert
    // fails, filling stops early and the read benchmark later reports "documents missing".
    static FreshDatabase filled;
    static const bool inserted = [] {
        for (int i = 0; i < kDocuments; ++i) {
            if (!filled.db.InsertDocument(Document(i)))
                return false;
        }
        return true;
    }();
    Q_UNUSED(inserted);
    return filled;
}

void BM_ReadDocumentsByFolder(benchmark::State& state)
{
    // The first call fills the database here, before the timed loop begins.
    IndexBase& db = FilledDatabase().db;
    for (auto _ : state) {
        qsizetype read = 0;
        for (int folder = 0; folder < kFolders; ++folder) {
            DocumentList documents;
            if (!db.SQLToDocumentList(SelectFolder(folder), documents)) {
                state.SkipWithError("read failed");
                return;
            }
            read += documents.size();
        }
        // Each folder must give back its 100 documents, so the total must be exactly 10,000.
        if (read != kDocuments) {
            state.SkipWithError("documents missing");
            return;
        }
    }
    ReportDocuments(state);
}

void BM_Sqlite3ReadDocumentsByFolder(benchmark::State& state)
{
    const QString path = FilledDatabase().path;
    // All 100 folder selects run in one process, so its start-up is paid once per iteration.
    const QByteArray script = SelectScript();
    for (auto _ : state) {
        if (!RunSqlite3(path, script)) {
            state.SkipWithError("sqlite3 failed");
            return;
        }
    }
    ReportDocuments(state);
}

// New notes as the explorer makes them: a unique title test, the MD5 texts and the insert each.
void BM_CreateDocument(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<FreshDatabase>();
        state.ResumeTiming();
        for (int i = 0; i < kDocuments; ++i) {
            DocumentRecord record;
            // Titles and names differ for every i, so no two notes in one run share a title.
            if (!fresh->db.CreateDocumentShort(u"Note %1"_s.arg(i), u"Note %1.ouz"_s.arg(i), Folder(i), {}, record)) {
                state.SkipWithError("create failed");
                return;
            }
        }
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
    ReportDocuments(state);
}

} // namespace

// The insert benchmarks are fixed at a few iterations because each one builds and fills a new
// database. The read benchmarks let the library choose their count.
BENCHMARK(BM_InsertDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Sqlite3InsertDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ReadDocumentsByFolder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Sqlite3ReadDocumentsByFolder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CreateDocument)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
