#pragma once

// One knowledge base served by the stand-in server per test, an account folder of its own inside
// a temporary root (so that anything written outside the account shows), and a logged-in
// knowledge-base session.

#include "database/RecordMd5.h"
#include "sync/tests/KbSessionFixture.h"

#include <QTemporaryDir>

#include <functional>

// The times the sample's parts carry on the server, and one before and one after them.
inline const QDateTime kServerTime(QDate(2009, 12, 5), QTime(14, 3, 9));
inline const QDateTime kEarlier(QDate(2008, 1, 1), QTime(0, 0, 0));
inline const QDateTime kLater(QDate(2010, 1, 1), QTime(0, 0, 0));

class DocumentSyncFixture : public KbSessionFixture
{
protected:
    // The database closes before the temporary root and its account folder go.
    ~DocumentSyncFixture() override { database.Close(); }

    void SetUp() override
    {
        ASSERT_TRUE(server.IsRunning());
        ASSERT_TRUE(root.isValid());
        account = root.path() + QStringLiteral("/account/");
        ASSERT_TRUE(database.CreateFolder(account));
    }

    static QJsonObject Time(const char* text) { return { { QStringLiteral("datetime"), QString::fromLatin1(text) } }; }

    static QString ParamMD5()
    {
        return DocumentParamMD5(
            { { QStringLiteral("d1"), QStringLiteral("CALENDAR_START"), QStringLiteral("2009-12-05 14:03:09") } });
    }

    // The sample's document d1 as the server holds it; its param MD5 is the one the database computes
    // for its params, so storing them does not count as a local change.
    static QJsonObject ServerDocument()
    {
        const QJsonObject time = Time("20091205T14:03:09");
        return {
            { QStringLiteral("document_guid"), QStringLiteral("d1") },
            { QStringLiteral("document_title"), QStringLiteral("Welcome") },
            { QStringLiteral("document_category"), QStringLiteral("/My Notes/") },
            { QStringLiteral("document_filename"), QStringLiteral("Welcome.ouz") },
            { QStringLiteral("document_seo"), QString() },
            { QStringLiteral("document_url"), QString() },
            { QStringLiteral("document_author"), QString() },
            { QStringLiteral("document_keywords"), QString() },
            { QStringLiteral("document_type"), QStringLiteral("note") },
            { QStringLiteral("document_owner"), QStringLiteral("demo@example.com") },
            { QStringLiteral("document_filetype"), QStringLiteral(".htm") },
            { QStringLiteral("document_styleguid"), QString() },
            { QStringLiteral("dt_created"), time },
            { QStringLiteral("dt_modified"), time },
            { QStringLiteral("dt_accessed"), time },
            { QStringLiteral("document_iconindex"), 0 },
            { QStringLiteral("document_protected"), 0 },
            { QStringLiteral("document_readcount"), 3 },
            { QStringLiteral("document_attachment_count"), 1 },
            { QStringLiteral("dt_info_modified"), time },
            { QStringLiteral("info_md5"), QStringLiteral("info-md5") },
            { QStringLiteral("dt_data_modified"), time },
            { QStringLiteral("data_md5"), QStringLiteral("data-md5") },
            { QStringLiteral("dt_param_modified"), time },
            { QStringLiteral("param_md5"), ParamMD5() },
            { QStringLiteral("document_tags"), QJsonArray { QStringLiteral("t1"), QStringLiteral("t2") } },
            { QStringLiteral("document_params"),
                QJsonArray { QJsonObject { { QStringLiteral("param_name"), QStringLiteral("Calendar_Start") },
                    { QStringLiteral("param_value"), QStringLiteral("2009-12-05 14:03:09") } } } },
            { QStringLiteral("document_zip_data"),
                QJsonObject { { QStringLiteral("zip"),
                    QJsonArray { QJsonArray {
                        QStringLiteral("index.html"), QStringLiteral("<html><body>Welcome</body></html>") } } } } },
            { QStringLiteral("version"), 1 },
        };
    }

    // The sample's attachment a1 of d1; its zip holds two entries, of which the first is the file.
    static QJsonObject ServerAttachment()
    {
        const QJsonObject time = Time("20091205T14:03:09");
        return {
            { QStringLiteral("attachment_guid"), QStringLiteral("a1") },
            { QStringLiteral("attachment_document_guid"), QStringLiteral("d1") },
            { QStringLiteral("attachment_name"), QStringLiteral("notes.txt") },
            { QStringLiteral("attachment_url"), QString() },
            { QStringLiteral("attachment_description"), QString() },
            { QStringLiteral("dt_info_modified"), time },
            { QStringLiteral("info_md5"), QStringLiteral("a-info") },
            { QStringLiteral("dt_data_modified"), time },
            { QStringLiteral("data_md5"), QStringLiteral("a-data") },
            { QStringLiteral("attachment_zip_data"),
                QJsonObject { { QStringLiteral("zip"),
                    QJsonArray { QJsonArray { QStringLiteral("notes.txt"), QStringLiteral("first entry") },
                        QJsonArray { QStringLiteral("other.txt"), QStringLiteral("second entry") } } } } },
            { QStringLiteral("version"), 2 },
        };
    }

    // Serves the objects (replacing what the server held) and logs in anew.
    bool Serve(const QJsonArray& documents, const QJsonArray& attachments = {})
    {
        const QJsonObject user { { QStringLiteral("email"), QStringLiteral("demo@example.com") },
            { QStringLiteral("password"), QStringLiteral("demo") } };
        if (!server.Load({ { QStringLiteral("users"), QJsonArray { user } }, { QStringLiteral("documents"), documents },
                { QStringLiteral("attachments"), attachments } })
            || !LogIn(sink))
            return false;
        server.Clear();
        GetTestEnvironment().ClearLog();
        return true;
    }

    // The stored row changed as a test needs it, written back as it is.
    bool ChangeStoredDocument(const std::function<void(DocumentRecord&)>& change)
    {
        DocumentRecord record;
        if (!database.DocumentFromGuid(QStringLiteral("d1"), record))
            return false;
        change(record);
        return database.UpdateDocument(record);
    }

    DocumentRecord StoredDocument()
    {
        DocumentRecord record;
        EXPECT_TRUE(database.DocumentFromGuid(QStringLiteral("d1"), record));
        return record;
    }

    // The requests of a method since the server was last cleared, each its struct parameter.
    QList<QJsonObject> Requests(const QString& method)
    {
        QList<QJsonObject> calls;
        for (const RecordedRequest& request : server.Requests()) {
            if (request.method == method)
                calls.append(request.Struct());
        }
        return calls;
    }

    QByteArray ServerZip()
    {
        return ServerBytes(QStringLiteral("documents"), QStringLiteral("document_guid"), QStringLiteral("d1"),
            QStringLiteral("document_zip_data"));
    }

    // Every file and folder below the temporary root, relative to it, sorted.
    QStringList Tree() const { return ::Tree(root.path()); }

    // Some line of the log contains the text.
    static bool Logged(const QString& text) { return GetTestEnvironment().LogContains(text); }

    QTemporaryDir root;
    QString account;
    // Gets the transfer progress of every call; set before Serve.
    ProgressSink* sink = nullptr;
};
