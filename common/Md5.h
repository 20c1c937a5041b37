#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

// MD5 (RFC 1321) and the three texts of a digest that the system stores and sends. Each place needs
// its own form exactly, because the server and the stored data compare these texts.

// The 16 digest bytes of the data.
QByteArray CalcMD5(QByteArrayView data);

// The digest read as four little-endian 32-bit words, each printed "%08x": the form of the index
// database's MD5 columns and of the per-database registry key.
QString FormatMD5Words(QByteArrayView data);
// The same words printed "%8x" (blank-padded): key material of the stored password.
QString FormatMD5WordsSpaced(QByteArrayView data);
// The usual MD5 text, two digits per digest byte: the password sent at login.
QString FormatMD5Hex(QByteArrayView data);

// The word form over the text's UTF-16LE bytes; an empty text gives an empty result, which callers
// store as it is.
QString CalcStringMD5(const QString& text);

// The digest of the whole file; false when it cannot be opened or read in full.
bool CalcFileMD5Digest(const QString& path, QByteArray& digest);
// The word form of the file's digest, empty when the file cannot be read.
QString CalcFileMD5(const QString& path);
