// Prepares an account folder as the explorer leaves it before a sync: the user name, the stored
// (encrypted) password and the "Download all data" option in the account's index database. Used by
// the demo and by hand; the password is read from standard input, so it shows in no process list.
//
//     nuo_account_setup <account folder> <user name> <download all: 0 or 1>  < password
#include "common/AppEnvironmentBase.h"
#include "database/AccountDatabase.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace {

class ToolEnvironment final : public AppEnvironmentBase
{
public:
    ToolEnvironment()
        : AppEnvironmentBase(u"NuoVault"_s, true)
    { }

    void WriteLog(const QString& text) override { std::fprintf(stderr, "%s\n", qPrintable(text)); }
};

} // namespace

AppEnvironment* GetAppEnvironment()
{
    static ToolEnvironment environment;
    return &environment;
}

int main(int argc, char** argv)
{
    const QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 4 || (arguments[3] != u"0"_s && arguments[3] != u"1"_s)) {
        std::fprintf(stderr, "usage: nuo_account_setup <account folder> <user name> <0|1>  < password\n");
        return 2;
    }
    const QString password = QTextStream(stdin).readLine();
    AccountDatabase database;
    const bool stored = database.CreateFolder(arguments[1]) && database.SetUserName(arguments[2])
        && database.SetPassword(password) && database.SetDownloadAll(arguments[3] == u"1"_s);
    database.Close();
    if (!stored) {
        std::fprintf(stderr, "nuo_account_setup: the account could not be stored in %s\n", qPrintable(arguments[1]));
        return 1;
    }
    return 0;
}
