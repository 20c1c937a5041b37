// The explorer's side of the sync program's reports, for the sync benchmark: two windows that
// answer every message at once, registered under the account's key as the explorer registers
// its sync page ("SyncDetails") and its main window ("NuoPadSyncUI_HWND"). Prints "ready" once
// both are registered; when its input ends it prints how many messages each window got, by kind,
// as one line of JSON, and ends.
//
//     report_receiver <account folder>        (NUOVAULT_HOME as the sync program's)
#include "common/Registry.h"
#include "common/SingleInstance.h"
#include "platform/WindowChannel.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

QString KindName(const WindowMessage& message)
{
    if (message.type == WindowMessage::Type::Registered)
        return message.name;
    return u"packet %1"_s.arg(message.dataKind);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: report_receiver <account folder>\n");
        return 2;
    }
    const QString key = GetDatabaseRegistryKey(QString::fromLocal8Bit(argv[1]));
    QJsonObject counts;
    const auto counter = [&counts](const QString& window) {
        return [&counts, window](const WindowMessage& message) -> qint64 {
            QJsonObject kinds = counts.value(window).toObject();
            kinds[KindName(message)] = kinds.value(KindName(message)).toInt() + 1;
            counts[window] = kinds;
            return 1;
        };
    };
    MessageWindow details(counter(u"SyncDetails"_s));
    MessageWindow mainWindow(counter(u"NuoPadSyncUI_HWND"_s));
    if (!details.Create() || !mainWindow.Create()
        || !WriteRegString(RegRoot::CurrentUser, key, u"SyncDetails"_s, QString::number(details.Handle()))
        || !WriteRegString(RegRoot::CurrentUser, key, u"NuoPadSyncUI_HWND"_s, QString::number(mainWindow.Handle())))
        return 1;
    std::puts("ready");
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, &application, [&] {
        char buffer[256];
        if (::read(STDIN_FILENO, buffer, sizeof(buffer)) <= 0)
            QCoreApplication::quit();
    });
    const int result = QCoreApplication::exec();
    DeleteRegValue(RegRoot::CurrentUser, key, u"SyncDetails"_s);
    DeleteRegValue(RegRoot::CurrentUser, key, u"NuoPadSyncUI_HWND"_s);
    std::puts(QJsonDocument(counts).toJson(QJsonDocument::Compact).constData());
    return result;
}
