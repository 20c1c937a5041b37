#pragma once

// An account folder inside a temporary root, beside a file that nothing done in the account may
// touch, with the row of one document, "Welcome" in /A/.

#include "common/testing/TestEnvironment.h"
#include "database/AccountDatabase.h"
#include "sync/tests/TestFiles.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

class AccountFolderFixture : public testing::Test
{
protected:
    // The document's version says whether its row is the server's copy or a change made here (-1).
    void MakeAccount(qint64 documentVersion)
    {
        using namespace Qt::StringLiterals;
        ASSERT_TRUE(root.isValid());
        account = root.path() + u"/account/"_s;
        outside = root.path() + u"/outside/"_s;
        ASSERT_TRUE(database.CreateFolder(account));
        ASSERT_TRUE(WriteFile(outside + u"keep.txt"_s, "outside"));
        document.guid = u"d1"_s;
        document.title = u"Welcome"_s;
        document.name = u"Welcome.ouz"_s;
        document.location = u"/A/"_s;
        document.version = documentVersion;
        ASSERT_TRUE(database.InsertDocument(document));
    }

    QTemporaryDir root;
    QString account;
    QString outside;
    AccountDatabase database;
    DocumentRecord document;
};
