#include "database/AccountFileNames.h"

#include "common/FileNames.h"
#include "common/PathUtils.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// An extension longer than this is no extension worth keeping when a name must be cut.
constexpr qsizetype kMaxKeptExtensionBytes = 32;

// How long a name of each kind may be, and its title (the name without its extension).
struct NameLimits
{
    qsizetype nameBytes;
    qsizetype titleBytes;
};

NameLimits LimitsOf(AccountEntry entry)
{
    const qsizetype withTempFile = kMaxFileNameBytes - kTempFileSuffix.toUtf8().size();
    switch (entry) {
    case AccountEntry::DataFile:
        return { withTempFile, kMaxFileNameBytes - kAttachmentsFolderSuffix.toUtf8().size() };
    case AccountEntry::AttachmentFile:
        return { withTempFile, withTempFile };
    case AccountEntry::Folder:
        break;
    }
    return { kMaxFileNameBytes, kMaxFileNameBytes };
}

qsizetype Utf8Size(QStringView text)
{
    return text.toUtf8().size();
}

// The title cut so that it, the suffix and the extension fit the limits. An extension too long to
// keep is cut with the title, as if the name had none.
QString FitName(QString title, const QString& suffix, QString extension, NameLimits limits)
{
    if (Utf8Size(extension) > kMaxKeptExtensionBytes) {
        title += extension;
        extension.clear();
    }
    const qsizetype room = std::min(limits.titleBytes, limits.nameBytes - Utf8Size(extension)) - Utf8Size(suffix);
    return CutToUtf8Bytes(title, std::max<qsizetype>(room, 0)) + suffix + extension;
}

// The names SQLite gives the database's companion files.
bool IsDatabaseName(QStringView name)
{
    static constexpr QStringView kCompanions[] = { u"", u"-journal", u"-wal", u"-shm" };
    return std::any_of(std::begin(kCompanions), std::end(kCompanions), [&](QStringView companion) {
        return name.compare(kIndexDatabaseName.toString() + companion.toString(), Qt::CaseInsensitive) == 0;
    });
}

// One character of a reserved name becomes '_': the length and the extension's place stay, so the
// name still fits and reads the same the next time.
QString WithoutReservedName(QString name, bool inAccountFolder)
{
    if (name.endsWith(kTempFileSuffix, Qt::CaseInsensitive))
        name.back() = u'_';
    if (inAccountFolder && IsDatabaseName(name))
        name[kIndexDatabaseName.indexOf(u'.')] = u'_';
    return name;
}

} // namespace

bool IsPlainFileName(const QString& name)
{
    return !name.isEmpty() && name != u"."_s && name != u".."_s && !name.contains(u'/') && !name.contains(u'\\')
        && !name.contains(QChar(u'\0'));
}

QString MakeSafeAccountName(const QString& name, AccountEntry entry, bool inAccountFolder)
{
    if (name.isEmpty() || name == u"."_s || name == u".."_s)
        return {};
    QString plain = name;
    for (QChar& ch : plain) {
        if (ch == u'/' || ch == u'\\' || ch == QChar(u'\0'))
            ch = u'_';
    }
    const QString fitted = FitName(ExtractFileTitle(plain), {}, ExtractFileExt(plain), LimitsOf(entry));
    return WithoutReservedName(fitted, inAccountFolder);
}

QString AttachmentsFolderName(const QString& dataFileName)
{
    return ExtractFileTitle(dataFileName) + kAttachmentsFolderSuffix.toString();
}

QString NumberedAccountName(const QString& safeName, int number, AccountEntry entry)
{
    // The number goes before the extension, so the name ends as it did and stays unreserved.
    return FitName(WithoutNumberSuffix(ExtractFileTitle(safeName)), u'_' + QString::number(number),
        ExtractFileExt(safeName), LimitsOf(entry));
}
