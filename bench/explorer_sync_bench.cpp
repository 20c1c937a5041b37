// A full sync of 2,000 documents of 10 KB from the stand-in server, with the explorer's main window
// open on its status page and receiving every report, beside the same sync with no explorer window
// at all, and with a bare window on a thread of its own that answers every report at once. Each run
// has a fresh home; the kinds alternate against one server. The report gives each kind's best and
// median wall time and the ratios of the medians (target for the explorer: at most 1.1): the sync
// program waits for the answer to every report, so the explorer beside no window is what watching
// a sync costs it, and the explorer beside the bare window is what the explorer's own handling adds
// to the channel's round trips.
//
//     build/default/bench/explorer_sync_bench [documents] [runs]
#include "OffscreenWebEngine.h"

#include "common/Registry.h"
#include "common/SingleInstance.h"
#include "database/AccountDatabase.h"
#include "explorer/core/Accounts.h"
#include "explorer/core/ExplorerStrings.h"
#include "explorer/core/PageTable.h"
#include "explorer/core/ResourceIds.h"
#include "explorer/window/MainDlg.h"
#include "platform/tests/ReceiverThread.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

const QString kUserName = u"bench@example.com"_s;
const QString kBinaryDir = QStringLiteral(NUO_BINARY_DIR);
const QString kSourceDir = QStringLiteral(NUO_SOURCE_DIR);

// The knowledge base of bench/sync_bench.py, so both benchmarks sync the same documents.
bool WriteKnowledgeBase(const QString& path, int documents)
{
    QProcess python;
    python.start(QStringLiteral(NUO_PYTHON),
        { u"-c"_s,
            u"import json, sys\n"
            "sys.path.insert(0, sys.argv[1])\n"
            "import sync_bench\n"
            "json.dump(sync_bench.knowledge_base(int(sys.argv[3]), 10240), open(sys.argv[2], 'w'))\n"_s,
            kSourceDir + u"/bench"_s, path, QString::number(documents) });
    return python.waitForFinished(600000) && python.exitCode() == 0;
}

class StandIn final
{
public:
    explicit StandIn(const QString& dataFile)
    {
        qputenv("no_proxy", "127.0.0.1,localhost");
        qputenv("NO_PROXY", "127.0.0.1,localhost");
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(
            QStringLiteral(NUO_PYTHON), { kSourceDir + u"/sync/tests/stand_in_server.py"_s, u"--data"_s, dataFile });
        while (process_.waitForStarted() && !process_.canReadLine() && process_.waitForReadyRead(120000)) { }
        port_ = process_.readLine().trimmed().toInt();
    }
    ~StandIn()
    {
        process_.closeWriteChannel();
        if (!process_.waitForFinished(10000))
            process_.kill();
    }

    int Port() const { return port_; }

private:
    QProcess process_;
    int port_ = 0;
};

// A home of its own for one run: the settings name the stand-in, the account is ready to sync
// with "Download all data" on.
class BenchHome final
{
public:
    explicit BenchHome(int port)
    {
        qputenv("NUOVAULT_HOME", QFile::encodeName(home_.path()));
        QFile shipped(kBinaryDir + u"/share/nuovault/NuoVault.ini"_s);
        shipped.open(QIODevice::ReadOnly);
        QString settings = QString::fromUtf8(shipped.readAll());
        settings.replace(QRegularExpression(u"(?m)^AccountsServer=.*$"_s), u"AccountsServer=127.0.0.1:%1"_s.arg(port));
        QFile own(home_.filePath(u"NuoVault.ini"_s));
        own.open(QIODevice::WriteOnly);
        own.write(settings.toUtf8());
        own.close();
        AccountList().CreateAccount(kUserName, u"bench"_s);
        AccountDatabase account;
        account.OpenFolder(Folder());
        account.SetDownloadAll(true);
    }

    QString Folder() const { return GetAccountFolder(kUserName); }

    int DataFiles() const
    {
        int files = 0;
        QDirIterator it(Folder(), { u"*.ouz"_s }, QDir::Files, QDirIterator::Subdirectories);
        for (; it.hasNext(); it.next())
            ++files;
        return files;
    }

private:
    QTemporaryDir home_;
};

