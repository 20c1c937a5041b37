#include "database/AccountDatabase.h"

#include "archive/PasswordEncryption.h"
#include "common/AppEnvironment.h"
#include "common/FileUtils.h"
#include "common/MessageText.h"
#include "common/PathUtils.h"
#include "platform/PrivateFolder.h"

#include <QFile>
#include <QFileInfo>
#include <QSet>

using namespace Qt::StringLiterals;

namespace {

// Encryption gives the empty text when it fails; storing that would erase the password.
bool EncryptForStoring(const QString& password, QString& stored)
{
    stored = EncryptPassword(password);
    return !stored.isEmpty() || password.isEmpty();
}

// The folder names of a location, however it separates them.
QStringList LocationNames(const QString& location)
{
    QString path = location;
    path.replace(u'\\', u'/');
    return path.split(u'/', Qt::SkipEmptyParts);
}

} // namespace

bool AccountDatabase::OpenFolder(const QString& folderPath)
{
    folder_ = folderPath;
    AppendTrailingBackslash(folder_);
    if (folder_.isEmpty() || !QFileInfo(folder_).isDir())
        return Refuse({ IndexProblem::Missing, folder_, {} });
    return Open(folder_ + kIndexDatabaseName.toString(), u"Deleted Items"_s) && AttachKeptNames();
}

bool AccountDatabase::CreateFolder(const QString& folderPath)
{
    QString folder = folderPath;
    AppendTrailingBackslash(folder);
    // Readable by the owner alone, the Data/ folder above it too when this makes it.
    if (QString reason; !folder.isEmpty())
        MakePrivateFolderPath(folder, reason);
    const QString databasePath = folder + kIndexDatabaseName.toString();
    // An account there keeps its knowledge base, whole or not: a damaged index fails the open.
    if (folder.isEmpty() || !QFileInfo(folder).isDir() || IsTakenPath(databasePath))
        return OpenFolder(folder);
    folder_ = folder;
    // Files without their index are an account's, which a new, empty index would hide.
    if (!IsEmptyFolder(folder))
        return Refuse({ IndexProblem::Missing, databasePath, {} });
    return Create(databasePath, u"Deleted Items"_s) && AttachKeptNames();
}

bool AccountDatabase::AttachKeptNames()
{
    return locationFolders_.Attach(*this) && dataFileNames_.Attach(*this);
}

QString AccountDatabase::GetUserName()
{
    return GetMeta(u"Account"_s, u"UserName"_s);
}

bool AccountDatabase::SetUserName(const QString& userName)
{
    return SetMeta(u"Account"_s, u"UserName"_s, userName);
}

QString AccountDatabase::GetEncryptedPassword()
{
    return GetMeta(u"Account"_s, u"Password"_s);
}

bool AccountDatabase::SetEncryptedPassword(const QString& storedPassword)
{
    return SetMeta(u"Account"_s, u"Password"_s, storedPassword);
}

QString AccountDatabase::GetPassword()
{
    return DecryptPassword(GetEncryptedPassword());
}

bool AccountDatabase::SetPassword(const QString& password)
{
    QString stored;
    return EncryptForStoring(password, stored) && SetEncryptedPassword(stored);
}

bool AccountDatabase::GetDownloadAll()
{
    return GetMeta(u"Sync"_s, u"DownloadAll"_s) == u"1"_s;
}

bool AccountDatabase::SetDownloadAll(bool downloadAll)
{
    return SetMeta(u"Sync"_s, u"DownloadAll"_s, downloadAll ? u"1"_s : u"0"_s);
}

bool AccountDatabase::SetTypedLogin(const QString& userName, const QString& password)
{
    if (userName == GetUserName() && password == GetPassword())
        return ClearTypedLogin();
    QString stored;
    if (!EncryptForStoring(password, stored))
        return false;
    // Both parts or neither: half a login would log in with the other half of another.
    return RunInTransaction([&] {
        return SetMeta(u"Account"_s, u"TypedUserName"_s, userName) && SetMeta(u"Account"_s, u"TypedPassword"_s, stored);
    });
}

bool AccountDatabase::GetTypedLogin(QString& userName, QString& password)
{
    userName = GetMeta(u"Account"_s, u"TypedUserName"_s);
    password = DecryptPassword(GetMeta(u"Account"_s, u"TypedPassword"_s));
    return !userName.isEmpty() && !password.isEmpty();
}

bool AccountDatabase::ClearTypedLogin()
{
    return RunInTransaction(
        [&] { return SetMeta(u"Account"_s, u"TypedUserName"_s, {}) && SetMeta(u"Account"_s, u"TypedPassword"_s, {}); });
}

