#include "explorer/core/SyncCommandLine.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(SyncCommandLine, ADownloadCarriesOnlyAPlainGuid)
{
    const QString folder = u"/home/me/Data/Ann Smith/"_s;
    EXPECT_EQ(DocumentDownloadCommandLine(folder, u"{0A1B-c2_d3}"_s),
        StringArray(
            { u"/DatabasePath=/home/me/Data/Ann Smith/"_s, u"/ObjectGUID={0A1B-c2_d3}"_s, u"/ObjectType=document"_s }));
    // Each would reach the sync program as another option, another object or no GUID at all.
    for (const QString& guid : { QString(), u"a /ObjectType=folder"_s, u"a/b"_s, u"a@b"_s, u"a:b"_s, u"%61"_s,
             u"a\nb"_s, u"a\"b"_s, QString(129, u'a') })
        EXPECT_TRUE(DocumentDownloadCommandLine(folder, guid).isEmpty()) << guid.toStdString();
}
