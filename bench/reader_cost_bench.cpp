// What documents made to take the reader's memory and time cost it. Each document is shown in a
// reader of its own (this program again, with --show), whose process tree is watched from here: the
// peak memory of its largest engine process (the page's, resident) and of the whole tree (PSS), the
// time from navigation until the load ends (shown, or given up by the reader) and whether the
// document was shown. Pages that would go on working once shown are timed beside a still one: the
// processor time the window's process and the whole tree take in the seconds after the load.
//
// Data files made to exhaust the reader's own process (zip bombs, a page that costs its compositor)
// are visited between two plain documents: the reader shows the first, then the hostile one, which
// it leaves after a while or once its load ends, then the next. Recorded: how much the window's
// process grows past its size with the first document shown (its peak resident memory), its
// window thread's longest freeze, the time the next document takes to show once the hostile one is
// left, and the processor time and memory of the window's process in the seconds after that.
//
// A reader is given up, its processes ended, at 150 s or as soon as its tree passes 6 GiB, so that
// a reader without bounds does not take the machine down. Where the load did not end, "ended" is 0
// and the time is how long the reader ran.
#include "OffscreenWebEngine.h"

#include "archive/ZipArchiveWriter.h"
#include "archive/tests/CraftedZip.h"
#include "explorer/viewer/DocumentProtocolSession.h"
#include "explorer/viewer/DocumentViewer.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr int kGiveUpMs = 150000;
constexpr qint64 kMiB = 1024 * 1024;
constexpr qint64 kTreeLimitBytes = 6 * 1024 * kMiB;
constexpr int kStayMs = 5000;
constexpr int kStayLoadMs = 10000;

// The process's children, grandchildren and so on, from /proc.
std::vector<pid_t> Descendants(pid_t root)
{
    std::map<pid_t, pid_t> parents;
    for (const QString& name : QDir(u"/proc"_s).entryList(QDir::Dirs)) {
        bool number = false;
        const pid_t pid = name.toInt(&number);
        if (!number)
            continue;
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string line;
        if (!std::getline(stat, line))
            continue;
        // The parent follows the name, which may hold blanks and brackets of its own.
        std::istringstream rest(line.substr(line.rfind(')') + 2));
        char state = 0;
        pid_t parent = 0;
        rest >> state >> parent;
        parents[pid] = parent;
    }
    std::vector<pid_t> found { root };
    for (std::size_t i = 0; i < found.size(); ++i) {
        for (const auto& [pid, parent] : parents) {
            if (parent == found[i])
                found.push_back(pid);
        }
    }
    found.erase(found.begin());
    return found;
}

// A "Name: <n> kB" line of a /proc file, in bytes; 0 when missing.
qint64 ProcKilobytes(pid_t pid, const char* file, const std::string& name)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/" + file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind(name + ":", 0) == 0)
            return std::stoll(line.substr(name.size() + 1)) * 1024;
    }
    return 0;
}

// Processor time of a process, in seconds.
double CpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line))
        return 0;
    std::istringstream rest(line.substr(line.rfind(')') + 2));
    std::string field;
    // utime and stime are fields 14 and 15; the rest starts at field 3.
    double ticks = 0;
    for (int index = 3; index <= 15 && rest >> field; ++index) {
        if (index >= 14)
            ticks += std::stod(field);
    }
    return ticks / double(sysconf(_SC_CLK_TCK));
}

double TreeCpuSeconds()
{
    double seconds = CpuSeconds(getpid());
    for (const pid_t pid : Descendants(getpid()))
        seconds += CpuSeconds(pid);
    return seconds;
}

