// Opening a 1 MB document with 20 pictures in the reader, through nuopad out of its data file, beside
// the same files extracted to a folder and opened from file: in the same kind of view; each run
// goes from navigation to load finished (wall-clock time, with the data-file cache emptied first).
#include "OffscreenWebEngine.h"

#include "archive/ZipArchiveWriter.h"
#include "explorer/reader/DataFileCache.h"
#include "explorer/viewer/DocumentProtocolSession.h"
#include "explorer/viewer/DocumentViewer.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

constexpr int kPictures = 20;

// Noise does not compress, as photos do not: about 40 KB each.
QByteArray Picture(int seed)
{
    QImage image(120, 110, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<quint32*>(image.scanLine(y));
        std::generate(line, line + image.width(), [&] { return random.generate() | 0xFF000000u; });
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return png;
}

// The page as the explorer stores it, UTF-16LE behind FF FE, with the pictures between paragraphs.
QByteArray Page()
{
    QString html = u"<html><head><meta http-equiv=\"content-type\" content=\"text/html; charset=unicode\">"
                   u"<title>Bench</title></head><body>"_s;
    for (int i = 0; i < kPictures; ++i) {
        html += u"<p>"_s + u"Ein Absatz \u00fcber die Reise, line %1. "_s.arg(i).repeated(140) + u"</p>"_s;
        html += u"<img src=\"index_files/picture %1.png\">"_s.arg(i);
    }
    html += u"</body></html>"_s;
    return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(html.utf16()), html.size() * 2);
}

class ReaderBench
{
public:
    // Two copies of the document, each as a data file and as a folder, which the runs take in
    // turn: each open is a new document, as when a reader goes from one to the next.
    bool Prepare()
    {
        QList<std::pair<QString, QByteArray>> files { { u"index.html"_s, Page() } };
        for (int i = 0; i < kPictures; ++i)
            files.append({ u"index_files/picture %1.png"_s.arg(i), Picture(i) });
        for (const QString& copy : kCopies) {
            if (!WriteCopy(copy, files))
                return false;
        }
        session_ = RegisterDocumentProtocol([this](const QString& guid) {
            return kCopies.contains(guid) ? dir_.filePath(guid + u".ouz"_s) : QString();
        });
        if (!session_)
            return false;
        reader_ = std::make_unique<DocumentViewer>(*session_);
        // The folder's view: a page as locked down, but without the interceptor that would refuse file:.
        folderProfile_ = std::make_unique<QWebEngineProfile>();
        folderProfile_->settings()->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
        folderProfile_->settings()->setAttribute(QWebEngineSettings::PluginsEnabled, false);
        folderView_ = std::make_unique<QWebEngineView>();
        folderView_->setPage(new QWebEnginePage(folderProfile_.get(), folderView_.get()));
        for (QWebEngineView* view : { static_cast<QWebEngineView*>(reader_.get()), folderView_.get() }) {
            view->resize(800, 600);
            view->show();
        }
        // Timing pages whose pictures failed would mean nothing.
        return OpenInReader(false) >= 0 && LoadedPictures(*reader_) == kPictures && OpenFromFolder(false) >= 0
            && LoadedPictures(*folderView_) == kPictures;
    }

    ~ReaderBench()
    {
        // The views' pages go before their profiles.
        reader_.reset();
        folderView_.reset();
    }

    qint64 DocumentBytes() const { return documentBytes_; }

    // Milliseconds from navigation to load finished; negative when the page failed to load. From
    // an empty page, or straight from the document shown before.
    double OpenInReader(bool fromEmptyPage)
    {
        GetDataFileCache().Clear();
        return Open(*reader_, session_->DocumentUrl(kCopies[readerOpens_++ % 2]), fromEmptyPage);
    }

    double OpenFromFolder(bool fromEmptyPage)
    {
        const QString page = kCopies[folderOpens_++ % 2] + u"/index.html"_s;
        return Open(*folderView_, QUrl::fromLocalFile(dir_.filePath(page)), fromEmptyPage);
    }

private:
    bool WriteCopy(const QString& copy, const QList<std::pair<QString, QByteArray>>& files)
    {
        ZipArchiveWriter writer;
        if (!QDir(dir_.path()).mkpath(copy + u"/index_files"_s) || !writer.Create(dir_.filePath(copy + u".ouz"_s)))
            return false;
        documentBytes_ = 0;
        for (const auto& [name, data] : files) {
            QFile file(dir_.filePath(copy + u'/' + name));
            if (!writer.AddMemory(data, name) || !file.open(QIODevice::WriteOnly) || file.write(data) != data.size())
                return false;
            documentBytes_ += data.size();
        }
        return writer.Close();
    }

