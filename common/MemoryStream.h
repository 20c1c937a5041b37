#pragma once

#include <QBuffer>

#include <memory>

// Document and attachment data, request and response bodies travel in memory streams. A memory
// stream is a QBuffer, open for reading and writing, shared by reference between its users.
using MemoryStreamPtr = std::shared_ptr<QBuffer>;

inline MemoryStreamPtr CreateMemoryStream()
{
    auto stream = std::make_shared<QBuffer>();
    stream->open(QIODevice::ReadWrite);
    return stream;
}
