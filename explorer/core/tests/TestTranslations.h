/*
 * Writes the given lines as the running test program's translation file, selects it through a
 * current-user registry value and loads it; the destructor deletes the file and loads translations
 * again.
 */
#pragma once

#include "common/FileUtils.h"
#include "common/PathUtils.h"
#include "common/Registry.h"
#include "common/Translator.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// German translations for the running test program, loaded from its own file in the test's home
// while the object lives.
class TestTranslations final
{
public:
    explicit TestTranslations(const QByteArray& lines)
    {
        // file_ is set by its member initializer before this body runs, so its folder can be made
        // from it here.
        EXPECT_TRUE(QDir().mkpath(ExtractFileFolder(file_)));
        QFile translations(file_);
        EXPECT_TRUE(translations.open(QIODevice::WriteOnly));
        translations.write(lines);
        translations.close();
        EXPECT_TRUE(WriteRegDword(RegRoot::CurrentUser, QStringLiteral("Software\\Korvane\\NuoTranslations"),
            QStringLiteral("NuoVault"), 0x0407));
        EXPECT_TRUE(LoadTranslations(QStringLiteral("NuoVault")));
    }
    ~TestTranslations()
    {
        QFile::remove(file_);
        LoadTranslations(QStringLiteral("NuoVault"));
    }
    // Not copyable, so only one object deletes the file.
    TestTranslations(const TestTranslations&) = delete;
    TestTranslations& operator=(const TestTranslations&) = delete;

private:
    const QString file_ = GetAppFolder() + QStringLiteral("translations/1031/") + ExtractFileTitle(GetAppFilePath())
        + QStringLiteral(".ini");
};
