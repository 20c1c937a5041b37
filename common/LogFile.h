#pragma once

#include <QString>

// The log file that both programs append to, "NuoVault_log.txt" in the home. It is UTF-16LE text
// beginning with the byte-order mark FF FE, one line per call:
//   <long date> <time> (<tick count>): <text>CR LF
// with every CR and LF of the text written as a blank. A file over 1 MiB (1048576 bytes), or one
// that does not begin with the mark and something after it, is started afresh. A line that cannot
// be written whole is lost: false, with the system's reason, and nothing of it stays in the file
// (a part of a line would leave every later one unreadable).
bool AppendLogLine(const QString& logPath, const QString& text, QString& reason);
// The same, for a program with nowhere else to say that its log failed.
void AppendLogLine(const QString& logPath, const QString& text);

// Starts the log afresh when fewer than room bytes are left before its size limit, so that the
// next lines, up to that many bytes, all stay in it.
void MakeLogRoom(const QString& logPath, qint64 room);