void AccountDatabase::GetNextLogin(QString& userName, QString& password)
{
    if (GetTypedLogin(userName, password))
        return;
    userName = GetUserName();
    password = GetPassword();
}

bool AccountDatabase::GetOwnBase(QString& kbGuid, QString& userName)
{
    return LookupMeta(u"Account"_s, u"KbGuid"_s, kbGuid) && LookupMeta(u"Account"_s, u"UserName"_s, userName);
}

bool AccountDatabase::KeepProvedLogin(const QString& kbGuid, const QString& userName, const QString& password)
{
    return RunInTransaction([&] {
        QString ownGuid;
        if (!LookupMeta(u"Account"_s, u"KbGuid"_s, ownGuid))
            return false;
        if (ownGuid.isEmpty() && !SetMeta(u"Account"_s, u"KbGuid"_s, kbGuid))
            return false;
        // The password is encrypted afresh each time it is stored: an unchanged one stays as it is.
        if (!SetUserName(userName) || (GetPassword() != password && !SetPassword(password)))
            return false;
        QString typedUserName;
        QString typedPassword;
        const bool typed = GetTypedLogin(typedUserName, typedPassword);
        return !typed || typedUserName != userName || typedPassword != password || ClearTypedLogin();
    });
}

QString AccountDatabase::GetLocationFolder(const QString& location) const
{
    // Without a folder the path would be taken relative to wherever the program runs.
    if (folder_.isEmpty())
        return {};
    QStringList names = LocationNames(location);
    for (qsizetype i = 0; i < names.size(); ++i) {
        names[i] = MakeSafeAccountName(names[i], AccountEntry::Folder, i == 0);
        if (names[i].isEmpty())
            return {};
    }
    if (names.isEmpty())
        return folder_;
    const QString path = folder_ + names.join(u'/') + u'/';
    // A folder too deep for its files to fit a path has no files here, rather than files that
    // cannot be written, moved or found.
    if (path.toUtf8().size() > kMaxLocationFolderBytes)
        return {};
    return path;
}

QString AccountDatabase::GetDocumentFileName(const DocumentRecord& document)
{
    if (document.guid.isEmpty())
        return {};
    DocumentRecord record = document;
    if ((record.name.isEmpty() || record.location.isEmpty()) && !DocumentFromGuid(record.guid, record))
        return {};
    const QString folder = GetLocationFolder(record.location);
    const QString name = MakeSafeAccountName(record.name, AccountEntry::DataFile, folder == folder_);
    if (folder.isEmpty() || name.isEmpty())
        return {};
    return folder + name;
}

QString AccountDatabase::GetDocumentFileNameByGuid(const QString& documentGuid)
{
    DocumentRecord record;
    if (!DocumentFromGuid(documentGuid, record))
        return {};
    return GetDocumentFileName(record);
}

QString AccountDatabase::GetAttachmentsFolder(const DocumentRecord& document)
{
    const QString path = GetDocumentFileName(document);
    if (path.isEmpty())
        return {};
    return ExtractFileFolder(path) + AttachmentsFolderName(ExtractFileName(path)) + u'/';
}

bool AccountDatabase::AddAttachmentFileNamesIn(const QString& folder, const QString& exceptGuid, QSet<QString>& names)
{
    // Only a folder named "<title>_Attachments" can be a document's attachments folder, which spares
    // every other location the lookup. Every document whose data file has that title counts: rows
    // stored before titles were kept apart may still share the folder.
    const QString folderName = ExtractFolderName(folder);
    if (folder == folder_ || !folderName.endsWith(kAttachmentsFolderSuffix))
        return true;
    QString parent = folder;
    TrimToParentFolder(parent);
    FolderDataFiles owners;
    if (!dataFileNames_.FilesIn(*this, parent, owners))
        return false;
    const QList<QString> ownerGuids = owners.attachmentsFolders.values(folderName);
    for (const QString& owner : QSet<QString>(ownerGuids.cbegin(), ownerGuids.cend())) {
        AttachmentList attachments;
        if (!GetDocumentAttachments(owner, attachments))
            return false;
        for (const AttachmentBundle& attachment : std::as_const(attachments)) {
            if (attachment.guid != exceptGuid)
                names.insert(MakeSafeAccountName(attachment.name, AccountEntry::AttachmentFile, false));
        }
    }
    return true;
}

