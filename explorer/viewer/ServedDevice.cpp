/*
 * Serves a held entry's bytes as a read-only QIODevice: readData copies from the current position
 * under the mutex, and Release, from any thread, drops the entry so later reads fail. The size is
 * kept from construction, so size() still answers after release.
 */
#include "ServedDevice.h"

#include <QMutexLocker>

#include <algorithm>
#include <cstring>

ServedDevice::ServedDevice(ServedEntryPtr held, QObject* parent)
    : QIODevice(parent)
    , held_(std::move(held))
    , size_(held_->Bytes().size())
{
    // Unbuffered: what the engine reads comes straight from the served bytes, not from a copy.
    open(QIODevice::ReadOnly | QIODevice::Unbuffered);
}

void ServedDevice::Release()
{
    const QMutexLocker lock(&mutex_);
    held_.reset();
}

qint64 ServedDevice::size() const
{
    return size_;
}

qint64 ServedDevice::readData(char* data, qint64 maxSize)
{
    const QMutexLocker lock(&mutex_);
    // Released: -1 reports a read error.
    if (!held_)
        return -1;
    const QByteArray& bytes = held_->Bytes();
    // With 100 bytes, pos 90 and maxSize 64, count is 10; at or past the end it is 0.
    const qint64 count = std::clamp<qint64>(bytes.size() - pos(), 0, maxSize);
    if (count > 0)
        std::memcpy(data, bytes.constData() + pos(), size_t(count));
    return count;
}

qint64 ServedDevice::writeData(const char*, qint64)
{
    return -1;
}
