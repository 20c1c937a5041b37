// Documents' parts fetched ahead on the background connections, against the stand-in server: what
// is handed over, failures that stay with their object, cancels and a server that stops answering.
#include "sync/BackgroundFetch.h"
#include "sync/DataPrefetch.h"
#include "sync/DocumentData.h"
#include "sync/KbServer.h"
#include "sync/tests/SyncFixture.h"

#include <QElapsedTimer>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

class DataPrefetchTest : public SyncFixture
{
protected:
    // Four documents on the server beside the sample's, each with its own data, listed in order.
    void SetUp() override
    {
        SyncFixture::SetUp();
        const QJsonObject sample = server.KnowledgeBase().value(u"documents"_s).toArray().at(0).toObject();
        QJsonArray added;
        for (int index = 2; index <= 5; ++index) {
            QJsonObject document = sample;
            document[u"document_guid"_s] = u"d%1"_s.arg(index);
            document[u"document_title"_s] = u"Note %1"_s.arg(index);
            document[u"document_zip_data"_s] = QJsonObject { { u"zip"_s,
                QJsonArray { QJsonArray { u"index.html"_s, u"data of d%1"_s.arg(index) } } } };
            document[u"version"_s] = 10 + index;
            added.append(document);
        }
        ASSERT_TRUE(ServerAdds(u"documents"_s, added));
        ASSERT_TRUE(kb->GetDocumentList(10, 2, listed));
        ASSERT_EQ(listed.size(), 4);
        server.Clear();
    }

    QByteArray DataOf(int index)
    {
        return ServerBytes(u"documents"_s, u"document_guid"_s, u"d%1"_s.arg(index), u"document_zip_data"_s);
    }

    // Every document wants every part.
    DataPrefetch<DocumentBundle>::Plan AllParts()
    {
        return [this](const DocumentBundle& document) {
            planned.append(document.guid);
            return DocumentPartFlags(DocumentPartAll);
        };
    }

    static QByteArray DataBytes(const DocumentBundle& document)
    {
        return document.dataStream ? document.dataStream->data() : QByteArray();
    }

    // A call on a background connection that the server holds, once it has reached the server.
    int StartStalledCall(BackgroundFetch& fetch)
    {
        EXPECT_TRUE(server.Inject(u"tag.getList"_s, { { u"stall"_s, 30 } }));
        const int ticket = fetch.Start([](KbServer& connection) {
            TagList tags;
            return connection.GetTagList(10, 0, tags);
        });
        QElapsedTimer timer;
        timer.start();
        while (!Calls().contains(u"tag.getList 0"_s) && timer.elapsed() < 10000)
            QThread::msleep(20);
        return ticket;
    }

    // In GUID order: the two connections' calls may reach the server either way round.
    QStringList DataCalls()
    {
        QStringList calls = Calls();
        calls.removeIf([](const QString& call) { return !call.startsWith(u"document.getData"_s); });
        calls.sort();
        return calls;
    }

    DocumentList listed;
    QStringList planned;
};

TEST_F(DataPrefetchTest, HandsOverExactlyThePartsItFetchedOncePerDocument)
{
    BackgroundFetch fetch(*kb);
    ASSERT_TRUE(fetch.IsUsable());
    DataPrefetch<DocumentBundle> prefetch(fetch, DownloadDocumentParts, AllParts(), listed);

    DocumentBundle taken;
    EXPECT_EQ(prefetch.Take(listed.at(0), DocumentPartAll, events, taken), std::optional<bool>(true));
    EXPECT_EQ(taken.guid, u"d2"_s);
    EXPECT_EQ(DataBytes(taken), DataOf(2));
    EXPECT_EQ(taken.tagGuids, (QStringList { u"t1"_s, u"t2"_s }));
    // Asked for other parts than were fetched: the caller fetches them itself.
    DocumentBundle other;
    EXPECT_EQ(prefetch.Take(listed.at(1), DocumentPartInfo, events, other), std::nullopt);
    // d4 is passed over; d5 is still handed over.
    EXPECT_EQ(prefetch.Take(listed.at(3), DocumentPartAll, events, taken), std::optional<bool>(true));
    EXPECT_EQ(DataBytes(taken), DataOf(5));
    // Nothing from outside the list, nor for no parts.
    const DocumentBundle copy = listed.at(3);
    EXPECT_EQ(prefetch.Take(copy, DocumentPartAll, events, taken), std::nullopt);
    EXPECT_EQ(prefetch.Take(listed.at(3), 0, events, taken), std::nullopt);

    EXPECT_EQ(planned, (QStringList { u"d2"_s, u"d3"_s, u"d4"_s, u"d5"_s }));
    EXPECT_EQ(DataCalls(),
        (QStringList {
            u"document.getData d2"_s, u"document.getData d3"_s, u"document.getData d4"_s, u"document.getData d5"_s }));
}

TEST_F(DataPrefetchTest, AFailedFetchFailsOnlyItsDocument)
{
    // The first call to arrive: d2's or d3's, which set out together.
    ASSERT_TRUE(server.Inject(u"document.getData"_s, { { u"fault"_s, QJsonArray { 404, u"No such document"_s } } }));
    BackgroundFetch fetch(*kb);
    DataPrefetch<DocumentBundle> prefetch(fetch, DownloadDocumentParts, AllParts(), listed);

    QList<std::optional<bool>> results;
    for (const DocumentBundle& document : std::as_const(listed)) {
        DocumentBundle taken;
        results.append(prefetch.Take(document, DocumentPartAll, events, taken));
    }
    EXPECT_EQ(results.count(false), 1);
    EXPECT_TRUE(results.at(0) == false || results.at(1) == false);
    EXPECT_EQ(results.mid(2), (QList<std::optional<bool>> { true, true }));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to call xml rpc: 404, No such document"_s));
    EXPECT_FALSE(kb->GetClient().HasLostServer());
}

