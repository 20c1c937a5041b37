#include "common/AppEnvironmentBase.h"

#include "common/FileUtils.h"

#include <QDir>
#include <QFile>

#include <cstdlib>

using namespace Qt::StringLiterals;

AppEnvironmentBase::AppEnvironmentBase(const QString& name, bool deleteTempFolderOnExit)
    : name_(name)
    , deleteTempFolderOnExit_(deleteTempFolderOnExit)
{ }

AppEnvironmentBase::~AppEnvironmentBase()
{
    if (name_.isEmpty() || !deleteTempFolderOnExit_ || tempFolder_.isEmpty())
        return;
    DeleteFolderContents(tempFolder_);
    // The folder's name was unique to this object, so nobody else will use it again.
    QDir().rmdir(tempFolder_);
}

void AppEnvironmentBase::WriteLog(const QString&) { }

QString AppEnvironmentBase::GetTempFolder()
{
    QMutexLocker lock(&tempFolderMutex_);
    if (!tempFolder_.isEmpty())
        return tempFolder_;
    if (name_.isEmpty()) {
        tempFolder_ = GetSystemTempFolder();
        return tempFolder_;
    }
    // The system's temporary folder is shared by every user: a fixed name there could be taken
    // over by someone else, so the folder gets a fresh name and owner-only rights.
    QByteArray pattern = QFile::encodeName(GetSystemTempFolder() + name_ + u"-XXXXXX"_s);
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    tempFolder_ = QFile::decodeName(pattern) + u'/';
    return tempFolder_;
}

bool AppEnvironmentBase::IsResourceFilePath(const QString& text)
{
    return text.startsWith(u"%ResourceFilePath%/"_s, Qt::CaseSensitive);
}

QString AppEnvironmentBase::GetName()
{
    return name_;
}
