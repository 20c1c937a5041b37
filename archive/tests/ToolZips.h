#pragma once

// Zip archives made at test time by the common zip tools (Info-ZIP zip, 7-Zip, bsdtar, Python's
// zipfile), each of a page and a text file, in every shape they write: stored, deflated, zip64 in
// the extra fields and in the end records, data descriptors, a comment of 65,535 bytes, the
// methods beyond Deflate, and both encryptions. Any zip reader lists them all; the reader here
// reads the stored and deflated ones. A tool that is not installed leaves its rows without bytes,
// and the tests pass them over.

#include "ZipTestFiles.h"

#include <QByteArray>
#include <QDir>
#include <QList>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>

// What a reader that reads stored and deflated entries makes of an archive's page.
enum class ToolZipPage
{
    Read,
    Encrypted,
    UnknownMethod,
};

struct ToolZip
{
    QString name;
    ToolZipPage page = ToolZipPage::Read;
    // The encryption's or the method's name, for a page that cannot be read.
    QString storedAs;
    // Empty when the tool is not installed.
    QByteArray bytes;
    // "zip", "7z", "bsdtar" or "zipfile".
    QString tool;

    // Says so on the test's output when the row has no archive: the test passes it over.
    bool Missing() const
    {
        if (!bytes.isEmpty())
            return false;
        std::cout << "[ SKIPPED  ] " << name.toStdString() << ": " << tool.toStdString() << " is not installed\n";
        return true;
    }
};

class ToolZips final
{
public:
    // The page every archive holds first, as index.html; it compresses well, so every method is
    // used on it.
    static QByteArray Page()
    {
        QByteArray page = "<html><head><title>Tool zip</title></head><body><p>Made by a zip tool</p>\n";
        for (int line = 0; line < 150; ++line)
            page += "<p>Line " + QByteArray::number(line) + " of a page that any zip reader lists.</p>\n";
        return page + "</body></html>\n";
    }

