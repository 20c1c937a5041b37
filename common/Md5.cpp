#include "common/Md5.h"

#include "common/AppEnvironment.h"

#include <QCryptographicHash>
#include <QFile>
#include <QtEndian>

using namespace Qt::StringLiterals;

namespace {

// The digest as four little-endian words, each printed eight wide with the given fill.
QString FormatDigestWords(const QByteArray& digest, QChar fill)
{
    QString text;
    text.reserve(32);
    for (qsizetype offset = 0; offset < digest.size(); offset += 4) {
        const quint32 word = qFromLittleEndian<quint32>(digest.constData() + offset);
        text += u"%1"_s.arg(word, 8, 16, fill);
    }
    return text;
}

} // namespace

QByteArray CalcMD5(QByteArrayView data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Md5);
}

QString FormatMD5Words(QByteArrayView data)
{
    return FormatDigestWords(CalcMD5(data), u'0');
}

QString FormatMD5WordsSpaced(QByteArrayView data)
{
    return FormatDigestWords(CalcMD5(data), u' ');
}

QString FormatMD5Hex(QByteArrayView data)
{
    return QString::fromLatin1(CalcMD5(data).toHex());
}

QString CalcStringMD5(const QString& text)
{
    if (text.isEmpty())
        return {};
    // QString holds UTF-16 in host order, which is little-endian on every machine we build for.
    static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN);
    return FormatMD5Words(QByteArrayView(reinterpret_cast<const char*>(text.utf16()), text.size() * 2));
}

bool CalcFileMD5Digest(const QString& path, QByteArray& digest)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        GetAppEnvironment()->WriteLog(u"Failed to open file: %1 (%2)"_s.arg(path, file.errorString()));
        return false;
    }
    // The size is taken from the open file, so a file replaced in between cannot mismatch it; the
    // data is hashed in pieces rather than held whole.
    const qint64 size = file.size();
    QCryptographicHash hash(QCryptographicHash::Md5);
    QByteArray buffer(qMin<qint64>(size, 1 << 20), Qt::Uninitialized);
    qint64 done = 0;
    while (done < size) {
        const qint64 read = file.read(buffer.data(), qMin<qint64>(buffer.size(), size - done));
        if (read <= 0) {
            GetAppEnvironment()->WriteLog(u"Failed to read file: %1 (%2)"_s.arg(path, file.errorString()));
            return false;
        }
        hash.addData(QByteArrayView(buffer.constData(), read));
        done += read;
    }
    digest = hash.result();
    return true;
}

QString CalcFileMD5(const QString& path)
{
    QByteArray digest;
    if (!CalcFileMD5Digest(path, digest))
        return {};
    return FormatDigestWords(digest, u'0');
}
