#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

// Base64 (RFC 4648 alphabet) in the line layout that stored passwords and XML-RPC values carry:
// CR LF after every complete line of 76 characters, the padded last group never followed by one.

QString EncodeBase64(QByteArrayView data);
// The length of EncodeBase64's text for that many bytes.
qsizetype Base64TextSize(qsizetype byteCount);
// Up to count characters of EncodeBase64's text of the data, from the offset on, as 8-bit
// characters; returns how many were written (fewer only at the end of the text). Data can so be
// sent as Base64 without its whole text ever being held.
qsizetype EncodeBase64Part(QByteArrayView data, qsizetype offset, char* out, qsizetype count);
// Strict: the alphabet, '=' padding the last group to four characters, and white space (space, tab,
// CR, LF) anywhere, as line layouts put it. Any other character, a missing or misplaced pad or a
// lone last character makes the text invalid: false, and the bytes are empty. Damaged data is
// refused rather than taken for other bytes.
bool DecodeBase64(QByteArrayView text, QByteArray& bytes);

// Empties the stream and writes the decoded bytes into it; false (the stream empty) for an invalid
// text.
bool Base64ToStream(QByteArrayView text, QIODevice& stream);
