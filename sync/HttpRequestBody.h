#pragma once

#include <QByteArray>
#include <QList>

// The body of a request: bytes sent as they are, and data sent as its Base64 text (in the line
// layout of EncodeBase64), made only as it goes out. A request that carries a large data file so
// holds the data once, shared with its owner, and never its text.
class HttpRequestBody final
{
public:
    void Append(const QByteArray& bytes);
    void AppendBase64(const QByteArray& data);

    qsizetype Size() const { return size_; }
    // Copies up to count bytes of the body from the offset on; returns how many (fewer only at its
    // end).
    qsizetype Read(qsizetype offset, char* out, qsizetype count) const;

private:
    struct Piece
    {
        QByteArray bytes;
        bool base64 = false;
        qsizetype size = 0; // as sent
    };

    QList<Piece> pieces_;
    qsizetype size_ = 0;
};
