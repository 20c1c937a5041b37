// The cost of the registry reads that the sync program makes before every object it applies.
#include "common/Registry.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

// A home of its own, so the run never touches the user's registry store.
void EnsureHome()
{
    static QTemporaryDir home;
    static const bool set = qputenv("NUOVAULT_HOME", QFile::encodeName(home.path()));
    Q_UNUSED(set);
}

void BM_GetRegBool(benchmark::State& state)
{
    EnsureHome();
    const QString key = kAppRegistryKey.toString();
    WriteRegBool(RegRoot::CurrentUser, key, u"Canceled"_s, false);
    for (auto _ : state)
        benchmark::DoNotOptimize(GetRegBool(RegRoot::CurrentUser, key, u"Canceled"_s, false));
}

void BM_WriteRegBool(benchmark::State& state)
{
    EnsureHome();
    const QString key = kAppRegistryKey.toString();
    bool value = false;
    for (auto _ : state)
        benchmark::DoNotOptimize(WriteRegBool(RegRoot::CurrentUser, key, u"Syncing"_s, value = !value));
}

} // namespace

BENCHMARK(BM_GetRegBool);
BENCHMARK(BM_WriteRegBool)->Unit(benchmark::kMicrosecond);
