/*
 * Keeps the body as a list of pieces, each with its size as sent, so that Read can serve any
 * offset by walking the pieces, copying plain bytes directly and encoding only the requested span
 * of a Base64 piece.
 */
#include "sync/HttpRequestBody.h"

#include "common/Base64.h"

#include <algorithm>
#include <cstring>

void HttpRequestBody::Append(const QByteArray& bytes)
{
    pieces_.append({ bytes, false, bytes.size() });
    size_ += bytes.size();
}

void HttpRequestBody::AppendBase64(const QByteArray& data)
{
    // The piece counts the length of its Base64 text, not of its data, so Size and Read offsets
    // both count bytes as sent.
    const qsizetype size = Base64TextSize(data.size());
    pieces_.append({ data, true, size });
    size_ += size;
}

qsizetype HttpRequestBody::Read(qsizetype offset, char* out, qsizetype count) const
{
    qsizetype written = 0;
    qsizetype start = 0;
    for (const Piece& piece : pieces_) {
        if (written == count)
            break;
        const qsizetype end = start + piece.size;
        const qsizetype position = offset + written;
        // Pieces ending at or before the position are skipped. Example: pieces of 5 and 10 bytes,
        // offset 7, count 4: the first is skipped, the second gives from 2 and wanted 4.
        if (position < end) {
            const qsizetype from = position - start;
            const qsizetype wanted = std::min(count - written, piece.size - from);
            if (piece.base64) {
                written += EncodeBase64Part(piece.bytes, from, out + written, wanted);
            } else {
                std::memcpy(out + written, piece.bytes.constData() + from, static_cast<size_t>(wanted));
                written += wanted;
            }
        }
        start = end;
    }
    return written;
}
