/*
 * Picks the reminder document GUID out of a command line, and keeps a command line under the
 * CommandLine value of the app's key in the current user's registry.
 */
#include "explorer/core/CommandLine.h"

#include "common/Registry.h"

using namespace Qt::StringLiterals;

namespace {

const QString kCommandLineValue = u"CommandLine"_s;

} // namespace

QString JoinCommandLine(const StringArray& arguments)
{
    return JoinStrings(arguments, u" "_s);
}

QString GetReminderDocumentGuid(const QString& commandLine)
{
    // Splitting "/ReminderDocumentGUID=X" on '/' gives an empty first item and
    // "ReminderDocumentGUID=X", among which the name is looked up.
    return GetValueByName(SplitString(commandLine, u'/'), u"ReminderDocumentGUID"_s);
}

bool SaveCommandLine(const QString& commandLine)
{
    return WriteRegString(RegRoot::CurrentUser, kAppRegistryKey.toString(), kCommandLineValue, commandLine);
}

bool DeleteCommandLine()
{
    return DeleteRegValue(RegRoot::CurrentUser, kAppRegistryKey.toString(), kCommandLineValue);
}

QString LoadCommandLine()
{
    return GetRegString(RegRoot::CurrentUser, kAppRegistryKey.toString(), kCommandLineValue);
}
