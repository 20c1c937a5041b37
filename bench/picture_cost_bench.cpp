// What reading a picture for a photo costs, against the bound the explorer states for it
// (kPictureReadingBytes): pictures of every kind and layout, made to cost, the cases reported
// against earlier builds among them. Each is read by this program again (--photo), in a process of
// its own, as File > Photo reads it: the picture read as LoadImageFromFile reads it and, when it is
// no JPEG, written as the JPEG photo and that read again. The process's peak resident memory is
// taken from outside as it ends (it stops itself, and its VmHWM is read from /proc before it is let
// go: what wait4 would say also counts the memory of this process, which made the picture), and
// counted above the peak of the same process reading a picture of one pixel of the same kind.
// Recorded beside it: what came of the reading (read, partial, refused), the picture's size in its
// file and as it is held, and the time the reading took on the child's one thread, which is the
// window's thread in the explorer: the picture's reading (read_ms), the whole of it with the photo
// written and read again (the manual time), and the processor time the child took in all.
#include "explorer/pictures/ImageFiles.h"
#include "explorer/pictures/PictureBound.h"
#include "explorer/pictures/tests/MadePictures.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <functional>
#include <map>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

extern char** environ;

using namespace Qt::StringLiterals;

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

double ProcessorMs()
{
    timespec now {};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// --photo <picture> <folder for the JPEG>: reads the picture as File > Photo does (the picture
// read, and when it is no JPEG written as the JPEG photo, let go, and that read again) and prints
// what came of it on one line.
int ReadAsPhoto(const QString& path, const QString& folder)
{
    QElapsedTimer timer;
    timer.start();
    const double processorStart = ProcessorMs();
    PictureReading picture;
    QString reason;
    bool read = LoadImageFromFile(path, picture, reason);
    const double readMs = double(timer.nsecsElapsed()) / 1e6;
    const double readProcessorMs = ProcessorMs() - processorStart;
    const QSize held = picture.image.size();
    const QString photo = QDir(folder).filePath(u"photo.jpg"_s);
    const bool madePhoto = read && !IsJpegFile(path);
    if (madePhoto)
        read = SaveImage(std::exchange(picture.image, QImage()), photo, "jpeg");
    if (madePhoto && read) {
        PictureReading again;
        read = LoadImageFromFile(photo, again, reason);
    }
    std::printf("read=%d partial=%d stored=%dx%d held=%dx%d read_ms=%.1f read_cpu_ms=%.1f ms=%.1f reason=%s\n",
        read ? 1 : 0, picture.partial ? 1 : 0, picture.stored.width(), picture.stored.height(), held.width(),
        held.height(), readMs, readProcessorMs, double(timer.nsecsElapsed()) / 1e6, reason.toStdString().c_str());
    std::fflush(stdout);
    // The parent reads the peak while the process is still there.
    raise(SIGSTOP);
    return 0;
}

struct ChildResult
{
    bool ran = false;
    double peakKiB = 0;
    double cpuSeconds = 0;
    std::map<std::string, std::string> fields;
};

// The peak resident memory of the process since it started its program, in KiB.
double PeakKiB(pid_t pid)
{
    QFile status(u"/proc/%1/status"_s.arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toDouble();
    }
    return 0;
}

ChildResult RunChild(const QString& picture, const QString& folder)
{
    ChildResult result;
    const QString output = QDir(folder).filePath(u"child.txt"_s);
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray pictureArg = QFile::encodeName(picture);
    const QByteArray folderArg = QFile::encodeName(folder);
    char* argv[] = { const_cast<char*>(self.constData()), const_cast<char*>("--photo"),
        const_cast<char*>(pictureArg.constData()), const_cast<char*>(folderArg.constData()), nullptr };
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(
        &actions, STDOUT_FILENO, QFile::encodeName(output).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, self.constData(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return result;
    int status = 0;
    if (waitpid(pid, &status, WUNTRACED) != pid)
        return result;
    if (WIFSTOPPED(status)) {
        result.peakKiB = PeakKiB(pid);
        kill(pid, SIGCONT);
    }
    rusage usage {};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return result;
    result.ran = result.peakKiB > 0;
    result.cpuSeconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    QFile file(output);
    if (!file.open(QIODevice::ReadOnly))
        return result;
    const QString line = QString::fromUtf8(file.readAll()).trimmed();
    const qsizetype reason = line.indexOf(u" reason="_s);
    result.fields["reason"] = line.mid(reason + 8).toStdString();
    for (const QString& part : line.left(reason).split(u' ')) {
        const qsizetype equals = part.indexOf(u'=');
        if (equals > 0)
            result.fields[part.left(equals).toStdString()] = part.mid(equals + 1).toStdString();
    }
    return result;
}

QTemporaryDir* folder = nullptr;
// The peak of reading a picture of one pixel, by kind.
std::map<std::string, double> baselines;

double Baseline(const std::string& kind, const std::function<QByteArray()>& onePixel)
{
    if (const auto found = baselines.find(kind); found != baselines.end())
        return found->second;
    const QString path = folder->filePath(u"one-pixel"_s);
    WriteFileBytes(path, onePixel());
    const ChildResult result = RunChild(path, folder->path());
    QFile::remove(path);
    return baselines[kind] = result.peakKiB;
}

struct Case
{
    std::string name;
    std::string kind;
    std::function<QByteArray()> make;
};

QByteArray OnePixel(const std::string& kind)
{
    if (kind == "jpeg")
        return MakeJpeg({ 1, 1 });
    if (kind == "png")
        return MakePng({ 1, 1 });
    if (kind == "bmp")
        return MakeBmp({ 1, 1 }, 24);
    return MakeGif({ 1, 1 }, { 0, 0, 1, 1 }, false);
}

void ReadPicture(benchmark::State& state, const Case& c)
{
    const double baseline = Baseline(c.kind, [&c] { return OnePixel(c.kind); });
    const QString path = folder->filePath(u"picture"_s);
    const QByteArray bytes = c.make();
    WriteFileBytes(path, bytes);
    for (auto _ : state) {
        const ChildResult result = RunChild(path, folder->path());
        if (!result.ran) {
            state.SkipWithError("the reading process failed");
            break;
        }
        const auto field = [&result](const char* name) {
            const auto found = result.fields.find(name);
            return found == result.fields.end() ? std::string() : found->second;
        };
        const auto megapixels = [&field](const char* name) {
            const QStringList size = QString::fromStdString(field(name)).split(u'x');
            return size.size() == 2 ? size[0].toDouble() * size[1].toDouble() / 1e6 : 0.0;
        };
        const double peak = (result.peakKiB - baseline) * 1024.0;
        state.SetIterationTime(std::stod(field("ms").empty() ? "0" : field("ms")) / 1000);
        state.counters["read_ms"] = std::stod(field("read_ms").empty() ? "0" : field("read_ms"));
        state.counters["read_cpu_ms"] = std::stod(field("read_cpu_ms").empty() ? "0" : field("read_cpu_ms"));
        state.counters["cpu_ms"] = result.cpuSeconds * 1000;
        state.counters["file_KiB"] = double(bytes.size()) / 1024;
        state.counters["stored_MP"] = megapixels("stored");
        state.counters["held_MP"] = megapixels("held");
        state.counters["read"] = std::stoi(field("read").empty() ? "0" : field("read"));
        state.counters["partial"] = std::stoi(field("partial").empty() ? "0" : field("partial"));
        state.counters["peak_MiB"] = peak / kMiB;
        state.counters["bound_MiB"] = double(kPictureReadingBytes) / kMiB;
        state.counters["within_bound"] = peak <= double(kPictureReadingBytes) ? 1 : 0;
        if (!field("reason").empty())
            state.SetLabel(field("reason"));
    }
    QFile::remove(path);
}

using Maker = std::function<QByteArray()>;

Maker Jpeg(const QSize& size, const JpegLayout& layout = {})
{
    return [=] { return MakeJpeg(size, layout); };
}

Maker Png(const QSize& size, const PngLayout& layout = {})
{
    return [=] { return MakePng(size, layout); };
}

Maker Bmp(const QSize& size, int bitsPerPixel)
{
    return [=] { return MakeBmp(size, bitsPerPixel); };
}

Maker Gif(const QSize& canvas, const QRect& frame, bool restoreUnder = false)
{
    return [=] { return MakeGif(canvas, frame, true, restoreUnder); };
}

// The first half of the file.
Maker Cut(const Maker& make)
{
    return [=] {
        const QByteArray file = make();
        return file.left(file.size() / 2);
    };
}

Maker Bytes(const QByteArray& bytes)
{
    return [=] { return bytes; };
}

std::vector<Case> Cases()
{
    const QSize twelve(4000, 3000);
    const QSize sixteen(4000, 4000);
    const QSize largest(4096, 4096); // 16.8 megapixels, the most a picture is held with
    const QSize large(6500, 4900); // 31.9 megapixels
    const QSize huge(16000, 15625); // 250 megapixels, the most read at all
    const QRect whole(QPoint(0, 0), largest);
    const QByteArray emptyComment("\xFF\xFE\x00\x00", 4);
    return {
        { "jpeg/baseline-12MP", "jpeg", Jpeg(twelve) },
        { "jpeg/baseline-48MP", "jpeg", Jpeg({ 8000, 6000 }) },
        { "jpeg/baseline-250MP", "jpeg", Jpeg(huge) },
        { "jpeg/noisy-250MP", "jpeg", Jpeg(huge, { .noise = true }) },
        { "jpeg/baseline-65000x256", "jpeg", Jpeg({ 65000, 256 }) },
        { "jpeg/exif-turned-16MP", "jpeg", Jpeg({ 4608, 3456 }, { .orientation = 6 }) },
        { "jpeg/progressive-12MP", "jpeg", Jpeg(twelve, { .progressive = true }) },
        { "jpeg/noisy-progressive-12MP", "jpeg", Jpeg(twelve, { .progressive = true, .noise = true }) },
        { "jpeg/progressive-444-16MP", "jpeg", Jpeg(sixteen, { .progressive = true, .fullChroma = true }) },
        { "jpeg/progressive-cmyk-16MP", "jpeg", Jpeg(sixteen, { .progressive = true, .cmyk = true }) },
        { "jpeg/arithmetic-12MP", "jpeg", Jpeg(twelve, { .arithmetic = true }) },
        { "jpeg/arithmetic-progressive-12MP", "jpeg", Jpeg(twelve, { .progressive = true, .arithmetic = true }) },
        { "jpeg/separate-scans-16MP", "jpeg", Jpeg(sixteen, { .separateScans = true }) },
        { "jpeg/comments-64MiB", "jpeg", Jpeg(twelve, { .comments = 1024 }) },
        { "jpeg/truncated-12MP", "jpeg", Cut(Jpeg(twelve)) },
        { "jpeg/progressive-20000-empty-comment", "jpeg",
            Bytes(JpegHead(0xC2, { 20000, 20000 }, 3, false, 2, emptyComment)) },
        { "jpeg/progressive-12000-empty-comment", "jpeg",
            Bytes(JpegHead(0xC2, { 12000, 12000 }, 3, false, 2, emptyComment)) },
        { "png/rgba8-16MP", "png", Png(largest) },
        { "png/rgba16-16MP", "png", Png(sixteen, { .pixels = PngLayout::Rgba16 }) },
        { "png/palette-36MP", "png", Png({ 6000, 6000 }, { .pixels = PngLayout::Palette }) },
        { "png/grey-alpha-16MP", "png", Png(sixteen, { .pixels = PngLayout::GreyAlpha }) },
        { "png/interlaced-16MP", "png", Png(largest, { .interlaced = true }) },
        { "png/interlaced-rgba16-16MP", "png", Png(largest, { .pixels = PngLayout::Rgba16, .interlaced = true }) },
        { "png/interlaced-30MP", "png", Png({ 6000, 5000 }, { .interlaced = true }) },
        { "png/animated-text-16MP", "png",
            Png(sixteen, { .pixels = PngLayout::Palette, .textChunks = 2, .animated = true }) },
        { "png/text-bomb-1GiB", "png", Png({ 100, 100 }, { .textChunks = 1024 }) },
        { "png/bilevel-250MP", "png", Png(huge, { .pixels = PngLayout::Bilevel }) },
        { "png/bilevel-1600MP", "png", Png({ 40000, 40000 }, { .pixels = PngLayout::Bilevel }) },
        { "png/bilevel-10000MP", "png", Bytes(PngHead({ 100000, 100000 })) },
        { "png/wide-1000000x16", "png", Png({ 1000000, 16 }) },
        { "png/truncated-16MP", "png", Cut(Png(largest)) },
        { "bmp/24bit-16MP", "bmp", Bmp(largest, 24) },
        { "bmp/8bit-16MP", "bmp", Bmp(largest, 8) },
        { "bmp/24bit-32MP", "bmp", Bmp(large, 24) },
        { "bmp/truncated-16MP", "bmp", Cut(Bmp(largest, 24)) },
        { "gif/16MP", "gif", Gif(largest, whole) },
        { "gif/restores-under-16MP", "gif", Gif(largest, whole, true) },
        { "gif/32MP", "gif", Gif(large, QRect(QPoint(0, 0), large)) },
        { "gif/tiny-frame-16MP-canvas", "gif", Gif(largest, { 0, 0, 1, 1 }) },
        { "gif/truncated-16MP", "gif", Cut(Gif(largest, whole)) },
    };
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 4 && qstrcmp(argv[1], "--photo") == 0)
        return ReadAsPhoto(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    benchmark::Initialize(&argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "picture_cost_bench: no folder for the pictures\n");
        return 1;
    }
    folder = &dir;
    for (const Case& c : Cases()) {
        benchmark::RegisterBenchmark(c.name.c_str(), [c](benchmark::State& state) { ReadPicture(state, c); })
            ->Iterations(1)
            ->UseManualTime()
            ->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
