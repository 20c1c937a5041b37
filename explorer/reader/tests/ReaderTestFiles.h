#pragma once

// Data files the reader tests write at run time.

#include "archive/ZipArchiveWriter.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <gtest/gtest.h>

struct DataFileEntry
{
    QString name;
    QByteArray data;
};

inline void WriteDataFile(const QString& path, const QList<DataFileEntry>& entries)
{
    ZipArchiveWriter writer;
    ASSERT_TRUE(writer.Create(path));
    for (const DataFileEntry& entry : entries)
        ASSERT_TRUE(writer.AddMemory(entry.data, entry.name)) << entry.name.toStdString();
    ASSERT_TRUE(writer.Close());
}

// The text as the explorer stores its pages: UTF-16LE behind the byte-order mark FF FE.
inline QByteArray Utf16Text(const QString& text)
{
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    return QByteArray("\xFF\xFE") + QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
}
