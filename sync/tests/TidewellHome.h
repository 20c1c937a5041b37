#pragma once

// A home of one test's own for runs of the real sync program: its settings point at a stand-in
// accounts server, its registry and runtime folder are its own, and this test process uses the
// same home while the object lives, so registry values and test windows meet the program's.

#include "database/AccountDatabase.h"
#include "platform/tests/ReceiverThread.h"
#include "sync/SyncStatusPacket.h"
#include "sync/tests/DatabaseQuery.h"
#include "sync/tests/PrintQString.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

struct TidewellResult
{
    // The exit code as the program returned it (the low 8 bits of the status, signed); 1000 when
    // the program did not end by itself.
    int exitCode = 1000;
    QByteArray errorOutput;
};

// What a test window received, one line per message: "<name> <wParam> <lParam>" for a registered
// message, "packet <kind>: <a> <b> <c> '<text>'" for a status packet of one of the kinds kept. A
// packet whose size or zero tail is wrong, or that the explorer could not read, says so.
inline std::vector<std::string> DescribeMessages(const ReceiverThread& window,
    std::initializer_list<SyncStatusKind> packetKinds = { SyncStatusKind::ItemProgress, SyncStatusKind::Phase })
{
    std::vector<std::string> lines;
    for (const WindowMessage& message : window.Messages()) {
        if (message.type == WindowMessage::Type::Registered) {
            lines.push_back(
                QStringLiteral("%1 %2 %3").arg(message.name).arg(message.wParam).arg(message.lParam).toStdString());
            continue;
        }
        SyncStatusPacket packet;
        if (!ParseSyncStatusPacket(message.dataKind, message.data, packet)) {
            lines.push_back("unreadable packet");
            continue;
        }
        if (std::find(packetKinds.begin(), packetKinds.end(), packet.kind) == packetKinds.end())
            continue;
        const bool wellFormed
            = message.data.size() == 2 * (packet.text.size() + 9) && message.data.endsWith(QByteArray(6, '\0'));
        lines.push_back(QStringLiteral("packet %1: %2 %3 %4 '%5'%6")
                            .arg(quint64(packet.kind))
                            .arg(packet.a)
                            .arg(packet.b)
                            .arg(packet.c)
                            .arg(packet.text, wellFormed ? QString() : QStringLiteral(" (bad size or tail)"))
                            .toStdString());
    }
    return lines;
}

class TidewellHome final
{
public:
    // accountsServer: "127.0.0.1:<port>" of the stand-in, or any address the settings take.
    explicit TidewellHome(const QString& accountsServer)
        : previousHome_(qgetenv("NUOVAULT_HOME"))
    {
        EXPECT_TRUE(home_.isValid());
        path_ = home_.path() + QStringLiteral("/");
        qputenv("NUOVAULT_HOME", QFile::encodeName(home_.path()));
        SetAccountsServer(accountsServer);
    }

    ~TidewellHome() { qputenv("NUOVAULT_HOME", previousHome_); }

    TidewellHome(const TidewellHome&) = delete;
    TidewellHome& operator=(const TidewellHome&) = delete;

    // Ends with '/'.
    const QString& Path() const { return path_; }
    QString AccountFolder(const QString& userName = QStringLiteral("demo@example.com")) const
    {
        return path_ + QStringLiteral("Data/") + userName + QStringLiteral("/");
    }

    // The shipped settings with the accounts server replaced, as the home's own NuoVault.ini.
    void SetAccountsServer(const QString& accountsServer)
    {
        QFile shipped(QStringLiteral(NUO_BINARY_DIR "/share/nuovault/NuoVault.ini"));
        ASSERT_TRUE(shipped.open(QIODevice::ReadOnly));
        QString text = QString::fromUtf8(shipped.readAll());
        text.replace(QRegularExpression(QStringLiteral("(?m)^AccountsServer=.*$")),
            QStringLiteral("AccountsServer=") + accountsServer);
        WriteFile(QStringLiteral("NuoVault.ini"), text.toUtf8());
    }

    void SetCountPerPage(int count)
    {
        WriteFile(QStringLiteral("NuoPadSync.ini"), QStringLiteral("[Common]\nCountPerPage=%1\n").arg(count).toUtf8());
    }

    // The account as the explorer leaves it before it starts a sync.
    void CreateAccount(const QString& folder, const QString& userName, const QString& password, bool downloadAll)
    {
        AccountDatabase database;
        ASSERT_TRUE(database.CreateFolder(folder));
        ASSERT_TRUE(database.SetUserName(userName));
        ASSERT_TRUE(database.SetPassword(password));
        ASSERT_TRUE(database.SetDownloadAll(downloadAll));
        database.Close();
    }

    static QString ProgramPath() { return QStringLiteral(NUO_BINARY_DIR "/bin/Tidewell"); }

    // Starts the program in this home with the environment of this process, or the one given.
    static void Start(QProcess& process, const QStringList& arguments,
        const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
    {
        process.setProgram(ProgramPath());
        process.setArguments(arguments);
        process.setProcessEnvironment(environment);
        process.start();
    }

    static TidewellResult Finish(QProcess& process, int timeoutMs)
    {
        TidewellResult result;
        if (!process.waitForFinished(timeoutMs)) {
            process.kill();
            process.waitForFinished();
            return result;
        }
        result.errorOutput = process.readAllStandardError();
        if (process.exitStatus() == QProcess::NormalExit)
            result.exitCode = static_cast<qint8>(process.exitCode());
        return result;
    }

    TidewellResult Run(const QStringList& arguments, int timeoutMs = 120000) const
    {
        QProcess process;
        Start(process, arguments);
        return Finish(process, timeoutMs);
    }

    // The message part of every line of the shared log file, in order.
    QStringList LogMessages() const
    {
        QFile file(path_ + QStringLiteral("NuoVault_log.txt"));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QString text = QStringDecoder(QStringDecoder::Utf16LE).decode(file.readAll());
        static const QRegularExpression kLine(QStringLiteral("^.*? \\(-?\\d+\\): (.*)$"));
        QStringList messages;
        for (const QString& line : text.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
            const QRegularExpressionMatch match = kLine.match(line);
            messages.append(match.hasMatch() ? match.captured(1) : QStringLiteral("(unreadable line) ") + line);
        }
        return messages;
    }

    void WriteFile(const QString& relativePath, const QByteArray& bytes) const
    {
        QFile file(path_ + relativePath);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(bytes), bytes.size());
    }

private:
    const QByteArray previousHome_;
    QTemporaryDir home_;
    QString path_;
};
