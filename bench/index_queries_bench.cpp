// The explorer's folder tree and document list and the sync program's upload list over a large
// knowledge base (100,000 documents in 2,000 folders, 1 in 100 changed locally), beside the same
// statements run by the sqlite3 command-line tool on the same file. The tool's start-up is spread
// over a batch of queries in one run; the manual time of an iteration is the batch's time divided
// by its size. Every time column is a local time: run with TZ set (TZ=:/etc/localtime), or the C
// library looks at the zone file again for every time it converts.
#include "BenchDocuments.h"

#include "database/IndexBase.h"
#include "database/IndexTables.h"
#include "database/SqlStatement.h"
#include "platform/LocalTimeZone.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDocuments = 100000;
constexpr int kFolders = 2000;
constexpr int kBatch = 40;

QString Folder(int index)
{
    return u"/Folder %1/Sub_%2/"_s.arg(index / 40).arg(index % 40);
}

// The table definitions are found beside the programs, which needs the application object; the
// home is the bench's own folder so nothing of the user's is touched.
void PrepareApplication(const QString& home)
{
    qputenv("NUOVAULT_HOME", QFile::encodeName(home));
    static int argc = 1;
    static char name[] = "index_queries_bench";
    static char* argv[] = { name, nullptr };
    [[maybe_unused]] static const bool zonePinned = (PinLocalTimeZone(), true);
    static QCoreApplication application(argc, argv);
}

class BenchDatabase
{
public:
    BenchDatabase()
    {
        PrepareApplication(dir_.path());
        if (!db_.Create(Path(), u"Deleted Items"_s) || !db_.ExecSQL(u"BEGIN"_s))
            return;
        for (int i = 0; i < kDocuments; ++i) {
            if (!db_.InsertDocument(BenchDocument(i, Folder(i % kFolders), i % 100 == 0 ? -1 : i)))
                return;
        }
        ready_ = db_.ExecSQL(u"COMMIT"_s);
    }

    bool Ready() const { return ready_; }
    IndexBase& Db() { return db_; }
    QString Path() const { return dir_.filePath(u"index.db"_s); }

private:
    QTemporaryDir dir_;
    IndexBase db_;
    bool ready_ = false;
};

BenchDatabase& Bench()
{
    static BenchDatabase bench;
    return bench;
}

// Runs the statements in one sqlite3 process, its output thrown away; false when the tool fails.
bool RunCli(benchmark::State& state, const QStringList& statements)
{
    QProcess tool;
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.start(u"sqlite3"_s, { Bench().Path() });
    tool.write((statements.join(u";\n"_s) + u";\n"_s).toUtf8());
    tool.closeWriteChannel();
    if (!tool.waitForFinished(-1) || tool.exitCode() != 0) {
        state.SkipWithError("sqlite3 failed");
        return false;
    }
    return true;
}

void RunCliBatches(benchmark::State& state, const std::function<QString(int)>& statement)
{
    if (!Bench().Ready() || QStandardPaths::findExecutable(u"sqlite3"_s).isEmpty()) {
        state.SkipWithError("no database or no sqlite3 tool");
        return;
    }
    int next = 0;
    for (auto _ : state) {
        QStringList statements;
        for (int i = 0; i < kBatch; ++i)
            statements.append(statement(next++));
        QElapsedTimer timer;
        timer.start();
        if (!RunCli(state, statements))
            return;
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9 / kBatch);
    }
}

QString SelectDocuments(const QString& condition)
{
    return IndexBase::FormatSelectWhereSQL(DocumentTable().Name(), DocumentTable().Columns(), condition);
}

void BM_GetAllLocationsWithCount(benchmark::State& state)
{
    if (!Bench().Ready()) {
        state.SkipWithError("no database");
        return;
    }
    for (auto _ : state) {
        LocationCountList list;
        if (!Bench().Db().GetAllLocationsWithCount(list) || list.size() != kFolders) {
            state.SkipWithError("query failed");
            return;
        }
    }
}

void BM_CliAllLocationsWithCount(benchmark::State& state)
{
    RunCliBatches(state, [](int) {
        return u"select DOCUMENT_LOCATION, count(*) as DOCUMENT_COUNT from NUO_DOCUMENT group by DOCUMENT_LOCATION "
               u"order by DOCUMENT_LOCATION"_s;
    });
}

void BM_GetDocumentsByLocation(benchmark::State& state)
{
    if (!Bench().Ready()) {
        state.SkipWithError("no database");
        return;
    }
    int next = 0;
    for (auto _ : state) {
        DocumentList list;
        if (!Bench().Db().GetDocumentsByLocation(Folder(next++ % kFolders), list)
            || list.size() != kDocuments / kFolders) {
            state.SkipWithError("query failed");
            return;
        }
    }
}

void BM_CliDocumentsByLocation(benchmark::State& state)
{
    RunCliBatches(state, [](int n) {
        return FillSQL(SelectDocuments(u"DOCUMENT_LOCATION like %s escape '\\'"_s),
            { SqlValue::Text(EscapeLikePattern(Folder(n % kFolders))) });
    });
}

void BM_GetModifiedDocuments(benchmark::State& state)
{
    if (!Bench().Ready()) {
        state.SkipWithError("no database");
        return;
    }
    for (auto _ : state) {
        DocumentList list;
        if (!Bench().Db().GetModifiedDocuments(list) || list.size() != kDocuments / 100) {
            state.SkipWithError("query failed");
            return;
        }
    }
}

void BM_CliModifiedDocuments(benchmark::State& state)
{
    RunCliBatches(state, [](int) { return SelectDocuments(u"NUO_VERSION = -1"_s); });
}

} // namespace

BENCHMARK(BM_GetAllLocationsWithCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliAllLocationsWithCount)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_GetDocumentsByLocation)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliDocumentsByLocation)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_GetModifiedDocuments)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CliModifiedDocuments)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
