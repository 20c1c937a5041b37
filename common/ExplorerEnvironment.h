#pragma once

#include "common/AppEnvironmentBase.h"

// The explorer's environment: log lines go to the log file in the home, temporary files to the
// home's temp/ folder.
class ExplorerEnvironment final : public AppEnvironmentBase
{
public:
    ExplorerEnvironment();

    // Every text is written, an empty one too.
    void WriteLog(const QString& text) override;
    QString GetTempFolder() override;
};
