/*
 * Tests that the index database stores meta entries, document params and document-tag links, each
 * checked by reading the file back through Python's sqlite3 and by inspecting the log.
 * TagsParamsMeta adds two helpers to the IndexDatabase fixture. RefuseWrites makes later writes to
 * a table abort, so a call that still succeeds is shown to have written nothing. MetaRows returns
 * the NUO_META rows in insertion order. Several tests also check the change stamp: the document's
 * version becomes -1, and its param or info MD5 matches one computed in Python.
 */
#include "DocumentFixtures.h"

#include "database/SqlStatement.h"

using namespace Qt::StringLiterals;

namespace {

class TagsParamsMeta : public IndexDatabase
{
protected:
    // Any write to the table fails from now on, so a call that succeeds wrote nothing.
    void RefuseWrites(const QString& table)
    {
        // One trigger is made per event, named after the event and the table; deletes stay
        // allowed.
        for (const QString& event : { u"insert"_s, u"update"_s }) {
            // raise(abort, ...) aborts the whole statement with the message 'refused', so the row
            // is neither inserted nor changed.
            ASSERT_TRUE(
                db_.ExecSQL(u"create trigger refuse_%1_%2 before %1 on %2 begin select raise(abort, 'refused'); end"_s
                                .replace(u"%1"_s, event)
                                .replace(u"%2"_s, table)));
        }
    }

    QJsonValue MetaRows()
    {
        // The column positions 0 to 3 are name, key, value and stamp; the tests index rows by
        // these positions.
        return PythonQuery(u"select META_NAME, META_KEY, META_VALUE, DT_MODIFIED from NUO_META order by rowid"_s);
    }
};

} // namespace

TEST_F(TagsParamsMeta, MetaIsStoredUpperCasedOnceAndUpdatedInPlace)
{
    // The stamp has whole seconds; Python may take its time to start on a busy machine.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    // The name and key are given in mixed case, and the row is expected to hold them upper-cased.
    ASSERT_TRUE(db_.SetMeta(u"Sync"_s, u"DownloadAll"_s, u"1"_s));
    const QJsonArray inserted = MetaRows().toArray();
    ASSERT_EQ(inserted.size(), 1);
    const QJsonArray row = inserted.at(0).toArray();
    EXPECT_EQ(row.at(0).toString(), u"SYNC"_s);
    EXPECT_EQ(row.at(1).toString(), u"DOWNLOADALL"_s);
    EXPECT_EQ(row.at(2).toString(), u"1"_s);
    // The stamp is parsed at whole seconds, which is why the lower bound was taken one second
    // early.
    const QDateTime stamped = QDateTime::fromString(row.at(3).toString(), u"yyyy-MM-dd HH:mm:ss"_s);
    EXPECT_GE(stamped, before);
    EXPECT_LE(stamped, QDateTime::currentDateTime());

    ASSERT_TRUE(db_.ExecSQL(u"update NUO_META set DT_MODIFIED='2009-03-01 10:00:05'"_s));
    // Lower-case spellings reach the same row, and MetaRows still holds a single row afterwards.
    ASSERT_TRUE(db_.SetMeta(u"sync"_s, u"downloadall"_s, u"0"_s));
    EXPECT_EQ(db_.GetMeta(u"SYNC"_s, u"downloadAll"_s), u"0"_s);
    EXPECT_EQ(Column(MetaRows(), 3), QStringList { u"2009-03-01 10:00:05"_s });

    // With writes refused, both calls still succeed: one sets the value already stored, the other
    // clears a key that is absent, so neither needs to write.
    RefuseWrites(u"NUO_META"_s);
    EXPECT_TRUE(db_.SetMeta(u"Sync"_s, u"DownloadAll"_s, u"0"_s));
    EXPECT_TRUE(db_.SetMeta(u"Sync"_s, u"Absent"_s, QString()));
}