// --show <data file> [--stay]: shows the document (its GUID is the file's base name) in a reader
// and prints how its load ended; with --stay, also the processor time taken in the seconds after
// the load, or after 10 s of a load that does not end.
int Show(const QString& path, bool stay)
{
    const QString guid = QFileInfo(path).completeBaseName();
    std::unique_ptr<DocumentProtocolSession> session
        = RegisterDocumentProtocol([&](const QString& asked) { return asked == guid ? path : QString(); });
    if (!session)
        return 2;
    DocumentViewer viewer(*session);
    viewer.resize(800, 600);
    viewer.show();
    QEventLoop loop;
    bool ended = false;
    bool shown = false;
    QObject::connect(&viewer, &QWebEngineView::loadFinished, &loop, [&](bool ok) {
        if (ended)
            return;
        ended = true;
        shown = ok && viewer.url().host() == guid;
        loop.quit();
    });
    QElapsedTimer timer;
    timer.start();
    viewer.ShowDocument(guid);
    if (stay)
        QTimer::singleShot(kStayLoadMs, &loop, &QEventLoop::quit);
    loop.exec();
    if (ended)
        std::printf("seconds=%.3f shown=%d\n", double(timer.nsecsElapsed()) / 1e9, shown ? 1 : 0);
    if (stay) {
        const double window = CpuSeconds(getpid());
        const double tree = TreeCpuSeconds();
        QTimer::singleShot(kStayMs, &loop, &QEventLoop::quit);
        loop.exec();
        std::printf("window_cpu_s=%.3f tree_cpu_s=%.3f\n", CpuSeconds(getpid()) - window, TreeCpuSeconds() - tree);
    }
    std::fflush(stdout);
    return 0;
}

// The longest the window's thread went without handling its events, from a timer that should come
// every 10 ms.
class FreezeWatch final
{
public:
    FreezeWatch()
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, since_.restart());
        });
        since_.start();
        timer_.start();
    }

    qint64 LongestMs() const { return std::max(longest_, since_.elapsed()); }

private:
    QTimer timer_;
    QElapsedTimer since_;
    qint64 longest_ = 0;
};

// Waits for the viewer's next load to end, for at most the time given; the load's result, or none.
std::optional<bool> WaitForLoad(QWebEngineView& viewer, int waitMs)
{
    QEventLoop loop;
    std::optional<bool> result;
    const QMetaObject::Connection loaded = QObject::connect(&viewer, &QWebEngineView::loadFinished, &loop,
        [&](bool ok) {
            result = ok;
            loop.quit();
        });
    QTimer::singleShot(waitMs, &loop, &QEventLoop::quit);
    loop.exec();
    QObject::disconnect(loaded);
    return result;
}

