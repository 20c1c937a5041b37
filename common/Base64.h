#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QIODevice>
#include <QString>

// Base64 (RFC 4648 alphabet) in the line layout that stored passwords and XML-RPC values carry:
// CR LF after every complete line of 76 characters, the padded last group never followed by one.

QString EncodeBase64(QByteArrayView data);
// Never rejects a text: characters outside the alphabet (CR LF and '=' included) are skipped, so
// damaged input gives wrong bytes rather than an error.
QByteArray DecodeBase64(QByteArrayView text);

// The whole stream, read from its start; false (and the text unchanged) when it cannot be read.
bool StreamToBase64(QIODevice& stream, QString& text);
// Empties the stream and writes the decoded bytes into it.
bool Base64ToStream(QByteArrayView text, QIODevice& stream);