    static double Open(QWebEngineView& view, const QUrl& url, bool fromEmptyPage)
    {
        if (fromEmptyPage && Load(view, QUrl(u"about:blank"_s)) < 0)
            return -1;
        return Load(view, url);
    }

    static double Load(QWebEngineView& view, const QUrl& url)
    {
        QEventLoop loop;
        bool loaded = false;
        const auto connection = QObject::connect(&view, &QWebEngineView::loadFinished, &loop, [&](bool ok) {
            loaded = ok;
            loop.quit();
        });
        QElapsedTimer timer;
        timer.start();
        view.setUrl(url);
        loop.exec();
        const double milliseconds = double(timer.nsecsElapsed()) / 1e6;
        QObject::disconnect(connection);
        return loaded ? milliseconds : -1;
    }

    // Scripts of the application's own world run even where the page's own may not.
    static int LoadedPictures(QWebEngineView& view)
    {
        QEventLoop loop;
        int loaded = -1;
        view.page()->runJavaScript(u"Array.from(document.images).filter(image => image.naturalWidth > 0).length"_s,
            QWebEngineScript::ApplicationWorld, [&](const QVariant& count) {
                loaded = count.toInt();
                loop.quit();
            });
        loop.exec();
        return loaded;
    }

    const QStringList kCopies { u"3b8e61d0-a"_s, u"3b8e61d0-b"_s };
    QTemporaryDir dir_;
    qint64 documentBytes_ = 0;
    int readerOpens_ = 0;
    int folderOpens_ = 0;
    std::unique_ptr<DocumentProtocolSession> session_;
    std::unique_ptr<DocumentViewer> reader_;
    std::unique_ptr<QWebEngineProfile> folderProfile_;
    std::unique_ptr<QWebEngineView> folderView_;
};

ReaderBench* bench = nullptr;

enum Way
{
    Reader,
    Folder,
};

// The mean milliseconds of each way, from an empty page and from the previous document, for the
// ratios printed at the end.
double means[2][2] = {};

void RunOpens(benchmark::State& state, Way way, bool fromEmptyPage)
{
    double total = 0;
    for (auto _ : state) {
        const double milliseconds
            = way == Reader ? bench->OpenInReader(fromEmptyPage) : bench->OpenFromFolder(fromEmptyPage);
        if (milliseconds < 0) {
            state.SkipWithError("the page did not load");
            return;
        }
        state.SetIterationTime(milliseconds / 1000);
        total += milliseconds;
    }
    state.SetBytesProcessed(state.iterations() * bench->DocumentBytes());
    means[way][fromEmptyPage] = total / double(state.iterations());
}

void BM_OpenThroughNuopad(benchmark::State& state)
{
    RunOpens(state, Reader, true);
}

void BM_OpenFromFileFolder(benchmark::State& state)
{
    RunOpens(state, Folder, true);
}

// Straight from one document to the next, as a reader goes: each document host is a site of its own
// to the engine, while all file: pages are one.
void BM_NextDocumentThroughNuopad(benchmark::State& state)
{
    RunOpens(state, Reader, false);
}

void BM_NextDocumentFromFileFolder(benchmark::State& state)
{
    RunOpens(state, Folder, false);
}

BENCHMARK(BM_OpenThroughNuopad)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_OpenFromFileFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_NextDocumentThroughNuopad)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);
BENCHMARK(BM_NextDocumentFromFileFolder)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(3);

void PrintRatio(const char* what, bool fromEmptyPage)
{
    const double reader = means[Reader][fromEmptyPage];
    const double folder = means[Folder][fromEmptyPage];
    if (reader > 0 && folder > 0)
        std::printf("%s: nuopad / file: %.2fx (mean %.1f ms / %.1f ms)\n", what, reader / folder, reader, folder);
}

} // namespace

int main(int argc, char** argv)
{
    PrepareOffscreenWebEngine();
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    ReaderBench reader;
    if (!reader.Prepare()) {
        std::fprintf(stderr, "reader_bench: the document could not be prepared\n");
        return 1;
    }
    bench = &reader;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    PrintRatio("open from an empty page", true);
    PrintRatio("next document", false);
    return 0;
}
