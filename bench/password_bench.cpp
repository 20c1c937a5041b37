// Stored-password encryption and decryption, each including the read of the pass phrase setting.
#include "archive/PasswordEncryption.h"
#include "common/testing/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// A home of its own holding the setting, so the run never touches the user's files.
class BenchHome
{
public:
    BenchHome()
    {
        qputenv("NUOVAULT_HOME", QFile::encodeName(dir_.path()));
        QFile ini(QDir(dir_.path()).filePath(u"NuoVault.ini"_s));
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[Security]\r\nPassPhrase=MistralQuinceHarborLantern\r\n");
    }

private:
    QTemporaryDir dir_;
};

void EnsureHome()
{
    static BenchHome home;
}

void BM_EncryptPassword(benchmark::State& state)
{
    EnsureHome();
    const QString password(state.range(0), u'p');
    for (auto _ : state)
        benchmark::DoNotOptimize(EncryptPassword(password));
    state.SetItemsProcessed(state.iterations());
}

void BM_DecryptPassword(benchmark::State& state)
{
    EnsureHome();
    const QString stored = EncryptPassword(QString(state.range(0), u'p'));
    if (stored.isEmpty()) {
        // The log says why, without the phrase.
        state.SkipWithError(GetTestEnvironment().LogLines().join(u' ').toStdString().c_str());
        return;
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(DecryptPassword(stored));
    state.SetItemsProcessed(state.iterations());
}

} // namespace

BENCHMARK(BM_EncryptPassword)->Arg(12)->Arg(513);
BENCHMARK(BM_DecryptPassword)->Arg(12)->Arg(513);
