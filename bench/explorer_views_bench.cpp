// The explorer's folder tree and document list over a large knowledge base (100,000 documents in
// 2,000 folders, one of them holding 10,000), each beside the query it is built from: a reload of
// the tree against GetAllLocationsWithCount alone, and showing the big folder in the list (read,
// sort, lay out and paint its visible rows) against GetDocumentsByLocation alone. Run with TZ set
// (TZ=:/etc/localtime), as every time column is a local time.
#include "BenchDocuments.h"

#include "database/AccountDatabase.h"
#include "explorer/views/DocumentListView.h"
#include "explorer/views/FolderTreeView.h"
#include "platform/LocalTimeZone.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

constexpr int kDocuments = 100000;
constexpr int kFolders = 2000;
constexpr int kBigFolderDocuments = 10000;
const QString kBigFolder = u"/Archive/Big/"_s;

QString SmallFolder(int index)
{
    return u"/Folder %1/Sub_%2/"_s.arg(index / 40).arg(index % 40);
}

// Widgets need the application object; the home is the bench's own folder and the windows are
// drawn offscreen, so nothing of the user's is touched or shown.
void PrepareApplication(const QString& home)
{
    qputenv("NUOVAULT_HOME", QFile::encodeName(home));
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "explorer_views_bench";
    static char* argv[] = { name, nullptr };
    [[maybe_unused]] static const bool zonePinned = (PinLocalTimeZone(), true);
    static QApplication application(argc, argv);
}

class BenchKnowledgeBase
{
public:
    BenchKnowledgeBase()
    {
        PrepareApplication(dir_.path());
        if (!db_.CreateFolder(dir_.path() + u"/account/"_s) || !db_.ExecSQL(u"BEGIN"_s))
            return;
        for (int i = 0; i < kDocuments; ++i) {
            const QString location = i < kBigFolderDocuments ? kBigFolder : SmallFolder(i % (kFolders - 1));
            if (!db_.InsertDocument(BenchDocument(i, location, i)))
                return;
        }
        ready_ = db_.ExecSQL(u"COMMIT"_s);
        tree_ = std::make_unique<FolderTreeView>(db_);
        list_ = std::make_unique<DocumentListView>(db_);
        for (QAbstractItemView* view :
            { static_cast<QAbstractItemView*>(tree_.get()), static_cast<QAbstractItemView*>(list_.get()) }) {
            view->resize(400, 600);
            view->show();
        }
    }

    bool Ready() const { return ready_; }
    AccountDatabase& Db() { return db_; }
    FolderTreeView& Tree() { return *tree_; }
    DocumentListView& List() { return *list_; }

private:
    QTemporaryDir dir_;
    AccountDatabase db_;
    bool ready_ = false;
    std::unique_ptr<FolderTreeView> tree_;
    std::unique_ptr<DocumentListView> list_;
};

BenchKnowledgeBase& Bench()
{
    static BenchKnowledgeBase bench;
    return bench;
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

void BM_FolderTreeReload(benchmark::State& state)
{
    if (!Bench().Ready()) {
        state.SkipWithError("no database");
        return;
    }
    FolderTreeView& tree = Bench().Tree();
    for (auto _ : state) {
        tree.Reload();
        tree.viewport()->repaint();
    }
    if (tree.model()->rowCount() != kFolders / 40 + 1)
        state.SkipWithError("the tree does not show the folders");
}

void BM_GetDocumentsByLocationBigFolder(benchmark::State& state)
{
    if (!Bench().Ready()) {
        state.SkipWithError("no database");
        return;
    }
    for (auto _ : state) {
        DocumentList list;
        if (!Bench().Db().GetDocumentsByLocation(kBigFolder, list) || list.size() != kBigFolderDocuments) {
            state.SkipWithError("query failed");
            return;
        }
    }
}

void BM_ShowBigFolder(benchmark::State& state)
{
    if (!Bench().Ready()) {
        state.SkipWithError("no database");
        return;
    }
    DocumentListView& list = Bench().List();
    list.ShowLocation(kBigFolder);
    for (auto _ : state) {
        list.Refresh();
        list.viewport()->repaint();
    }
    if (list.model()->rowCount() != kBigFolderDocuments)
        state.SkipWithError("the list does not show the folder");
}

} // namespace

BENCHMARK(BM_GetAllLocationsWithCount)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FolderTreeReload)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetDocumentsByLocationBigFolder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ShowBigFolder)->Unit(benchmark::kMillisecond);