// A cancel is seen while a fetched reply trickles in; nothing more is fetched after it.
TEST_F(DataPrefetchTest, CancelStopsAReplyThatTricklesAndEveryFetchAfterIt)
{
    ASSERT_TRUE(server.Inject(u"document.getData"_s, { { u"trickle"_s, QJsonArray { 10, 1 } } }, 1, 0));
    events.SetReportInterval(0);
    BackgroundFetch fetch(*kb);
    DataPrefetch<DocumentBundle> prefetch(fetch, DownloadDocumentParts, AllParts(), listed);
    ASSERT_TRUE(SetCanceled(true));

    QElapsedTimer timer;
    timer.start();
    DocumentBundle taken;
    EXPECT_EQ(prefetch.Take(listed.at(0), DocumentPartAll, events, taken), std::optional<bool>(false));
    EXPECT_FALSE(fetch.IsUsable());
    EXPECT_EQ(prefetch.Take(listed.at(1), DocumentPartAll, events, taken), std::nullopt);
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(SetCanceled(false));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"HTTP request to 127.0.0.1 canceled"_s));
}

// A fetch whose reply is no longer wanted stops at once, and says nothing: nobody canceled, and
// nothing failed.
TEST_F(DataPrefetchTest, AFetchNoLongerWantedStopsWithoutALine)
{
    BackgroundFetch fetch(*kb);
    StartStalledCall(fetch);

    QElapsedTimer timer;
    timer.start();
    fetch.AbandonAll();
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_TRUE(fetch.IsUsable());
    EXPECT_EQ(GetTestEnvironment().LogLines(), QStringList());
}

// A cancel seen between two objects stops the fetches under way as the cancel it is, with a line.
TEST_F(DataPrefetchTest, ACancelSeenBetweenObjectsStopsTheFetchesUnderWayWithALine)
{
    BackgroundFetch fetch(*kb);
    StartStalledCall(fetch);

    QElapsedTimer timer;
    timer.start();
    fetch.Cancel();
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_FALSE(fetch.IsUsable());
    EXPECT_EQ(GetTestEnvironment().LogLines(), QStringList { u"HTTP request to 127.0.0.1 canceled"_s });
}

// The run's connections share one state: when the run's own connection finds the server gone, the
// fetches under way stop at once and no more are started.
TEST_F(DataPrefetchTest, AServerGoneOnTheRunsConnectionStopsTheFetchesUnderWay)
{
    ASSERT_TRUE(server.Inject(u"style.getList"_s, { { u"drop"_s, u"reset"_s } }));
    BackgroundFetch fetch(*kb);
    const int ticket = StartStalledCall(fetch);

    QElapsedTimer timer;
    timer.start();
    StyleList styles;
    EXPECT_FALSE(kb->GetStyleList(10, 0, styles));
    EXPECT_FALSE(fetch.Wait(ticket, events));
    EXPECT_LT(timer.elapsed(), 5000);
    EXPECT_FALSE(fetch.IsUsable());
    EXPECT_EQ(Calls(), (QStringList { u"tag.getList 0"_s, u"style.getList 0"_s }));
}

// And the other way round: a fetch connection that finds the server gone tells the run's own at
// once, whether or not its call is ever waited for.
TEST_F(DataPrefetchTest, AServerGoneOnAFetchConnectionReachesTheRunsOwnWithoutAWait)
{
    ASSERT_TRUE(server.Inject(u"tag.getList"_s, { { u"drop"_s, u"reset"_s } }));
    BackgroundFetch fetch(*kb);
    fetch.Start([](KbServer& connection) {
        TagList tags;
        return connection.GetTagList(10, 0, tags);
    });
    QElapsedTimer timer;
    timer.start();
    while (!kb->GetClient().HasLostServer() && timer.elapsed() < 5000)
        QThread::msleep(20);
    fetch.AbandonAll();
    EXPECT_TRUE(kb->GetClient().HasLostServer());
    StyleList styles;
    EXPECT_FALSE(kb->GetStyleList(10, 0, styles));
    EXPECT_EQ(Calls(), QStringList { u"tag.getList 0"_s });
}

class DataPrefetchTimeoutTest : public DataPrefetchTest
{
protected:
    void SetUp() override
    {
        DataPrefetchTest::SetUp();
        SetDefaultHttpTimeouts({ 5, 2, 4 });
    }
    void TearDown() override { SetDefaultHttpTimeouts({}); }
};

// A background connection whose server stops answering costs one deadline, and the run's own
// connection takes the server for silent too, so nothing waits on it again.
TEST_F(DataPrefetchTimeoutTest, AServerThatStopsAnsweringCostsOneDeadline)
{
    ASSERT_TRUE(server.Inject(u"document.getData"_s, { { u"stall"_s, 30 } }, 1, 0));
    BackgroundFetch fetch(*kb);
    DataPrefetch<DocumentBundle> prefetch(fetch, DownloadDocumentParts, AllParts(), listed);

    QElapsedTimer timer;
    timer.start();
    DocumentBundle taken;
    EXPECT_EQ(prefetch.Take(listed.at(0), DocumentPartAll, events, taken), std::optional<bool>(false));
    EXPECT_TRUE(kb->GetClient().HasLostServer());
    EXPECT_LT(timer.elapsed(), 8000);
}

} // namespace