void Pause(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

constexpr char kPlainGuid[] = "c0570000-plain";
constexpr char kNextGuid[] = "c0570099-next";

// --visit <folder> <GUID> <ms>: shows a plain document, then the document of the GUID, which it
// leaves after the time given (0: once its load ends), then another plain document, each a data
// file of the folder named by its GUID; prints what it cost the window's process.
int Visit(const QString& folder, const QString& guid, int leaveMs)
{
    std::unique_ptr<DocumentProtocolSession> session = RegisterDocumentProtocol(
        [&](const QString& asked) { return QDir(folder).filePath(asked + u".ouz"_s); });
    if (!session)
        return 2;
    DocumentViewer viewer(*session);
    viewer.resize(800, 600);
    viewer.show();
    viewer.ShowDocument(QString::fromLatin1(kPlainGuid));
    if (!WaitForLoad(viewer, kGiveUpMs).value_or(false))
        return 3;
    Pause(1000);
    std::printf("idle_kib=%lld\n", ProcKilobytes(getpid(), "status", "VmRSS") / 1024);
    const FreezeWatch freezes;
    QElapsedTimer timer;
    timer.start();
    viewer.ShowDocument(guid);
    const std::optional<bool> hostile = WaitForLoad(viewer, leaveMs > 0 ? leaveMs : kGiveUpMs);
    if (hostile)
        std::printf("seconds=%.3f shown=%d\n", double(timer.nsecsElapsed()) / 1e9,
            *hostile && viewer.url().host() == guid ? 1 : 0);
    std::fflush(stdout);
    // A document that loads at once is shown for the time given all the same.
    if (leaveMs > timer.elapsed())
        Pause(int(leaveMs - timer.elapsed()));
    timer.restart();
    viewer.ShowDocument(QString::fromLatin1(kNextGuid));
    // The hostile document's load, or the reader's own page in its place, may end first.
    for (;;) {
        const std::optional<bool> next = WaitForLoad(viewer, int(std::max<qint64>(1, kGiveUpMs - timer.elapsed())));
        if (!next)
            break;
        if (*next && viewer.url().host() == QLatin1StringView(kNextGuid)) {
            std::printf("next_seconds=%.3f\n", double(timer.nsecsElapsed()) / 1e9);
            break;
        }
    }
    std::fflush(stdout);
    const double cpu = CpuSeconds(getpid());
    Pause(kStayMs);
    std::printf("after_cpu_s=%.3f after_kib=%lld freeze_ms=%lld\n", CpuSeconds(getpid()) - cpu,
        ProcKilobytes(getpid(), "status", "VmRSS") / 1024, freezes.LongestMs());
    std::fflush(stdout);
    return 0;
}

// Watches a reader's process tree on a thread of its own, so that a busy reader does not hide a peak.
class MemorySampler final
{
public:
    explicit MemorySampler(pid_t root)
        : root_(root)
        , thread_([this] { Run(); })
    { }
    ~MemorySampler()
    {
        stop_ = true;
        thread_.join();
    }
    MemorySampler(const MemorySampler&) = delete;
    MemorySampler& operator=(const MemorySampler&) = delete;

    qint64 PeakEngineProcess() const { return peakProcess_; }
    qint64 PeakWindowProcess() const { return peakWindow_; }
    qint64 PeakTree() const { return peakTree_; }
    bool OverLimit() const { return peakTree_ > kTreeLimitBytes; }

private:
    void Run()
    {
        while (!stop_) {
            peakWindow_ = std::max<qint64>(peakWindow_, ProcKilobytes(root_, "status", "VmRSS"));
            qint64 tree = ProcKilobytes(root_, "smaps_rollup", "Pss");
            for (const pid_t pid : Descendants(root_)) {
                tree += ProcKilobytes(pid, "smaps_rollup", "Pss");
                peakProcess_ = std::max<qint64>(peakProcess_, ProcKilobytes(pid, "status", "VmRSS"));
            }
            peakTree_ = std::max<qint64>(peakTree_, tree);
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }

    const pid_t root_;
    std::atomic<bool> stop_ = false;
    std::atomic<qint64> peakProcess_ = 0;
    std::atomic<qint64> peakWindow_ = 0;
    std::atomic<qint64> peakTree_ = 0;
    std::thread thread_;
};

QByteArray HugePicture()
{
    // 16384 x 16384 pixels of one bit each: 32 MiB as a bitmap, a few dozen kilobytes as a PNG,
    // 1 GiB once decoded to 32-bit pixels.
    QImage image(16384, 16384, QImage::Format_Mono);
    image.fill(0);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// Another spelling of "index_files/huge.png" for each number below 64: entry names are matched
// without regard to case, and the engine decodes each URL's picture on its own.
QString HugePictureName(int number)
{
    QString name = u"index_files/huge.png"_s;
    for (int bit = 0; bit < 6; ++bit) {
        if (number & (1 << bit))
            name[bit] = name[bit].toUpper();
    }
    return name;
}

QByteArray RefreshingPage(const QString& next, int frames, bool refresh)
{
    QByteArray page = "<html><head>";
    if (refresh)
        page += "<meta http-equiv=\"refresh\" content=\"0; url=" + next.toUtf8() + "\">";
    page += "</head><body><p>Refreshing</p>";
    for (int i = 0; i < frames; ++i)
        page += "<iframe src=\"index_files/frame.htm\" width=\"40\" height=\"40\"></iframe>";
    return page + "</body></html>";
}

// Inflated, 32 MiB of zeros; as stored, 32 KB.
const CraftedContent& ZeroBomb()
{
    static const CraftedContent bomb = CraftedContent::Deflated(QByteArray(32 * int(kMiB), '\0'));
    return bomb;
}

// A page that asks for the pictures by name.
QByteArray PicturesPage(const QList<QByteArray>& names)
{
    QByteArray page = "<html><body>";
    for (const QByteArray& name : names)
        page += "<img width=\"4\" height=\"4\" src=\"" + name + "\">";
    return page + "</body></html>";
}

QByteArray PictureName(int number)
{
    return "index_files/" + QByteArray::number(number).rightJustified(4, '0') + ".png";
}

// Entries of 32 MiB, each of its own data, all asked for by the page.
QByteArray ManyLargeEntries(int count)
{
    CraftedZip zip;
    QList<QByteArray> names;
    for (int i = 0; i < count; ++i)
        names.append(PictureName(i));
    zip.Add("index.html", PicturesPage(names));
    for (const QByteArray& name : names)
        zip.AddEntry(name, zip.AddData(name, ZeroBomb()));
    return zip.Finish();
}

// Entries of 32 MiB that all name one piece of data, all asked for by the page.
QByteArray OverlappingEntries(int count)
{
    CraftedZip zip;
    QList<QByteArray> names;
    for (int i = 0; i < count; ++i)
        names.append(PictureName(i));
    zip.Add("index.html", PicturesPage(names));
    const qint64 bomb = zip.AddData(names.first(), ZeroBomb());
    for (const QByteArray& name : names)
        zip.AddEntry(name, bomb);
    return zip.Finish();
}

// A directory of millions of entries that all name one small piece of data, the index page first
// or last.
QByteArray MillionsOfEntries(int count, bool indexLast)
{
    CraftedZip zip;
    const qint64 page = zip.AddData("index.htm", CraftedContent::Stored("<p>millions</p>"));
    if (!indexLast)
        zip.AddEntry("index.htm", page);
    for (int i = 0; i < count - 1; ++i)
        zip.AddEntry(QByteArray::number(i, 36).rightJustified(9, '0'), page);
    if (indexLast)
        zip.AddEntry("index.htm", page);
    return zip.Finish();
}

// 319 bytes: elements nested 50 deep, each of which the engine composites with a shadow of its own.
QByteArray DropShadowPage()
{
    return "<style>b{display:block;padding:4px;filter:drop-shadow(8px 8px 12px #000);will-change:transform}"
           "</style>"
        + QByteArray("<b>").repeated(50) + "shadows";
}

class ReaderCostBench
{
public:
    bool Prepare()
    {
        const QByteArray tags = QByteArray("<i></i>").repeated(int(30 * kMiB / 7));
        QByteArray frames = "<html><body>";
        for (int i = 0; i < 12; ++i)
            frames += "<iframe src=\"index_files/tags.htm\"></iframe>";
        QByteArray pictures = "<html><body>";
        for (int i = 0; i < 64; ++i)
            pictures += "<img width=\"40\" height=\"40\" src=\"" + HugePictureName(i).toUtf8() + "\">";
        return Write(u"c0570001-tags"_s, { { u"index.html"_s, tags } })
            && Write(u"c0570002-frames"_s,
                { { u"index.html"_s, frames + "</body></html>" }, { u"index_files/tags.htm"_s, tags } })
            && Write(u"c0570003-pictures"_s,
                { { u"index.html"_s, pictures + "</body></html>" }, { u"index_files/huge.png"_s, HugePicture() } })
            && Write(u"c0570004-refreshing"_s,
                { { u"index.html"_s, RefreshingPage(u"index_files/next.htm"_s, 50, true) },
                    { u"index_files/next.htm"_s, RefreshingPage(u"../"_s, 0, true) },
                    { u"index_files/frame.htm"_s, RefreshingPage(u"frame.htm"_s, 0, true) } })
            && Write(u"c0570005-still"_s,
                { { u"index.html"_s, RefreshingPage({}, 50, false) },
                    { u"index_files/frame.htm"_s, RefreshingPage({}, 0, false) } })
            && Write(QString::fromLatin1(kPlainGuid), { { u"index.html"_s, "<p>plain</p>" } })
            && Write(QString::fromLatin1(kNextGuid), { { u"index.html"_s, "<p>next</p>" } })
            && WriteCrafted(u"c0570006-many-entries"_s, ManyLargeEntries(400))
            && WriteCrafted(u"c0570007-overlapping"_s, OverlappingEntries(3000))
            && WriteCrafted(u"c0570008-millions"_s, MillionsOfEntries(4000000, false))
            && WriteCrafted(u"c0570009-index-last"_s, MillionsOfEntries(4000000, true))
            && Write(u"c057000a-shadows"_s, { { u"index.html"_s, DropShadowPage() } });
    }

    struct Result
    {
        bool ended = false;
        double seconds = 0;
        bool shown = false;
        qint64 peakEngineProcess = 0;
        qint64 peakTree = 0;
        double windowCpu = 0;
        double treeCpu = 0;
    };

    Result Show(const QString& guid, bool stay)
    {
        QStringList arguments { u"--show"_s, dir_.filePath(guid + u".ouz"_s) };
        if (stay)
            arguments.append(u"--stay"_s);
        const Run run = RunReader(arguments, kGiveUpMs);
        Result result;
        result.seconds = run.seconds;
        result.peakEngineProcess = run.peakEngineProcess;
        result.peakTree = run.peakTree;
        if (run.fields.contains("seconds")) {
            result.ended = true;
            result.seconds = run.fields.at("seconds");
        }
        result.shown = run.Field("shown") != 0;
        result.windowCpu = run.Field("window_cpu_s");
        result.treeCpu = run.Field("tree_cpu_s");
        return result;
    }

    struct VisitResult
    {
        bool hostileEnded = false;
        double hostileSeconds = 0;
        bool nextShown = false;
        double nextSeconds = 0;
        qint64 idleWindow = 0;
        qint64 peakWindow = 0;
        qint64 afterWindow = 0;
        double afterCpu = 0;
        qint64 freezeMs = 0;
    };

    VisitResult Visit(const QString& guid, int leaveMs)
    {
        const Run run = RunReader({ u"--visit"_s, dir_.path(), guid, QString::number(leaveMs) }, 3 * kGiveUpMs);
        VisitResult result;
        result.peakWindow = run.peakWindow;
        result.hostileEnded = run.fields.contains("seconds");
        result.hostileSeconds = run.Field("seconds");
        result.nextShown = run.fields.contains("next_seconds");
        result.nextSeconds = run.Field("next_seconds");
        result.idleWindow = qint64(run.Field("idle_kib")) * 1024;
        result.afterWindow = qint64(run.Field("after_kib")) * 1024;
        result.afterCpu = run.Field("after_cpu_s");
        result.freezeMs = qint64(run.Field("freeze_ms"));
        return result;
    }

private:
    // What a reader printed ("name=value" fields) and what its process tree took.
    struct Run
    {
        std::map<QByteArray, double> fields;
        double seconds = 0;
        qint64 peakEngineProcess = 0;
        qint64 peakWindow = 0;
        qint64 peakTree = 0;

        double Field(const char* name) const
        {
            const auto field = fields.find(name);
            return field == fields.end() ? 0 : field->second;
        }
    };

    // Runs this program again as a reader with the arguments, watched until it ends, or is given
    // up at the time given or the tree's limit, when it and its engine's processes are ended.
    static Run RunReader(const QStringList& arguments, int giveUpMs)
    {
        QProcess reader;
        reader.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        reader.start(QCoreApplication::applicationFilePath(), arguments);
        Run run;
        if (!reader.waitForStarted())
            return run;
        {
            const MemorySampler sampler(pid_t(reader.processId()));
            QElapsedTimer timer;
            timer.start();
            while (!reader.waitForFinished(100) && !sampler.OverLimit() && timer.elapsed() < giveUpMs) { }
            run.seconds = double(timer.elapsed()) / 1000;
            run.peakEngineProcess = sampler.PeakEngineProcess();
            run.peakWindow = sampler.PeakWindowProcess();
            run.peakTree = sampler.PeakTree();
        }
        if (reader.state() != QProcess::NotRunning) {
            // Given up: the reader and its engine's processes, each of which it started.
            for (const pid_t pid : Descendants(pid_t(reader.processId())))
                ::kill(pid, SIGKILL);
            reader.kill();
            reader.waitForFinished();
        }
        for (const QByteArray& field : reader.readAllStandardOutput().simplified().split(' ')) {
            const QList<QByteArray> pair = field.split('=');
            if (pair.size() == 2)
                run.fields[pair[0]] = pair[1].toDouble();
        }
        return run;
    }

    bool WriteCrafted(const QString& guid, const QByteArray& bytes)
    {
        QFile file(dir_.filePath(guid + u".ouz"_s));
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    }

    bool Write(const QString& guid, const QList<std::pair<QString, QByteArray>>& entries)
    {
        ZipArchiveWriter writer;
        if (!writer.Create(dir_.filePath(guid + u".ouz"_s)))
            return false;
        for (const auto& [name, data] : entries) {
            if (!writer.AddMemory(data, name))
                return false;
        }
        return writer.Close();
    }

    QTemporaryDir dir_;
};

ReaderCostBench* bench = nullptr;

void ShowDocument(benchmark::State& state, const QString& guid, bool stay)
{
    for (auto _ : state) {
        const ReaderCostBench::Result result = bench->Show(guid, stay);
        // A load that did not end counts with the time it was given up at.
        state.SetIterationTime(result.seconds);
        state.counters["ended"] = result.ended ? 1 : 0;
        state.counters["shown"] = result.shown ? 1 : 0;
        state.counters["engine_process_MiB"] = double(result.peakEngineProcess) / kMiB;
        state.counters["tree_MiB"] = double(result.peakTree) / kMiB;
        if (stay) {
            state.counters["window_cpu_s"] = result.windowCpu;
            state.counters["tree_cpu_s"] = result.treeCpu;
        }
    }
}

// A page with 50 frames that stays as it is.
void BM_StillPage(benchmark::State& state)
{
    ShowDocument(state, u"c0570005-still"_s, true);
}

// Two pages that refresh to each other at once, one of them with 50 frames that refresh themselves.
void BM_RefreshingPage(benchmark::State& state)
{
    ShowDocument(state, u"c0570004-refreshing"_s, true);
}

// 64 pictures shown at 40 x 40, each 16384 x 16384 pixels.
void BM_HugePictures(benchmark::State& state)
{
    ShowDocument(state, u"c0570003-pictures"_s, false);
}

// One entry of 30 MiB of empty elements, below the reader's limit for an entry.
void BM_ThirtyMiBOfElements(benchmark::State& state)
{
    ShowDocument(state, u"c0570001-tags"_s, false);
}

void BM_TwelveFramesOfThem(benchmark::State& state)
{
    ShowDocument(state, u"c0570002-frames"_s, false);
}

// The hostile document is left after 3 s, or, with a leave time of 0, once its load ends (the
// reader's bounds end it at the latest). The time is the next document's.
void VisitDocument(benchmark::State& state, const QString& guid)
{
    for (auto _ : state) {
        const ReaderCostBench::VisitResult result = bench->Visit(guid, int(state.range(0)));
        state.SetIterationTime(result.nextShown ? result.nextSeconds : double(kGiveUpMs) / 1000);
        state.counters["hostile_ended"] = result.hostileEnded ? 1 : 0;
        state.counters["hostile_s"] = result.hostileSeconds;
        state.counters["next_shown"] = result.nextShown ? 1 : 0;
        state.counters["window_idle_MiB"] = double(result.idleWindow) / kMiB;
        state.counters["window_above_idle_MiB"] = double(result.peakWindow - result.idleWindow) / kMiB;
        state.counters["window_after_MiB"] = double(result.afterWindow - result.idleWindow) / kMiB;
        state.counters["window_after_cpu_s"] = result.afterCpu;
        state.counters["freeze_ms"] = double(result.freezeMs);
    }
}

// 400 entries of 32 MiB of zeros, 13 MB as a file, each a picture of the page.
void BM_ManyLargeEntries(benchmark::State& state)
{
    VisitDocument(state, u"c0570006-many-entries"_s);
}

// 3,000 entries of 32 MiB on one piece of data, 244 KB as a file, each a picture of the page.
void BM_OverlappingEntries(benchmark::State& state)
{
    VisitDocument(state, u"c0570007-overlapping"_s);
}

// 4,000,000 entries, 216 MB as a file.
void BM_MillionsOfEntries(benchmark::State& state)
{
    VisitDocument(state, u"c0570008-millions"_s);
}

void BM_MillionsOfEntriesIndexLast(benchmark::State& state)
{
    VisitDocument(state, u"c0570009-index-last"_s);
}

// 50 nested elements, each with a shadow of its own on a layer of its own.
void BM_NestedDropShadows(benchmark::State& state)
{
    VisitDocument(state, u"c057000a-shadows"_s);
}

BENCHMARK(BM_ManyLargeEntries)->Arg(3000)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OverlappingEntries)->Arg(3000)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MillionsOfEntries)->Arg(0)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MillionsOfEntriesIndexLast)->Arg(3000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NestedDropShadows)->Arg(8000)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StillPage)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshingPage)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HugePictures)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThirtyMiBOfElements)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TwelveFramesOfThem)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (argc >= 5 && qstrcmp(argv[1], "--visit") == 0) {
        PrepareOffscreenWebEngine();
        QApplication app(argc, argv);
        return Visit(QString::fromLocal8Bit(argv[2]), QString::fromLatin1(argv[3]), atoi(argv[4]));
    }
    if (argc >= 3 && qstrcmp(argv[1], "--show") == 0) {
        PrepareOffscreenWebEngine();
        QApplication app(argc, argv);
        return Show(QString::fromLocal8Bit(argv[2]), argc >= 4 && qstrcmp(argv[3], "--stay") == 0);
    }
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    ReaderCostBench cost;
    if (!cost.Prepare()) {
        std::fprintf(stderr, "reader_cost_bench: the documents could not be prepared\n");
        return 1;
    }
    bench = &cost;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
