#include "common/LogFile.h"

#include "common/DateTimeText.h"
#include "common/DiskProblem.h"
#include "common/MessageText.h"
#include "common/TickCount.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <cerrno>
#include <unistd.h>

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

bool AppendLogLine(const QString& logPath, const QString& text, QString& reason)
{
    if (!IsLogToKeep(logPath))
        QFile::remove(logPath);

    // Appending, never truncating: the other program may have just created the file and written
    // its first line into it.
    QFile file(logPath);
    errno = 0;
    if (!file.open(QIODevice::Append | QIODevice::Unbuffered, QFile::ReadOwner | QFile::WriteOwner)) {
        // A full or read-only disk in the words both programs use for it.
        const DiskProblem disk = DiskProblemOfErrno(errno);
        reason = disk != DiskProblem::None ? DiskProblemText(disk) : file.errorString();
        return false;
    }
    QByteArray bytes = file.size() == 0 ? QByteArray(ByteOrderMark, 2) : QByteArray();
    bytes += QStringEncoder(QStringEncoder::Utf16LE).encode(FormatLine(text));
    // One write, so the lines of the two programs never mix within a line. Only a full disk or a
    // size limit takes part of it; the write of the rest then fails with the reason.
    const int fd = file.handle();
    qsizetype done = 0;
    errno = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::write(fd, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            break;
        done += written;
    }
    if (done == bytes.size())
        return true;
    reason = GetLastErrorText();
    // The part written goes again: a line cut short would shift every later one out of step.
    const off_t end = ::lseek(fd, 0, SEEK_CUR);
    if (done > 0 && end >= done && ::ftruncate(fd, end - done) != 0)
        reason += u" (a part of the line stays)"_s;
    return false;
}

void AppendLogLine(const QString& logPath, const QString& text)
{
    QString reason;
    AppendLogLine(logPath, text, reason);
}

void MakeLogRoom(const QString& logPath, qint64 room)
{
    if (QFileInfo(logPath).size() > MaxLogSize - room)
        QFile::remove(logPath);
}
