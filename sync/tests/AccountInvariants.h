#pragma once

// The rules every sync run must leave an account folder in, whatever the server sent, checked over
// the whole folder: each row names a file of its own, which holds the row's content; no file is
// shared; no file lies there that no row names. The rows and the files' digests are read by Python
// (sqlite3, hashlib), which knows nothing of this code; only the account's path rules, which both
// programs share, come from it.

#include "database/AccountDatabase.h"
#include "database/AccountFileNames.h"

#include <QDir>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

struct AccountFiles
{
    // Below the account folder: the MD5 text (the database's word form) of every file, and the
    // rows of both kinds, each "<kind>|<GUID>|<document GUID or location>|<name>|<data MD5>".
    QHash<QString, QString> fileMD5;
    QStringList rows;
};

// Those of each folder, read by one run of Python: starting it costs more than reading a folder.
inline QList<AccountFiles> ReadAccountFiles(const QStringList& folders)
{
    QProcess python;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PYTHONIOENCODING"), QStringLiteral("utf-8"));
    python.setProcessEnvironment(environment);
    python.start(QStringLiteral(NUO_PYTHON),
        QStringList { QStringLiteral("-c"),
            QStringLiteral(
                "import hashlib, os, sqlite3, struct, sys\n"
                "for index, root in enumerate(sys.argv[1:]):\n"
                "    for folder, _, names in os.walk(root):\n"
                "        for name in names:\n"
                "            path = os.path.join(folder, name)\n"
                "            if os.path.islink(path) or not os.path.isfile(path):\n"
                "                continue\n"
                "            with open(path, 'rb') as f:\n"
                "                digest = hashlib.md5(f.read()).digest()\n"
                "            print('%d|file|%s|%s' % (index, os.path.relpath(path, root),\n"
                "                  ''.join('%08x' % w for w in struct.unpack('<4I', digest))))\n"
                "    with sqlite3.connect(os.path.join(root, 'index.db')) as db:\n"
                "        for row in db.execute('select DOCUMENT_GUID, DOCUMENT_LOCATION, DOCUMENT_NAME,'\n"
                "                              ' DOCUMENT_DATA_MD5 from NUO_DOCUMENT'):\n"
                "            print('%d|document|' % index + '|'.join('' if v is None else str(v) for v in row))\n"
                "        for row in db.execute('select ATTACHMENT_GUID, DOCUMENT_GUID, ATTACHMENT_NAME,'\n"
                "                              ' ATTACHMENT_DATA_MD5 from NUO_DOCUMENT_ATTACHMENT'):\n"
                "            print('%d|attachment|' % index + '|'.join('' if v is None else str(v) for v in row))\n") }
            + folders);
    QList<AccountFiles> each(folders.size());
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        ADD_FAILURE() << "Python could not read " << folders.join(QStringLiteral(", ")).toStdString() << ": "
                      << python.readAllStandardError().toStdString();
        return each;
    }
    for (const QString& line : QString::fromUtf8(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts)) {
        AccountFiles& files = each[line.section(u'|', 0, 0).toInt()];
        const QString rest = line.section(u'|', 1);
        if (rest.startsWith(QStringLiteral("file|")))
            files.fileMD5.insert(rest.section(u'|', 1, -2), rest.section(u'|', -1));
        else
            files.rows.append(rest);
    }
    return each;
}

struct InvariantOptions
{
    // With "Download all data" off a row may lack its file; any file it has must still be its own.
    bool downloadAll = true;
    // Files below the account folder that no row names and that may stay, such as the file of an
    // attachment the server deleted, which the rules keep.
    QStringList leftOvers;
};

// The files SQLite keeps for the database; anything else there is a row's or left over.
inline bool IsDatabaseFile(const QString& relativePath)
{
    for (const char* suffix : { "", "-wal", "-shm", "-journal" }) {
        if (relativePath == QStringLiteral("index.db") + QLatin1StringView(suffix))
            return true;
    }
    return false;
}

// The rules the account folder, as read, breaks, one line each; empty when it keeps them all.
inline QStringList BrokenAccountRules(const QString& folder, const AccountFiles& files, const InvariantOptions& options)
{
    AccountDatabase database;
    if (!database.OpenFolder(folder))
        return { QStringLiteral("the account database does not open") };
    QStringList broken;
    QHash<QString, QString> owners; // path below the folder -> the row that names it
    QHash<QString, QString> attachmentFolders; // attachments folder -> its document
    const auto own = [&](const QString& path, const QString& row) {
        const QString relative = QDir(folder).relativeFilePath(path);
        if (owners.contains(relative))
            broken.append(QStringLiteral("%1 and %2 share %3").arg(owners.value(relative), row, relative));
        owners.insert(relative, row);
        return relative;
    };
    const auto holds = [&](const QString& relative, const QString& md5, const QString& row) {
        if (!files.fileMD5.contains(relative)) {
            if (options.downloadAll)
                broken.append(QStringLiteral("%1 names %2, which is not there").arg(row, relative));
        } else if (files.fileMD5.value(relative) != md5) {
            broken.append(QStringLiteral("%1 names %2, which holds other bytes").arg(row, relative));
        }
    };
    for (const QString& line : files.rows) {
        const QStringList columns = line.split(u'|');
        const QString row = columns.value(0) + u' ' + columns.value(1);
        if (columns.value(0) == QStringLiteral("document")) {
            DocumentRecord document;
            document.guid = columns.value(1);
            document.location = columns.value(2);
            document.name = columns.value(3);
            if (document.location.isEmpty() || document.name.isEmpty()) {
                broken.append(QStringLiteral("%1 has an empty location or name").arg(row));
                continue;
            }
            const QString path = database.GetDocumentFileName(document);
            if (path.isEmpty()) {
                broken.append(QStringLiteral("%1 names no file (%2 %3)").arg(row, document.location, document.name));
                continue;
            }
            holds(own(path, row), columns.value(4), row);
            const QString attachments = QDir(folder).relativeFilePath(database.GetAttachmentsFolder(document));
            if (attachmentFolders.contains(attachments))
                broken.append(QStringLiteral("%1 and %2 share the attachments folder %3")
                                  .arg(attachmentFolders.value(attachments), row, attachments));
            attachmentFolders.insert(attachments, row);
        } else {
            DocumentRecord document;
            if (!database.DocumentFromGuid(columns.value(2), document)) {
                broken.append(QStringLiteral("%1 belongs to no stored document").arg(row));
                continue;
            }
            const QString name = MakeSafeAccountName(columns.value(3), AccountEntry::AttachmentFile, false);
            const QString attachments = database.GetAttachmentsFolder(document);
            if (name.isEmpty() || attachments.isEmpty()) {
                broken.append(QStringLiteral("%1 names no file").arg(row));
                continue;
            }
            holds(own(attachments + name, row), columns.value(4), row);
        }
    }
    for (auto file = files.fileMD5.cbegin(); file != files.fileMD5.cend(); ++file) {
        if (!owners.contains(file.key()) && !IsDatabaseFile(file.key()) && !options.leftOvers.contains(file.key()))
            broken.append(QStringLiteral("%1 is no row's file").arg(file.key()));
    }
    broken.sort();
    return broken;
}

inline QStringList BrokenAccountRules(const QString& folder, const InvariantOptions& options = {})
{
    return BrokenAccountRules(folder, ReadAccountFiles({ folder }).value(0), options);
}
