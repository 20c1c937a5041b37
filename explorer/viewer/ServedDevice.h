#pragma once

#include "explorer/reader/ServedEntry.h"

#include <QIODevice>
#include <QMutex>

// A served entry as the web engine reads it, on a thread of its own, held against the data-file
// cache's budget while the engine reads. A request that nobody wants any more may still be held
// by the engine, its reader stalled: released, the device lets go of the bytes, and a further read
// fails, which ends the request.
class ServedDevice final : public QIODevice
{
public:
    ServedDevice(ServedEntryPtr held, QObject* parent);

    // From any thread.
    void Release();

    bool isSequential() const override { return false; }
    qint64 size() const override;

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char* data, qint64 maxSize) override;

private:
    mutable QMutex mutex_;
    ServedEntryPtr held_;
    const qint64 size_;
};
