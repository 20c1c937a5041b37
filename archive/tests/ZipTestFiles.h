#pragma once

// Payloads and whole files the zip tests write and read back.

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

// Text-like bytes that deflate well but not trivially.
inline QByteArray Payload(int size, int seed)
{
    QByteArray bytes;
    bytes.reserve(size);
    quint32 state = quint32(seed) * 2654435761u + 1;
    while (bytes.size() < size) {
        state = state * 1103515245u + 12345u;
        bytes.append(QByteArray("word") + QByteArray::number(state >> 22) + (state & 0x100 ? '\n' : ' '));
    }
    bytes.truncate(size);
    return bytes;
}

// The whole file; empty when it cannot be read.
inline QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the file with the bytes, stamped with the modification time when one is given.
inline void WriteFile(const QString& path, const QByteArray& bytes, const QDateTime& modified = {})
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
    if (modified.isValid()) {
        ASSERT_TRUE(file.flush());
        ASSERT_TRUE(file.setFileTime(modified, QFileDevice::FileModificationTime));
    }
}
