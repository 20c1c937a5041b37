#include "platform/RegistryStore.h"

#include "platform/AppPaths.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

// A value file: the type and the byte length of the UTF-8 name as little-endian 32-bit numbers,
// the name as the writer spelled it, then the data.
constexpr qsizetype kHeaderSize = 8;
constexpr auto kValueSuffix = ".v"_L1;

QString StoreFolder()
{
    return HomeFolder() + u"registry/"_s;
}

// Names are compared without regard to case, so the file system sees them folded. Percent-encoding
// keeps '/' and '.' out of file names: "." and ".." cannot occur, and no key folder can be taken
// for a value file.
QString EncodeName(const QString& name)
{
    return QString::fromLatin1(name.toCaseFolded().toUtf8().toPercentEncoding({}, "."));
}

QString KeyFolder(const QString& key)
{
    QString folder = StoreFolder();
    for (const QString& part : key.split(u'\\', Qt::SkipEmptyParts))
        folder += EncodeName(part) + u'/';
    return folder;
}

QString ValuePath(const QString& key, const QString& name)
{
    return KeyFolder(key) + EncodeName(name) + kValueSuffix;
}

// Plain system calls: the sync program reads a flag before every object it applies.
bool ReadWholeFile(const QString& path, QByteArray& bytes)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info
    {
    };
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok) {
        bytes.resize(info.st_size);
        qsizetype done = 0;
        while (ok && done < bytes.size()) {
            const ssize_t read = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (read < 0 && errno == EINTR)
                continue;
            ok = read > 0;
            done += ok ? read : 0;
        }
    }
    ::close(fd);
    return ok;
}

bool ParseValueFile(const QByteArray& bytes, QString& name, RegValue& value)
{
    if (bytes.size() < kHeaderSize)
        return false;
    const quint32 type = qFromLittleEndian<quint32>(bytes.constData());
    const quint32 nameSize = qFromLittleEndian<quint32>(bytes.constData() + 4);
    if (nameSize > bytes.size() - kHeaderSize)
        return false;
    name = QString::fromUtf8(bytes.constData() + kHeaderSize, nameSize);
    value.type = static_cast<RegValueType>(type);
    value.data = bytes.mid(kHeaderSize + nameSize);
    return true;
}

bool IsFolder(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode);
}

} // namespace

bool RegistryStore::ReadValue(const QString& key, const QString& name, RegValue& value)
{
    QByteArray bytes;
    QString storedName;
    return ReadWholeFile(ValuePath(key, name), bytes) && ParseValueFile(bytes, storedName, value);
}

bool RegistryStore::WriteValue(const QString& key, const QString& name, const RegValue& value)
{
    const QString folder = KeyFolder(key);
    if (!QDir().mkpath(folder))
        return false;
    const QByteArray encodedName = name.toUtf8();
    QByteArray bytes(kHeaderSize, Qt::Uninitialized);
    qToLittleEndian(static_cast<quint32>(value.type), bytes.data());
    qToLittleEndian(static_cast<quint32>(encodedName.size()), bytes.data() + 4);
    bytes += encodedName;
    bytes += value.data;
    // QSaveFile writes beside the target and renames over it on commit.
    QSaveFile file(folder + EncodeName(name) + kValueSuffix);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
}

bool RegistryStore::DeleteValue(const QString& key, const QString& name)
{
    return ::unlink(QFile::encodeName(ValuePath(key, name)).constData()) == 0;
}

bool RegistryStore::KeyExists(const QString& key)
{
    return IsFolder(KeyFolder(key));
}

bool RegistryStore::ValueNames(const QString& key, QStringList& names)
{
    const QString folder = KeyFolder(key);
    if (!IsFolder(folder))
        return false;
    // Temporary files of a write in progress never end in the value suffix.
    const QStringList files = QDir(folder).entryList({ u"*"_s + kValueSuffix }, QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& file : files) {
        QByteArray bytes;
        QString name;
        RegValue value;
        // A value deleted by the other program since the listing is simply left out.
        if (ReadWholeFile(folder + file, bytes) && ParseValueFile(bytes, name, value))
            names.append(name);
    }
    return true;
}
