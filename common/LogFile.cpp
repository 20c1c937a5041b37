#include "common/LogFile.h"

#include "common/DateTimeText.h"
#include "common/TickCount.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

using namespace Qt::StringLiterals;

namespace {

constexpr qint64 MaxLogSize = 1048576;
constexpr char ByteOrderMark[] = "\xFF\xFE";

// A log worth keeping: within the size limit, and more than the mark plus one byte, beginning
// with the UTF-16LE mark.
bool IsLogToKeep(const QString& logPath)
{
    QFile file(logPath);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = file.size();
    return size <= MaxLogSize && size > 3 && file.read(2) == QByteArray(ByteOrderMark, 2);
}

QString FormatLine(const QString& text)
{
    QString message = text;
    message.replace(u'\r', u' ').replace(u'\n', u' ');
    return FormatLongDateTime(QDateTime::currentDateTime(), false) + u" ("_s + QString::number(GetTickCount())
        + u"): "_s + message + u"\r\n"_s;
}

} // namespace

void AppendLogLine(const QString& logPath, const QString& text)
{
    if (!IsLogToKeep(logPath))
        QFile::remove(logPath);

    // Appending, never truncating: the other program may have just created the file and written
    // its first line into it.
    QFile file(logPath);
    if (!file.open(QIODevice::Append | QIODevice::Unbuffered, QFile::ReadOwner | QFile::WriteOwner))
        return;
    QByteArray bytes = file.size() == 0 ? QByteArray(ByteOrderMark, 2) : QByteArray();
    bytes += QStringEncoder(QStringEncoder::Utf16LE).encode(FormatLine(text));
    // One write, so the lines of the two programs never mix within a line.
    file.write(bytes);
}

void MakeLogRoom(const QString& logPath, qint64 room)
{
    if (QFileInfo(logPath).size() > MaxLogSize - room)
        QFile::remove(logPath);
}
