// Writing and extracting a 64 MiB data file, beside the unzip and zip tools on the same bytes
// (wall-clock time, since the tools run as child processes).
#include "archive/ZipReading.h"
#include "archive/ZipWriting.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 kDataSize = 64 * 1024 * 1024;

// Page text with runs of picture-like bytes that do not compress, as data files hold.
QByteArray DataFileBytes()
{
    QByteArray bytes;
    bytes.reserve(kDataSize);
    // A fixed seed, so every run writes the same bytes and the timings compare across runs.
    quint32 state = 12345;
    while (bytes.size() < kDataSize) {
        state = state * 1103515245u + 12345u;
        // The top byte is zero for about one draw in 256; that draw starts a 4096-byte run of
        // pseudo-random bytes, which gives the file its stretches that do not compress.
        if ((state >> 24) == 0) {
            for (int i = 0; i < 4096; ++i) {
                state = state * 1103515245u + 12345u;
                bytes.append(char(state >> 24));
            }
        } else {
            bytes.append("<p class=\"note\">word").append(QByteArray::number(state >> 20)).append("</p>\r\n");
        }
    }
    // The last append can run past the size by up to one whole run, so the result is cut back to
    // exactly kDataSize and the byte counts below stay true.
    bytes.truncate(kDataSize);
    return bytes;
}

// The source file and an archive of it, made once for every benchmark.
class BenchFiles
{
public:
    // Failures here are not reported; a benchmark that then finds no source or no archive skips
    // itself with an error.
    BenchFiles()
    {
        QFile source(Source());
        if (source.open(QIODevice::WriteOnly))
            source.write(DataFileBytes());
        source.close();
        ZipHandle* writer = ZipCreateFile(Archive());
        if (writer) {
            // The archive holds this single entry, so the extraction benchmark can read it as
            // entry 0.
            ZipAddFile(writer, u"index.html"_s, Source());
            ZipCloseWriter(writer);
        }
    }
    QString Source() const { return dir_.filePath(u"data.html"_s); }
    QString Archive() const { return dir_.filePath(u"data.ouz"_s); }
    QString Output() const { return dir_.filePath(u"written.ouz"_s); }

private:
    QTemporaryDir dir_;
};

const BenchFiles& Files()
{
    // Built on the first call only, so the 64 MiB file and its archive are made once for all four
    // benchmarks.
    static const BenchFiles files;
    return files;
}

// A tool missing from the search path or ending with a non-zero exit code skips the benchmark with
// an error; otherwise true.
bool RunTool(benchmark::State& state, const QString& program, const QStringList& arguments)
{
    if (QStandardPaths::findExecutable(program).isEmpty()) {
        state.SkipWithError("tool not installed");
        return false;
    }
    QProcess tool;
    // The tool's standard output is dropped rather than held by QProcess; unzip -p sends all 64
    // MiB of the entry there.
    tool.setStandardOutputFile(QProcess::nullDevice());
    tool.start(program, arguments);
    if (!tool.waitForFinished(-1) || tool.exitCode() != 0) {
        state.SkipWithError("tool failed");
        return false;
    }
    return true;
}

void BM_ZipWriteDataFile(benchmark::State& state)
{
    const BenchFiles& files = Files();
    for (auto _ : state) {
        ZipHandle* writer = ZipCreateFile(files.Output());
        if (!writer || ZipAddFile(writer, u"index.html"_s, files.Source()) != ZipResult::Success
            || ZipCloseWriter(writer) != ZipResult::Success) {
            state.SkipWithError("writing failed");
            return;
        }
    }
    // Throughput is counted in uncompressed bytes for both the library and the tool, so their
    // figures line up.
    state.SetBytesProcessed(state.iterations() * kDataSize);
}

void BM_ZipToolWriteDataFile(benchmark::State& state)
{
    const BenchFiles& files = Files();
    for (auto _ : state) {
        // zip adds to an existing archive rather than replacing it, so the last iteration's
        // archive is removed first.
        QFile::remove(files.Output());
        if (!RunTool(state, u"zip"_s, { u"-8"_s, u"-q"_s, u"-j"_s, files.Output(), files.Source() }))
            return;
    }
    state.SetBytesProcessed(state.iterations() * kDataSize);
}

void BM_ZipExtractDataFile(benchmark::State& state)
{
    const BenchFiles& files = Files();
    // Allocated once, outside the timed loop, and as large as the entry's uncompressed data.
    QByteArray buffer(kDataSize, Qt::Uninitialized);
    for (auto _ : state) {
        ZipHandle* reader = ZipOpenFile(files.Archive());
        if (!reader || ZipExtractToMemory(reader, 0, buffer.data(), buffer.size()) != ZipResult::Success) {
            state.SkipWithError("extraction failed");
            ZipClose(reader);
            return;
        }
        ZipClose(reader);
        // Keeps the extracted bytes from being treated as unused.
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * kDataSize);
}

void BM_UnzipToolExtractDataFile(benchmark::State& state)
{
    const BenchFiles& files = Files();
    for (auto _ : state)
        if (!RunTool(state, u"unzip"_s, { u"-p"_s, files.Archive() }))
            return;
    state.SetBytesProcessed(state.iterations() * kDataSize);
}

} // namespace

BENCHMARK(BM_ZipWriteDataFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZipToolWriteDataFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ZipExtractDataFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnzipToolExtractDataFile)->Unit(benchmark::kMillisecond)->UseRealTime();