bool AccountDatabase::MakeUniqueDocumentName(const DocumentRecord& document, bool avoidExistingFiles, QString& name)
{
    name.clear();
    const QString folder = GetLocationFolder(document.location);
    const bool inAccountFolder = folder == folder_;
    const QString safeName = MakeSafeAccountName(document.name, AccountEntry::DataFile, inAccountFolder);
    if (folder.isEmpty() || safeName.isEmpty())
        return true;
    QSet<QString> attachmentFiles;
    QSet<QString> subfolders;
    FolderDataFiles dataFiles;
    if (!AddAttachmentFileNamesIn(folder, {}, attachmentFiles)
        || !locationFolders_.SubfolderNames(*this, folder, subfolders)
        || !dataFileNames_.FilesIn(*this, folder, dataFiles))
        return false;
    // Beside its data file each document has its attachments folder, named by the file's title: two
    // data files of one title ("n.ouz", "n.txt") would share it, and a file may not take the name of
    // a folder nor a folder the name of a file.
    const auto isFree = [&](const QString& candidate) {
        // A location's folder there, made or to be made, is neither the file nor its attachments folder.
        const QString ownFolder = AttachmentsFolderName(candidate);
        if (subfolders.contains(candidate) || subfolders.contains(ownFolder))
            return false;
        for (const QString& entry : { candidate, ownFolder }) {
            if (dataFiles.HasDataFile(entry, document.guid) || attachmentFiles.contains(entry)
                || dataFiles.HasAttachmentsFolder(entry, document.guid)
                || (avoidExistingFiles && IsTakenPath(folder + entry)))
                return false;
        }
        return true;
    };
    name = safeName;
    for (int number = 2; !isFree(name); ++number)
        name = NumberedAccountName(safeName, number, AccountEntry::DataFile);
    return true;
}

bool AccountDatabase::GetRowFileInTheWay(const QString& folder, QString& file)
{
    file.clear();
    // The folders not on disk yet, the outermost last; above them everything is a folder already.
    QStringList missing;
    for (QString path = folder; path.size() > folder_.size() && path.startsWith(folder_); TrimToParentFolder(path)) {
        if (QFileInfo(path).isDir())
            break;
        missing.append(path);
    }
    for (auto path = missing.crbegin(); path != missing.crend(); ++path) {
        QString parent = *path;
        TrimToParentFolder(parent);
        FolderDataFiles dataFiles;
        QSet<QString> files;
        if (!dataFileNames_.FilesIn(*this, parent, dataFiles) || !AddAttachmentFileNamesIn(parent, {}, files))
            return false;
        if (const QString name = ExtractFolderName(*path); dataFiles.HasDataFile(name) || files.contains(name)) {
            file = *path;
            file.chop(1);
            return true;
        }
    }
    return true;
}

bool AccountDatabase::MakeUniqueAttachmentName(
    const AttachmentRecord& attachment, const QString& keptName, QString& name)
{
    name.clear();
    constexpr AccountEntry kEntry = AccountEntry::AttachmentFile;
    DocumentRecord document;
    if (attachment.documentGuid.isEmpty() || !DocumentFromGuid(attachment.documentGuid, document))
        return true;
    const QString folder = GetAttachmentsFolder(document);
    const QString safeName = MakeSafeAccountName(attachment.name, kEntry, false);
    if (folder.isEmpty() || safeName.isEmpty())
        return true;
    // The attachments of every document whose attachments folder this is, and the data files of a
    // location that leads to it.
    QSet<QString> attachments;
    FolderDataFiles dataFiles;
    if (!AddAttachmentFileNamesIn(folder, attachment.guid, attachments)
        || !dataFileNames_.FilesIn(*this, folder, dataFiles))
        return false;
    const auto taken = [&](const QString& file) { return attachments.contains(file) || dataFiles.HasDataFile(file); };
    // A name numbered around another row's file is kept while that row is there and after it has
    // gone, so the file stays where it is: the file there is the row's own.
    const QString kept = MakeSafeAccountName(keptName, kEntry, false);
    if (!kept.isEmpty() && !taken(kept)
        && NumberedAccountName(kept, 2, kEntry) == NumberedAccountName(safeName, 2, kEntry)) {
        name = kept;
        return true;
    }
    // Any other file there is no row's, such as one an attachment deleted on the server left: it is
    // never taken over.
    name = safeName;
    for (int number = 2; taken(name) || IsTakenPath(folder + name); ++number)
        name = NumberedAccountName(safeName, number, kEntry);
    return true;
}

bool AccountDatabase::IsRowFile(const QString& path, bool& named)
{
    named = false;
    const QString folder = ExtractFileFolder(path);
    FolderDataFiles dataFiles;
    QSet<QString> attachments;
    if (!dataFileNames_.FilesIn(*this, folder, dataFiles) || !AddAttachmentFileNamesIn(folder, {}, attachments))
        return false;
    const QString name = ExtractFileName(path);
    named = dataFiles.HasDataFile(name) || attachments.contains(name);
    return true;
}
