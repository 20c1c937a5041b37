#pragma once

// The stand-in accounts and knowledge-base server (stand_in_server.py) as a child process of one
// test: started on an ephemeral port of 127.0.0.1, driven through its control lines on stdin and
// stdout, stopped when the object goes.

#include "database/RecordMd5.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>

struct RecordedRequest
{
    QString path;
    QString requestLine;
    QList<QPair<QString, QString>> headers; // in the order sent, names as sent
    QByteArray body;
    QString method; // empty when the body was no XML-RPC call
    QJsonValue params; // the call's parameters as Python read them; see stand_in_server.py

    // Every value of the named header, the name compared without regard to case.
    QStringList HeaderValues(const QString& name) const
    {
        QStringList values;
        for (const auto& header : headers) {
            if (header.first.compare(name, Qt::CaseInsensitive) == 0)
                values.append(header.second);
        }
        return values;
    }
    // The one struct parameter every request carries.
    QJsonObject Struct() const { return params.toArray().at(0).toObject(); }
    // The names of all struct members in the order the body carries them, nested ones included
    // (the parsed params cannot tell the order).
    QStringList MemberNames() const
    {
        QStringList names;
        QXmlStreamReader reader(body);
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement && reader.name() == QStringLiteral("name"))
                names.append(reader.readElementText());
        }
        return names;
    }
};

// The methods of the requests, in order.
inline QStringList Methods(const QList<RecordedRequest>& requests)
{
    QStringList methods;
    for (const RecordedRequest& request : requests)
        methods.append(request.method);
    return methods;
}

class StandInServer final
{
public:
    // options: more of stand_in_server.py's command line (--tls).
    explicit StandInServer(const QString& dataFile = {}, const QStringList& options = {})
    {
        // Requests to the stand-in must not go through a proxy the environment may name.
        qputenv("no_proxy", "127.0.0.1,localhost");
        qputenv("NO_PROXY", "127.0.0.1,localhost");
        QStringList arguments { QStringLiteral(NUO_SOURCE_DIR "/sync/tests/stand_in_server.py") };
        if (!dataFile.isEmpty())
            arguments << QStringLiteral("--data") << dataFile;
        arguments << options;
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QStringLiteral(NUO_PYTHON), arguments);
        if (process_.waitForStarted())
            port_ = ReadLine().trimmed().toInt();
    }

    ~StandInServer()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        Command(QJsonObject { { QStringLiteral("cmd"), QStringLiteral("stop") } });
        process_.closeWriteChannel();
        if (!process_.waitForFinished(5000)) {
            process_.kill();
            process_.waitForFinished(5000);
        }
    }

    StandInServer(const StandInServer&) = delete;
    StandInServer& operator=(const StandInServer&) = delete;

    bool IsRunning() const { return port_ > 0 && process_.state() == QProcess::Running; }
    int Port() const { return port_; }

    // One control command and its answer; an empty object when the server did not answer.
    QJsonObject Command(const QJsonObject& command)
    {
        process_.write(QJsonDocument(command).toJson(QJsonDocument::Compact) + '\n');
        process_.waitForBytesWritten(5000);
        return QJsonDocument::fromJson(ReadLine()).object();
    }

    // The call-th call of the method from now on ("*": of any method) gets the reply, times
    // calls in a row (0: every call from then on).
    bool Inject(const QString& method, const QJsonObject& reply, int call = 1, int times = 1)
    {
        const QJsonObject answer = Command({ { QStringLiteral("cmd"), QStringLiteral("inject") },
            { QStringLiteral("method"), method }, { QStringLiteral("call"), call }, { QStringLiteral("times"), times },
            { QStringLiteral("reply"), reply } });
        return answer.value(QStringLiteral("ok")).toBool();
    }

    // A reply injected with {"hold": name} has reached the point of going out and waits there;
    // false when none did within 50 s (a control answer may take at most 60).
    bool WaitUntilHeld(const QString& name)
    {
        return Command({ { QStringLiteral("cmd"), QStringLiteral("wait_held") }, { QStringLiteral("name"), name },
                           { QStringLiteral("timeout"), 50 } })
            .value(QStringLiteral("held"))
            .toBool();
    }

    // Lets the replies held under the name go, and those held under it later.
    bool Release(const QString& name)
    {
        return Command({ { QStringLiteral("cmd"), QStringLiteral("release") }, { QStringLiteral("name"), name } })
            .value(QStringLiteral("ok"))
            .toBool();
    }

    bool Load(const QJsonObject& data)
    {
        return Command({ { QStringLiteral("cmd"), QStringLiteral("load") }, { QStringLiteral("data"), data } })
            .value(QStringLiteral("ok"))
            .toBool();
    }

    // Objects of a kind ("documents", "tags", "deleted", ...) changed on the server: each replaces
    // the one of its GUID or is added.
    bool Add(const QString& kind, const QJsonArray& items)
    {
        return Command({ { QStringLiteral("cmd"), QStringLiteral("add") }, { QStringLiteral("kind"), kind },
                           { QStringLiteral("items"), items } })
            .value(QStringLiteral("ok"))
            .toBool();
    }

    // The knowledge base as the server holds it now.
    QJsonObject KnowledgeBase()
    {
        return Command({ { QStringLiteral("cmd"), QStringLiteral("kb") } }).value(QStringLiteral("kb")).toObject();
    }

    void Clear() { Command({ { QStringLiteral("cmd"), QStringLiteral("clear") } }); }

    QList<RecordedRequest> Requests()
    {
        QList<RecordedRequest> requests;
        const QJsonArray list = Command({ { QStringLiteral("cmd"), QStringLiteral("requests") } })
                                    .value(QStringLiteral("requests"))
                                    .toArray();
        for (const QJsonValue& item : list) {
            const QJsonObject object = item.toObject();
            RecordedRequest request;
            request.path = object.value(QStringLiteral("path")).toString();
            request.requestLine = object.value(QStringLiteral("request_line")).toString();
            for (const QJsonValue& header : object.value(QStringLiteral("headers")).toArray())
                request.headers.append({ header.toArray().at(0).toString(), header.toArray().at(1).toString() });
            request.body = QByteArray::fromBase64(object.value(QStringLiteral("body_base64")).toString().toLatin1());
            request.method = object.value(QStringLiteral("method")).toString();
            request.params = object.value(QStringLiteral("params"));
            requests.append(request);
        }
        return requests;
    }

