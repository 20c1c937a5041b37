/*
 * Turns arbitrary titles into file names and paths the file system accepts. Lengths are counted in
 * UTF-8 bytes per component (255) and in UTF-16 units for whole paths (250). MakeValidFileName
 * replaces bad characters, MakeUniqueFileName cuts and numbers titles until IsTakenPath reports a
 * free path, and MoveFileNoReplace moves without ever overwriting.
 */
#include "common/FileNames.h"

#include "common/AppEnvironment.h"
#include "common/FileUtils.h"
#include "common/PathUtils.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

constexpr qsizetype kMaxComponentBytes = kMaxFileNameBytes;
// Room kept by a repaired name for "_<n>" and an extension such as ".ouz".
constexpr qsizetype kSuffixRoom = 16;
// 255 - 16 = 239 bytes, the most a validated name may use so that a suffix and extension still
// fit.
constexpr qsizetype kMaxNameBytes = kMaxComponentBytes - kSuffixRoom;
constexpr qsizetype kMaxUniquePath = 250;

bool IsInvalidChar(QChar ch)
{
    static const QString invalid = u"/\\\"?:*|<>\r\n\t,%'"_s + QChar(0);
    return invalid.contains(ch);
}

qsizetype Utf8Length(QStringView text)
{
    return text.toUtf8().size();
}

// The title cut so that title + suffix + extension fits in one path component.
QString FitTitle(const QString& title, const QString& suffix, const QString& extension)
{
    // With extension ".ouz" (4 bytes) and suffix "_2" (2 bytes), the title may use 255 - 6 = 249
    // bytes; a negative remainder is clamped to 0.
    return CutToUtf8Bytes(title, qMax<qsizetype>(0, kMaxComponentBytes - Utf8Length(suffix) - Utf8Length(extension)));
}

QString TickCountText()
{
    const auto sinceBoot = std::chrono::steady_clock::now().time_since_epoch();
    // Milliseconds of the monotonic clock, cut to 32 bits; used as a title only when the folder
    // and extension leave no room for any.
    return QString::number(
        static_cast<quint32>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceBoot).count()));
}

} // namespace

QString CutToUtf8Bytes(const QString& text, qsizetype maxBytes)
{
    qsizetype bytes = 0;
    qsizetype kept = 0;
    while (kept < text.size()) {
        const QChar ch = text.at(kept);
        const bool pair = ch.isHighSurrogate() && kept + 1 < text.size() && text.at(kept + 1).isLowSurrogate();
        const qsizetype units = pair ? 2 : 1;
        // Byte counts follow UTF-8: 1 below U+0080, 2 below U+0800, 3 for other BMP units, 4 for a
        // surrogate pair. Example: "aé€" with maxBytes 5 keeps "aé" (3 bytes), since "€" would
        // make 6.
        const qsizetype length = pair ? 4 : (ch.unicode() < 0x80 ? 1 : ch.unicode() < 0x800 ? 2 : 3);
        if (bytes + length > maxBytes)
            break;
        bytes += length;
        kept += units;
    }
    return text.left(kept);
}

QString WithoutNumberSuffix(const QString& title)
{
    const qsizetype underscore = title.lastIndexOf(u'_');
    if (underscore < 0)
        return title;
    const QString number = title.sliced(underscore + 1);
    bool ok = false;
    // The round trip rejects leading zeros and junk: "03" reads as 3, which prints as "3", so
    // "Note_03" keeps its suffix.
    return QString::number(number.toInt(&ok)) == number && ok ? title.left(underscore) : title;
}

bool IsValidFileName(const QString& name)
{
    // 255 bytes are fewer than the 260 characters the older platform allowed, so the byte test
    // covers that limit too.
    return Utf8Length(name) <= kMaxNameBytes && std::none_of(name.cbegin(), name.cend(), IsInvalidChar);
}

QString MakeValidFileName(const QString& name)
{
    if (IsValidFileName(name))
        return name;
    // Cutting happens before replacement; every invalid character and '-' are single ASCII bytes,
    // so replacing keeps the byte count within the limit.
    QString result = CutToUtf8Bytes(name, kMaxNameBytes);
    for (QChar& ch : result) {
        if (IsInvalidChar(ch))
            ch = u'-';
    }
    while (result.contains(u"--"_s))
        result.replace(u"--"_s, u"-"_s);
    result = result.trimmed();
    while (result.startsWith(u'-'))
        result.remove(0, 1);
    while (result.endsWith(u'-'))
        result.chop(1);
    return result;
}

void MakeUniqueFileName(QString& path)
{
    const QString folder = ExtractFileFolder(path);
    const QString extension = ExtractFileExt(path);
    QString title = ExtractFileTitle(path);

    // Path length here is counted in UTF-16 units, not bytes; the title alone is cut by room.
    if (path.size() >= kMaxUniquePath) {
        const qsizetype room = kMaxUniquePath - (folder.size() + extension.size());
        if (room <= 0) {
            GetAppEnvironment()->WriteLog(u"File name is too long: %1"_s.arg(path));
            title = TickCountText();
        } else if (title.size() >= room) {
            title.truncate(room);
            // A cut that ends on a high surrogate would leave half a character, so that unit is
            // dropped.
            if (title.back().isHighSurrogate())
                title.chop(1);
        }
    }
    title = FitTitle(title, {}, extension);
    path = folder + title + extension;
    if (!IsTakenPath(path))
        return;

    // Numbering restarts from "_2" on the bare title, so if "Note_3" is taken, "Note_2" is tried
    // first.
    title = WithoutNumberSuffix(title);
    // The loop has no upper bound; it ends only when IsTakenPath reports a free path.
    for (int n = 2;; ++n) {
        const QString suffix = u'_' + QString::number(n);
        path = folder + FitTitle(title, suffix, extension) + suffix + extension;
        if (!IsTakenPath(path))
            return;
    }
}

bool MoveFileNoReplace(const QString& from, const QString& to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // RENAME_NOREPLACE makes the existence check and the move one atomic step, failing with EEXIST
    // if the target appears in between.
    if (renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    int error = errno;
    // A file system without the no-replace rename: a hard link refuses an existing target as well.
    if (error == EINVAL || error == ENOSYS) {
        // link fails when the target exists, which keeps the no-replace rule; the source name is
        // removed only after the link succeeds.
        if (link(source.constData(), target.constData()) == 0) {
            unlink(source.constData());
            return true;
        }
        error = errno;
    }
    GetAppEnvironment()->WriteLog(
        u"Failed to move %1 to %2: %3"_s.arg(from, to, QString::fromLocal8Bit(std::strerror(error))));
    return false;
}
