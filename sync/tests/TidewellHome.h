#pragma once

// A home of one test's own for runs of the real sync program: its settings point at a stand-in
// accounts server, its registry and runtime folder are its own, and this test process uses the
// same home while the object lives, so registry values and test windows meet the program's.

#include "database/AccountDatabase.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

struct TidewellResult
{
    // The exit code as the program returned it (the low 8 bits of the status, signed); 1000 when
    // the program did not end by itself.
    int exitCode = 1000;
    QByteArray errorOutput;
};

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
        ASSERT_TRUE(database.OpenFolder(folder));
        ASSERT_TRUE(database.SetUserName(userName));
        ASSERT_TRUE(database.SetPassword(password));
        ASSERT_TRUE(database.SetDownloadAll(downloadAll));
        database.Close();
    }

    static QString ProgramPath() { return QStringLiteral(NUO_BINARY_DIR "/bin/Tidewell"); }

    // Starts the program in this home with the environment of this process.
    static void Start(QProcess& process, const QStringList& arguments)
    {
        process.setProgram(ProgramPath());
        process.setArguments(arguments);
        process.setProcessEnvironment(QProcessEnvironment::systemEnvironment());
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