TEST_F(TagsParamsMeta, AnEmptyValueIsNeverInsertedButClearsAStoredOne)
{
    // An empty value for a key not yet stored inserts no row.
    ASSERT_TRUE(db_.SetMeta(u"Account"_s, u"UserName"_s, QString()));
    EXPECT_EQ(MetaRows().toArray().size(), 0);
    ASSERT_TRUE(db_.SetMeta(u"Account"_s, u"UserName"_s, u"Ann"_s));
    ASSERT_TRUE(db_.SetMeta(u"Account"_s, u"UserName"_s, QString()));
    // Clearing a stored value keeps the row but nulls its value; PythonQuery shows a null as
    // "<null>".
    EXPECT_EQ(Column(MetaRows(), 2), QStringList { u"<null>"_s });
    bool found = false;
    QString value = u"before"_s;
    // The row exists, so the lookup reports found and gives the empty value rather than the
    // default.
    ASSERT_TRUE(db_.LookupMeta(u"Account"_s, u"UserName"_s, value, u"default"_s, &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(value, QString());
}

TEST_F(TagsParamsMeta, LookupChecksNamesAndWarnsOfASecondRow)
{
    QString value;
    // An empty name or an empty key fails the call, and each failure logs one line, in call order.
    EXPECT_FALSE(db_.LookupMeta({}, u"k"_s, value));
    EXPECT_FALSE(db_.SetMeta(u"n"_s, {}, u"v"_s));
    EXPECT_EQ(Log(), (QStringList { u"Meta name is empty!"_s, u"Meta key is empty!"_s }));

    // Two rows with the same name and key are inserted directly, so SetMeta's one-row rule does
    // not apply to them.
    ASSERT_TRUE(
        db_.ExecSQL(u"insert into NUO_META values ('NUO', 'KEY', 'first', null), ('NUO', 'KEY', 'second', null)"_s));
    // The first row inserted is the one returned, and a warning names the meta name as the caller
    // spelled it.
    EXPECT_EQ(db_.GetMeta(u"Nuo"_s, u"Key"_s), u"first"_s);
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Warning: too more meta: Nuo"_s));
    // A key with no row returns the third argument.
    EXPECT_EQ(db_.GetMeta(u"Nuo"_s, u"Other"_s, u"fallback"_s), u"fallback"_s);
}

TEST_F(TagsParamsMeta, VersionsRoundTripAsSixtyFourBitDecimalText)
{
    // The values cover both signs and go past 32 bits: 2^62, 2^62-1, -2^62, 2^32, 0 and -1.
    const qint64 values[] = { Q_INT64_C(1) << 62, (Q_INT64_C(1) << 62) - 1, -(Q_INT64_C(1) << 62), 4294967296, 0, -1 };
    for (qint64 value : values) {
        SCOPED_TRACE(value);
        ASSERT_TRUE(db_.SetMetaInt64(u"NuoPadSync"_s, u"document_version"_s, value));
        EXPECT_EQ(db_.GetMetaInt64(u"NuoPadSync"_s, u"document_version"_s, 7), value);
        // Each value is stored as its decimal text; for example, 4294967296 is stored as
        // "4294967296".
        EXPECT_EQ(Column(PythonQuery(u"select META_VALUE from NUO_META where META_KEY='DOCUMENT_VERSION'"_s)),
            QStringList { QString::number(value) });
    }
    // Both a missing key and a row whose value is null give back the default.
    EXPECT_EQ(db_.GetMetaInt64(u"NuoPadSync"_s, u"tag_version"_s, -1), -1);
    ASSERT_TRUE(db_.ExecSQL(u"insert into NUO_META values ('NUOPADSYNC', 'STYLE_VERSION', null, null)"_s));
    EXPECT_EQ(db_.GetMetaInt64(u"NuoPadSync"_s, u"style_version"_s, -1), -1);
}

// A row whose time cannot be read makes the lookup fail, though the entry is there: a second row
// inserted beside it would never be read, as the first keeps winning.
TEST_F(TagsParamsMeta, MetaIsNotWrittenWhenTheStoredEntryCannotBeRead)
{
    // The stamp cannot be read, so the lookup inside SetMeta fails; SetMeta returns false and
    // writes nothing.
    ASSERT_TRUE(db_.ExecSQL(u"insert into NUO_META values ('ACCOUNT', 'PASSWORD', 'old', 'not a time')"_s));
    EXPECT_FALSE(db_.SetMeta(u"Account"_s, u"Password"_s, u"new"_s));
    EXPECT_EQ(Column(MetaRows(), 2), QStringList { u"old"_s });
}

TEST_F(TagsParamsMeta, TheStoredPasswordIsMaskedInTheLog)
{
    // Refused writes make both calls fail, so each logs its statement and its context.
    RefuseWrites(u"NUO_META"_s);
    const QString secret = u"U2WavCJtA4+kexpsh=="_s;
    EXPECT_FALSE(db_.SetMeta(u"Account"_s, u"Password"_s, secret));
    EXPECT_FALSE(db_.SetMeta(u"Account"_s, u"UserName"_s, u"ann"_s));
    const QStringList log = Log();
    // Each failed call logs three lines: the SQLite message, then the statement, then the context.
    // The second call's context is therefore at index 5, and only the Password value is masked.
    ASSERT_EQ(log.size(), 6);
    EXPECT_TRUE(log[1].startsWith(u"insert into NUO_META"_s));
    EXPECT_TRUE(log[1].contains(u"'********'"_s));
    EXPECT_EQ(log[2], u"Failed to update meta, meta name= Account, meta key = Password, meta value = ********"_s);
    for (const QString& line : log)
        EXPECT_FALSE(line.contains(secret)) << line.toStdString();
    EXPECT_EQ(log[5], u"Failed to update meta, meta name= Account, meta key = UserName, meta value = ann"_s);
}

TEST_F(TagsParamsMeta, ParamsAreKeptOnePerUpperCasedName)
{
    DocumentRecord document = StoredDocument(u"doc"_s, u"/Calendar/"_s);
    ASSERT_TRUE(db_.InsertDocument(document));
    ASSERT_TRUE(db_.SetDocumentParam(document, u"Calendar_End"_s, u"2009-03-01 11:00:00"_s, false));
    // A different spelling of the same name replaces the stored value instead of adding a row.
    ASSERT_TRUE(db_.SetDocumentParam(document, u"calendar_END"_s, u"2009-03-01 12:00:00"_s, false));
    EXPECT_EQ(Column(PythonQuery(u"select PARAM_NAME || '=' || PARAM_VALUE from NUO_DOCUMENT_PARAM"_s)),
        QStringList { u"CALENDAR_END=2009-03-01 12:00:00"_s });
    // With the MD5 flag false, the document record is left unchanged.
    EXPECT_EQ(Stored(document.guid), document);

    QString value;
    bool found = false;
    ASSERT_TRUE(db_.GetDocumentParam(document.guid, u"calendar_end"_s, value, {}, &found));
    EXPECT_TRUE(found);
    EXPECT_EQ(value, u"2009-03-01 12:00:00"_s);
    ASSERT_TRUE(db_.GetDocumentParam(document.guid, u"Calendar_Start"_s, value, u"none"_s, &found));
    EXPECT_FALSE(found);
    EXPECT_EQ(value, u"none"_s);

    // An empty value is never inserted; the MD5 flag stamps the document once the value changes.
    ASSERT_TRUE(db_.SetDocumentParam(document, u"Calendar_Info"_s, QString(), true));
    // The empty value inserted nothing, so nothing changed and the version stays at 5.
    EXPECT_EQ(Stored(document.guid).version, 5);
    ASSERT_TRUE(db_.SetDocumentParam(document, u"Calendar_End"_s, u"2009-03-02 09:00:00"_s, true));
    const DocumentRecord stamped = Stored(document.guid);
    // A version of -1 marks the document as changed; the param MD5 is taken over the upper-cased
    // name followed by the value.
    EXPECT_EQ(stamped.version, -1);
    EXPECT_EQ(stamped.paramMD5, PythonMD5Text(u"CALENDAR_END2009-03-02 09:00:00"_s));

    DocumentRecord noGuid;
    // A document with no guid fails, and so does an empty param name.
    EXPECT_FALSE(db_.SetDocumentParam(noGuid, u"x"_s, u"y"_s, false));
    EXPECT_FALSE(db_.SetDocumentParam(document, {}, u"y"_s, false));
}

// The params are read through a view whose value column fails at run time, while writes go
// through to the real table: the param is there, but cannot be read.
TEST_F(TagsParamsMeta, ParamIsNotWrittenWhenTheStoredOneCannotBeRead)
{
    DocumentRecord document = StoredDocument(u"doc"_s, u"/A/"_s);
    ASSERT_TRUE(db_.InsertDocument(document));
    // abs() of the smallest 64-bit integer raises an integer overflow in SQLite, so every read of
    // the view's value fails, while the instead-of triggers still pass writes on to REAL_PARAM.
    ASSERT_TRUE(db_.ExecSQL(uR"sql(
        alter table NUO_DOCUMENT_PARAM rename to REAL_PARAM;
        insert into REAL_PARAM values ('doc', 'CALENDAR_END', 'old');
        create view NUO_DOCUMENT_PARAM as
            select DOCUMENT_GUID, PARAM_NAME, abs(-9223372036854775807 - 1) as PARAM_VALUE from REAL_PARAM;
        create trigger param_insert instead of insert on NUO_DOCUMENT_PARAM
            begin insert into REAL_PARAM values (new.DOCUMENT_GUID, new.PARAM_NAME, new.PARAM_VALUE); end;
        create trigger param_update instead of update on NUO_DOCUMENT_PARAM
            begin update REAL_PARAM set PARAM_VALUE = new.PARAM_VALUE where DOCUMENT_GUID = old.DOCUMENT_GUID; end;
    )sql"_s));
    // The failed lookup stops the write, so REAL_PARAM keeps 'old' and the version stays at 5.
    EXPECT_FALSE(db_.SetDocumentParam(document, u"Calendar_End"_s, u"new"_s, true));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed tog get document param: Calendar_End"_s));
    EXPECT_EQ(Column(PythonQuery(u"select PARAM_VALUE from REAL_PARAM"_s)), QStringList { u"old"_s });
    EXPECT_EQ(Stored(document.guid).version, 5);
}

TEST_F(TagsParamsMeta, SettingAllParamsReplacesThemAndStampsTheMD5)
{
    DocumentRecord document = StoredDocument(u"doc"_s, u"/A/"_s);
    ASSERT_TRUE(db_.InsertDocument(document));
    ASSERT_TRUE(db_.ExecSQL(u"insert into NUO_DOCUMENT_PARAM values ('doc', 'A', '1'), ('doc', 'B', '2')"_s));

    // The first field of each entry is not used as the stored guid, since every row is stored
    // under 'doc'. Names are upper-cased, and the entry with an empty value is dropped; the
    // earlier rows A and B are removed.
    const DocumentParamList params = {
        { u"other"_s, u"b"_s, u"3"_s },
        { {}, u"c"_s, {} },
        { {}, u"d"_s, u"4"_s },
    };
    ASSERT_TRUE(db_.SetDocumentParams(document, params));
    EXPECT_EQ(Column(PythonQuery(u"select DOCUMENT_GUID || ':' || PARAM_NAME || '=' || PARAM_VALUE "
                                 u"from NUO_DOCUMENT_PARAM order by PARAM_NAME"_s)),
        (QStringList { u"doc:B=3"_s, u"doc:D=4"_s }));
    // The record passed in is stamped too, not just the stored row.
    EXPECT_EQ(document.version, -1);
    // The MD5 is taken over each kept param's name and value in turn, here "B3D4".
    EXPECT_EQ(Stored(document.guid).paramMD5, PythonMD5Text(u"B3D4"_s));
}

TEST_F(TagsParamsMeta, SettingTagsReplacesTheLinksAndReStamps)
{
    DocumentRecord document = StoredDocument(u"doc"_s, u"/A/"_s);
    ASSERT_TRUE(db_.InsertDocument(document));
    // The link held by 'other' must survive both replacements of this document's tags.
    ASSERT_TRUE(db_.ExecSQL(u"insert into NUO_DOCUMENT_TAG values ('doc', 'old'), ('other', 'old')"_s));

    ASSERT_TRUE(db_.SetDocumentTags(document, { u"tag-b"_s, u"tag-a"_s }));
    StringArray tags;
    ASSERT_TRUE(db_.GetDocumentTagGuids(document.guid, tags));
    tags.sort();
    EXPECT_EQ(tags, (QStringList { u"tag-a"_s, u"tag-b"_s }));
    const DocumentRecord stored = Stored(document.guid);
    EXPECT_EQ(stored.version, -1);
    // The info MD5 is recomputed with the new tag list included.
    EXPECT_EQ(stored.infoMD5, PythonDocumentInfoMD5(stored, tags));

    // An empty list removes only this document's links and re-stamps the info MD5 without tags.
    ASSERT_TRUE(db_.SetDocumentTags(document, {}));
    tags.clear();
    ASSERT_TRUE(db_.GetDocumentTagGuids(document.guid, tags));
    EXPECT_TRUE(tags.isEmpty());
    EXPECT_EQ(Stored(document.guid).infoMD5, PythonDocumentInfoMD5(stored, {}));
    EXPECT_EQ(Column(PythonQuery(u"select DOCUMENT_GUID from NUO_DOCUMENT_TAG"_s)), QStringList { u"other"_s });

    GetTestEnvironment().ClearLog();
    // An empty tag guid makes a link insert fail, so the call returns false and logs the failure.
    EXPECT_FALSE(db_.SetDocumentTags(document, { u"tag-a"_s, QString() }));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to insert document-tag record!"_s));
}
