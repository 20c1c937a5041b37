// MD5 and Base64 throughput over 64 MiB, to set beside `md5sum` and `base64` on the same data.
#include "common/Base64.h"
#include "common/Md5.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kSize = 64 * 1024 * 1024;

// Built once, on first use, and shared by all four benchmarks. A fixed-seed xorshift32 (shifts 13,
// 17, 5) makes the same bytes on every run, and each byte is the low byte of the state.
const QByteArray& Data()
{
    static const QByteArray data = [] {
        QByteArray bytes(kSize, Qt::Uninitialized);
        quint32 state = 2463534242u;
        for (char& byte : bytes) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            byte = static_cast<char>(state);
        }
        return bytes;
    }();
    return data;
}

// Bytes processed is the iteration count times the size; the MB/s counter divides decimal
// megabytes by elapsed time because of kIsRate.
void ReportRate(benchmark::State& state, qsizetype size)
{
    state.SetBytesProcessed(state.iterations() * size);
    state.counters["MB/s"]
        = benchmark::Counter(static_cast<double>(state.iterations()) * size / 1e6, benchmark::Counter::kIsRate);
}

void BM_CalcMD5(benchmark::State& state)
{
    const QByteArray& data = Data();
    for (auto _ : state)
        benchmark::DoNotOptimize(CalcMD5(data));
    ReportRate(state, data.size());
}

// From the page cache, as `md5sum` reads a file.
void BM_CalcFileMD5Digest(benchmark::State& state)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"data"_s);
    QFile file(path);
    // A short write would time a smaller file, so anything but all kSize bytes skips the
    // benchmark.
    if (!file.open(QIODevice::WriteOnly) || file.write(Data()) != kSize) {
        state.SkipWithError("cannot write the data file");
        return;
    }
    file.close();
    QByteArray digest;
    for (auto _ : state)
        benchmark::DoNotOptimize(CalcFileMD5Digest(path, digest));
    ReportRate(state, kSize);
}

void BM_EncodeBase64(benchmark::State& state)
{
    const QByteArray& data = Data();
    for (auto _ : state)
        benchmark::DoNotOptimize(EncodeBase64(data));
    ReportRate(state, data.size());
}

// Rate in decoded bytes.
void BM_DecodeBase64(benchmark::State& state)
{
    // Encoded once, outside the timed loop, so only decoding is measured.
    const QByteArray text = EncodeBase64(Data()).toLatin1();
    QByteArray bytes;
    for (auto _ : state)
        benchmark::DoNotOptimize(DecodeBase64(text, bytes));
    ReportRate(state, kSize);
}

} // namespace

// The unit changes only how times are reported, not what is measured.
BENCHMARK(BM_CalcMD5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CalcFileMD5Digest)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EncodeBase64)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeBase64)->Unit(benchmark::kMillisecond);
