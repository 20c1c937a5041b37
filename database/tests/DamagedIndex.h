#pragma once

#include "database/IndexFault.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

// The ways an index is found broken on disk, each made by the real sqlite3 shell and plain file
// tools, as a person, a crash or a failing disk leaves it.
enum class IndexDamage
{
    Missing,
    Empty,
    CutShort,
    ZeroedPage,
    NotADatabase,
    Folder,
};

struct IndexDamageCase
{
    const char* name;
    IndexDamage damage;
    IndexProblem problem;
};

inline void PrintTo(const IndexDamageCase& value, std::ostream* out)
{
    *out << value.name;
}

inline const IndexDamageCase kIndexDamages[] = {
    { "Missing", IndexDamage::Missing, IndexProblem::Missing },
    { "Empty", IndexDamage::Empty, IndexProblem::Empty },
    { "CutShort", IndexDamage::CutShort, IndexProblem::Damaged },
    { "ZeroedPage", IndexDamage::ZeroedPage, IndexProblem::Damaged },
    { "NotADatabase", IndexDamage::NotADatabase, IndexProblem::NotADatabase },
    { "Folder", IndexDamage::Folder, IndexProblem::NotAFile },
};

// Runs a shell script with the index's path as $1; false, with the reason reported, when it fails.
inline bool RunIndexScript(const QString& script, const QString& indexPath)
{
    QProcess shell;
    shell.start(QStringLiteral("/bin/sh"), { QStringLiteral("-ec"), script, QStringLiteral("sh"), indexPath });
    if (!shell.waitForFinished(60000) || shell.exitStatus() != QProcess::NormalExit || shell.exitCode() != 0) {
        ADD_FAILURE() << script.toStdString() << ": " << shell.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

// Gives a sound index (all of its tables there) many pages of parameters, so that the damage hits
// one table in the middle of the file, then damages it.
inline bool DamageIndex(const QString& indexPath, IndexDamage damage)
{
    const bool filled
        = RunIndexScript(QStringLiteral("sqlite3 -batch \"$1\" \"with recursive n(x) as (select 1 union all "
                                        "select x + 1 from n where x < 3000) insert into NUO_DOCUMENT_PARAM "
                                        "select 'doc-' || x, 'NOTE', hex(randomblob(60)) from n;\""),
            indexPath);
    if (!filled)
        return false;
    switch (damage) {
    case IndexDamage::Missing:
        return RunIndexScript(QStringLiteral("rm \"$1\""), indexPath);
    case IndexDamage::Empty:
        return RunIndexScript(QStringLiteral("truncate -s 0 \"$1\""), indexPath);
    case IndexDamage::CutShort:
        return RunIndexScript(QStringLiteral("truncate -s $(( $(stat -c %s \"$1\") / 2 )) \"$1\""), indexPath);
    case IndexDamage::ZeroedPage:
        // A leaf page of the parameters, well inside the file.
        return RunIndexScript(QStringLiteral("size=$(sqlite3 -batch \"$1\" 'pragma page_size')\n"
                                             "page=$(sqlite3 -batch \"$1\" \"select pageno from dbstat where "
                                             "name = 'NUO_DOCUMENT_PARAM' and pagetype = 'leaf' limit 1 offset 5\")\n"
                                             "test -n \"$page\"\n"
                                             "dd if=/dev/zero of=\"$1\" bs=$size seek=$(( page - 1 )) count=1 "
                                             "conv=notrunc status=none"),
            indexPath);
    case IndexDamage::NotADatabase:
        return RunIndexScript(
            QStringLiteral("yes 'My notes, typed over the index.' | head -n 300 > \"$1\""), indexPath);
    case IndexDamage::Folder:
        return RunIndexScript(QStringLiteral("rm \"$1\"; mkdir \"$1\""), indexPath);
    }
    return false;
}

// Takes every document row out from under NUO_DOCUMENT_GUID_INDEX, which still lists them: damage
// SQLite's quick check does not look for (only its full check compares indexes with their
// tables), met when a statement reads a document's row through that index. The index is hidden
// from the connection that deletes the rows, then put back as it was.
inline bool RemoveDocumentRowsBehindTheirIndex(const QString& indexPath)
{
    return RunIndexScript(
        QStringLiteral("entry=$(sqlite3 -batch \"$1\" \"select quote(rootpage) || ', ' || quote(sql) from "
                       "sqlite_master where name = 'NUO_DOCUMENT_GUID_INDEX'\")\n"
                       "test -n \"$entry\"\n"
                       "sqlite3 -batch \"$1\" \"pragma writable_schema = on; delete from sqlite_master where "
                       "name = 'NUO_DOCUMENT_GUID_INDEX'\"\n"
                       "sqlite3 -batch \"$1\" 'delete from NUO_DOCUMENT'\n"
                       "sqlite3 -batch \"$1\" \"pragma writable_schema = on; insert into sqlite_master values "
                       "('index', 'NUO_DOCUMENT_GUID_INDEX', 'NUO_DOCUMENT', $entry)\""),
        indexPath);
}

// What is at a path, to show that nothing there changed.
inline QString DescribePathContent(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return QStringLiteral("nothing");
    if (info.isDir())
        return QStringLiteral("a folder");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("an unreadable file");
    return QStringLiteral("%1 bytes, digest %2")
        .arg(file.size())
        .arg(QString::fromLatin1(QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex()));
}
