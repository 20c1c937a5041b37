/*
 * Tests AnswerDocumentFileName against an index in a temporary folder: it gives a document's file
 * path only when that file exists, and gives the path whole however long it is.
 */
#include "database/AccountDatabase.h"
#include "explorer/core/DocumentFileAnswer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class DocumentFileAnswer : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(database_.CreateFolder(folder_.path() + u"/account/"_s)); }

    // withFile makes an empty file at the path the index gives, creating its folders first; the
    // file closes when it leaves scope.
    DocumentRecord AddDocument(const QString& location, bool withFile)
    {
        DocumentRecord document;
        EXPECT_TRUE(database_.CreateDocumentShort(u"Note"_s, u"Note.ouz"_s, location, {}, document));
        if (withFile) {
            const QString path = database_.GetDocumentFileName(document);
            EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
            QFile file(path);
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        }
        return document;
    }

    QTemporaryDir folder_;
    AccountDatabase database_;
};

TEST_F(DocumentFileAnswer, NamesOnlyADataFileThatExists)
{
    const DocumentRecord present = AddDocument(u"/Notes/"_s, true);
    const DocumentRecord missing = AddDocument(u"/Other/"_s, false);
    EXPECT_EQ(AnswerDocumentFileName(database_, present.guid), database_.GetDocumentFileName(present));
    EXPECT_TRUE(AnswerDocumentFileName(database_, missing.guid).isEmpty());
    // An unknown or empty GUID gives an empty answer, just as a missing file does.
    EXPECT_TRUE(AnswerDocumentFileName(database_, u"no-such-guid"_s).isEmpty());
    EXPECT_TRUE(AnswerDocumentFileName(database_, u""_s).isEmpty());
}

TEST_F(DocumentFileAnswer, ALongPathIsAnsweredWhole)
{
    QString location = u"/"_s;
    // Segments of 200 characters plus a slash bring the location to 1207 characters, so the full
    // path is longer than 1024.
    while (location.size() < 1200)
        location += QString(200, u'f') + u'/';
    const DocumentRecord document = AddDocument(location, true);
    const QString answer = AnswerDocumentFileName(database_, document.guid);
    EXPECT_GT(answer.size(), 1024);
    EXPECT_TRUE(answer.endsWith(location.mid(1) + u"Note.ouz"_s));
    EXPECT_TRUE(QFileInfo::exists(answer));
}

} // namespace
