#pragma once

#include "common/AppEnvironment.h"

#include <QMutex>
#include <QString>

// The default environment: logs nothing, and keeps temporary files in a private folder of its own
// below the system's temporary folder, which it can empty when the program ends.
class AppEnvironmentBase : public AppEnvironment
{
public:
    AppEnvironmentBase(const QString& name, bool deleteTempFolderOnExit);
    virtual ~AppEnvironmentBase();
    AppEnvironmentBase(const AppEnvironmentBase&) = delete;
    AppEnvironmentBase& operator=(const AppEnvironmentBase&) = delete;

    void WriteLog(const QString& text) override;
    // A folder made for this object alone (owner-only, unique name beginning with the product
    // name), created on first use; the system's temporary folder itself when the name is empty.
    // Empty when the folder cannot be made.
    QString GetTempFolder() override;
    // True when the text begins with "%ResourceFilePath%/" exactly (case-sensitive).
    bool IsResourceFilePath(const QString& text) override;
    QString GetName() override;

private:
    const QString name_;
    const bool deleteTempFolderOnExit_ = false;
    QMutex tempFolderMutex_;
    QString tempFolder_;
};