// Seconds from the start of the sync program to its end, the event loop running meanwhile; -1 when
// it failed.
double RunSync(const QString& folder)
{
    QProcess tidewell;
    QEventLoop loop;
    QObject::connect(&tidewell, &QProcess::finished, &loop, &QEventLoop::quit);
    QElapsedTimer timer;
    timer.start();
    tidewell.start(kBinaryDir + u"/bin/Tidewell"_s, { u"/DatabasePath="_s + folder });
    loop.exec();
    const double seconds = double(timer.nsecsElapsed()) / 1e9;
    return tidewell.exitStatus() == QProcess::NormalExit && tidewell.exitCode() == 0 ? seconds : -1;
}

double RunWithoutExplorer(int port, int documents)
{
    const BenchHome home(port);
    const double seconds = RunSync(home.Folder());
    return home.DataFiles() == documents ? seconds : -1;
}

double RunWithBareWindow(int port, int documents)
{
    const BenchHome home(port);
    const ReceiverThread window;
    WriteRegString(RegRoot::CurrentUser, GetDatabaseRegistryKey(home.Folder()), u"SyncDetails"_s,
        QString::number(window.Handle()));
    const double seconds = RunSync(home.Folder());
    return home.DataFiles() == documents ? seconds : -1;
}

double RunWithExplorer(int port, int documents)
{
    const BenchHome home(port);
    AccountDatabase database;
    database.OpenFolder(home.Folder());
    MainDlg window(database);
    window.show();
    window.ShowPage(StatusPage);
    const double seconds = RunSync(home.Folder());
    // The last reports may still be queued on this side when the program has gone.
    QCoreApplication::processEvents();
    const QProgressBar* objects = window.findChild<QProgressBar*>(ControlName(IdcObjectsProgress));
    const bool complete
        = window.findChild<QPlainTextEdit*>(ControlName(IdcLog))->toPlainText().endsWith(u"Sync Complete"_s)
        && objects->value() == objects->maximum() && objects->maximum() > 0;
    return complete && home.DataFiles() == documents ? seconds : -1;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    PrepareOffscreenWebEngine();
    QApplication application(argc, argv);
    SetExplorerStringResources();
    const int documents = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int runs = argc > 2 ? std::atoi(argv[2]) : 3;

    QTemporaryDir work;
    const QString dataFile = work.filePath(u"kb.json"_s);
    if (!WriteKnowledgeBase(dataFile, documents)) {
        std::fprintf(stderr, "explorer_sync_bench: the knowledge base could not be written\n");
        return 1;
    }
    const StandIn server(dataFile);
    if (server.Port() == 0) {
        std::fprintf(stderr, "explorer_sync_bench: the stand-in server did not start\n");
        return 1;
    }
    std::vector<double> without;
    std::vector<double> bare;
    std::vector<double> with;
    for (int run = 0; run < runs; ++run) {
        without.push_back(RunWithoutExplorer(server.Port(), documents));
        bare.push_back(RunWithBareWindow(server.Port(), documents));
        with.push_back(RunWithExplorer(server.Port(), documents));
        if (without.back() < 0 || bare.back() < 0 || with.back() < 0) {
            std::fprintf(stderr, "explorer_sync_bench: a sync failed or left documents out\n");
            return 1;
        }
    }
    const auto print = [](const char* kind, const std::vector<double>& seconds) {
        std::printf("%-28s best %.2f s, median %.2f s\n", kind, *std::min_element(seconds.begin(), seconds.end()),
            Median(seconds));
    };
    std::printf("documents: %d of 10240 bytes, %d runs of each\n", documents, runs);
    print("no explorer window:", without);
    print("bare window answering:", bare);
    print("explorer on its status page:", with);
    std::printf("explorer / no window:        %.2f (target: at most 1.10)\n", Median(with) / Median(without));
    std::printf("explorer / bare window:      %.2f\n", Median(with) / Median(bare));
    return 0;
}