    // Every row, or those named.
    explicit ToolZips(const QStringList& only = {})
    {
        EXPECT_TRUE(QDir(folder_.path()).mkpath(QStringLiteral("content/index_files")));
        EXPECT_TRUE(QDir(folder_.path()).mkpath(QStringLiteral("zipfile")));
        WriteFile(folder_.filePath(QStringLiteral("content/index.html")), Page());
        QByteArray notes;
        for (int line = 0; line < 100; ++line)
            notes += "A note of line " + QByteArray::number(line) + ".\n";
        WriteFile(folder_.filePath(QStringLiteral("content/index_files/notes.txt")), notes);

        // The tool, then its arguments: %out is the archive, "-" in its place standard output, a
        // pipe; the files follow. For zipfile, the shape tool_zip.py writes.
        static const struct
        {
            const char* name;
            const char* tool;
            const char* arguments;
            ToolZipPage page;
            const char* storedAs;
        } kRows[] = {
            { "zip, deflated", "zip", "-X %out", ToolZipPage::Read, "" },
            { "zip, stored", "zip", "-X -0 %out", ToolZipPage::Read, "" },
            { "zip -fz, zip64 sizes in the extra field", "zip", "-X -fz %out", ToolZipPage::Read, "" },
            { "zip to a pipe, data descriptors", "zip", "-X -", ToolZipPage::Read, "" },
            { "7-Zip, Deflate", "7z", "a -tzip %out", ToolZipPage::Read, "" },
            { "7-Zip, Deflate64", "7z", "a -tzip -mm=Deflate64 %out", ToolZipPage::UnknownMethod, "Deflate64" },
            { "7-Zip, LZMA", "7z", "a -tzip -mm=LZMA %out", ToolZipPage::UnknownMethod, "LZMA" },
            { "7-Zip, PPMd", "7z", "a -tzip -mm=PPMd %out", ToolZipPage::UnknownMethod, "PPMd" },
            { "7-Zip, BZip2", "7z", "a -tzip -mm=BZip2 %out", ToolZipPage::UnknownMethod, "BZip2" },
            { "7-Zip, AES-256", "7z", "a -tzip -mem=AES256 -psecret %out", ToolZipPage::Encrypted, "AES-256" },
            { "7-Zip, ZipCrypto", "7z", "a -tzip -mem=ZipCrypto -psecret %out", ToolZipPage::Encrypted, "ZipCrypto" },
            { "bsdtar, deflated", "bsdtar", "--format zip -cf %out", ToolZipPage::Read, "" },
            { "bsdtar, AES-256", "bsdtar", "--format zip --options zip:encryption=aes256 --passphrase secret -cf %out",
                ToolZipPage::Encrypted, "AES-256" },
            { "bsdtar, ZipCrypto", "bsdtar",
                "--format zip --options zip:encryption=zipcrypt --passphrase secret -cf %out", ToolZipPage::Encrypted,
                "ZipCrypto" },
            { "zipfile, data descriptors", "zipfile", "descriptors", ToolZipPage::Read, "" },
            { "zipfile, zip64 local headers", "zipfile", "local64", ToolZipPage::Read, "" },
            { "zipfile, zip64 everywhere", "zipfile", "zip64", ToolZipPage::Read, "" },
            { "zipfile, a comment of 65,535 bytes", "zipfile", "comment", ToolZipPage::Read, "" },
            { "zipfile, BZip2", "zipfile", "bzip2", ToolZipPage::UnknownMethod, "BZip2" },
            { "zipfile, LZMA", "zipfile", "lzma", ToolZipPage::UnknownMethod, "LZMA" },
        };
        int number = 0;
        bool pythonRan = false;
        for (const auto& row : kRows) {
            ToolZip zip { QString::fromUtf8(row.name), row.page, QString::fromUtf8(row.storedAs), {},
                QString::fromUtf8(row.tool) };
            if (!only.isEmpty() && !only.contains(zip.name))
                continue;
            if (zip.tool == QStringLiteral("zipfile")) {
                // One run of Python writes them all.
                if (!pythonRan)
                    Run(zip.name, QStringLiteral(NUO_PYTHON),
                        { QStringLiteral(NUO_SOURCE_DIR "/archive/tests/data/tool_zip.py"),
                            folder_.filePath(QStringLiteral("zipfile")) });
                pythonRan = true;
                zip.bytes = ReadFile(
                    folder_.filePath(QStringLiteral("zipfile/%1.zip").arg(QString::fromUtf8(row.arguments))));
            } else if (const QString program = FindProgram(zip.tool); !program.isEmpty()) {
                const QString out = folder_.filePath(QStringLiteral("%1.zip").arg(++number));
                QStringList arguments = QString::fromUtf8(row.arguments).split(u' ');
                arguments.replaceInStrings(QStringLiteral("%out"), out);
                arguments << QStringLiteral("index.html") << QStringLiteral("index_files/notes.txt");
                const QByteArray output = Run(zip.name, program, arguments);
                zip.bytes = arguments.contains(QStringLiteral("-")) ? output : ReadFile(out);
            }
            EXPECT_TRUE(zip.bytes.isEmpty() == FindProgram(zip.tool).isEmpty()) << row.name;
            rows_.append(zip);
        }
    }

    const QList<ToolZip>& Rows() const { return rows_; }

private:
    // The program that runs the tool; empty when it is not installed.
    static QString FindProgram(const QString& tool)
    {
        if (tool == QStringLiteral("zipfile"))
            return QStringLiteral(NUO_PYTHON);
        const QStringList names = tool == QStringLiteral("7z")
            ? QStringList { QStringLiteral("7z"), QStringLiteral("7zz"), QStringLiteral("7za") }
            : QStringList { tool };
        for (const QString& name : names) {
            const QString program = QStandardPaths::findExecutable(name);
            if (!program.isEmpty())
                return program;
        }
        return {};
    }

    // The tool's standard output; no questions are asked of a terminal.
    QByteArray Run(const QString& row, const QString& program, const QStringList& arguments)
    {
        QProcess tool;
        tool.setWorkingDirectory(folder_.filePath(QStringLiteral("content")));
        tool.setStandardInputFile(QProcess::nullDevice());
        tool.start(program, arguments);
        const bool finished = tool.waitForFinished(60000);
        EXPECT_TRUE(finished && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0)
            << row.toStdString() << ": " << tool.readAllStandardError().toStdString();
        return tool.readAllStandardOutput();
    }

    QTemporaryDir folder_;
    QList<ToolZip> rows_;
};