private:
    QByteArray ReadLine()
    {
        while (!process_.canReadLine()) {
            // Python starts slowly on a busy machine; a line that comes late still counts.
            if (!process_.waitForReadyRead(60000))
                return {};
        }
        return process_.readLine();
    }

    QProcess process_;
    int port_ = 0;
};

// Gives every document of a knowledge base (as the stand-in's "kb" command returns it) the param
// MD5 text this client computes over its params, as a real server's is, so that a downloaded
// document does not count as changed here.
inline void StampParamMD5(QJsonObject& kb)
{
    QJsonArray documents = kb.value(QStringLiteral("documents")).toArray();
    for (QJsonValueRef item : documents) {
        QJsonObject document = item.toObject();
        DocumentParamList params;
        for (const QJsonValue& param : document.value(QStringLiteral("document_params")).toArray()) {
            DocumentParamRecord record;
            record.name = param.toObject().value(QStringLiteral("param_name")).toString().toUpper();
            record.value = param.toObject().value(QStringLiteral("param_value")).toString();
            params.append(record);
        }
        document.insert(QStringLiteral("param_md5"), DocumentParamMD5(params));
        item = document;
    }
    kb.insert(QStringLiteral("documents"), documents);
}

// The version the server lists a document at now, as a database holds it; "-2" for one it does not have.
inline QString ServerDocumentVersion(StandInServer& server, const QString& guid)
{
    for (const QJsonValue& item : server.KnowledgeBase().value(QStringLiteral("documents")).toArray()) {
        if (item.toObject().value(QStringLiteral("document_guid")).toString() == guid)
            return QString::number(item.toObject().value(QStringLiteral("version")).toInteger());
    }
    return QStringLiteral("-2");
}
