#pragma once

#include "common/FileUtils.h"
#include "common/PathUtils.h"
#include "database/AccountDatabase.h"
#include "explorer/core/Accounts.h"

#include <QDir>
#include <QFile>
#include <QUuid>

#include <gtest/gtest.h>

// An account in the test's home whose knowledge base is written with the database layer, as a sync
// leaves it: documents in folders, each with its creation time and, when asked, its data file.
class TestKnowledgeBase final
{
public:
    explicit TestKnowledgeBase(const QString& userName = QStringLiteral("ann@example.com"))
    {
        QDir(GetAccountsFolder()).removeRecursively();
        EXPECT_TRUE(AccountList().CreateAccount(userName, QStringLiteral("pw")));
        EXPECT_TRUE(database_.OpenFolder(GetAccountFolder(userName)));
    }

    AccountDatabase& Database() { return database_; }

    DocumentRecord AddDocument(
        const QString& title, const QString& location, const QDateTime& created, const QByteArray& dataFile = {})
    {
        DocumentRecord document;
        document.guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        document.title = title;
        document.name = title + QStringLiteral(".ouz");
        document.location = location;
        document.created = document.modified = document.accessed = created;
        document.version = 1;
        EXPECT_TRUE(database_.InsertDocument(document));
        if (!dataFile.isEmpty()) {
            const QString path = database_.GetDocumentFileName(document);
            EXPECT_TRUE(QDir().mkpath(ExtractFileFolder(path)));
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(dataFile);
        }
        return document;
    }

private:
    AccountDatabase database_;
};
