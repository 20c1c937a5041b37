#include "sync/DocumentFiles.h"

#include "common/AppEnvironment.h"
#include "common/FileNames.h"
#include "common/FileUtils.h"
#include "common/MessageText.h"
#include "common/PathUtils.h"
#include "common/StreamUtils.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstdio>
#include <new>

using namespace Qt::StringLiterals;

namespace {

void WriteLog(const QString& text)
{
    GetAppEnvironment()->WriteLog(text);
}

bool WriteTempFile(const QString& tempPath, const QByteArray& data)
{
    // A file or link left by an earlier run is removed, never written through.
    QFile::remove(tempPath);
    QFile file(tempPath);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        WriteLog(FormatMessageText(u"Failed to create file %1: %2"_s, tempPath, file.errorString()));
        return false;
    }
    const bool written = file.write(data) == data.size() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        WriteLog(FormatMessageText(u"Failed to write file %1: %2"_s, tempPath, file.errorString()));
        QFile::remove(tempPath);
        return false;
    }
    return true;
}

} // namespace

bool SaveStreamToFile(QIODevice& stream, const QString& path)
{
    if (path.isEmpty()) {
        WriteLog(u"Failed to save file: the object has no file path"_s);
        return false;
    }
    if (!RewindStream(stream))
        return false;
    QByteArray data;
    try {
        data = QByteArray(GetStreamSize(stream), Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        WriteLog(u"Out of memory!"_s);
        return false;
    }
    if (!ReadStreamExact(stream, data.data(), data.size()))
        return false;
    const QString tempPath = path + kTempFileSuffix.toString();
    if (!WriteTempFile(tempPath, data))
        return false;
    // rename(2) replaces the target in one step; QFile::rename would refuse an existing one.
    if (std::rename(QFile::encodeName(tempPath).constData(), QFile::encodeName(path).constData()) != 0) {
        WriteLog(FormatMessageText(u"Failed to replace file %1: %2"_s, path, GetLastErrorText()));
        QFile::remove(tempPath);
        return false;
    }
    return true;
}

namespace {

bool SaveStreamToPath(const QString& path, const MemoryStreamPtr& stream)
{
    CreateFolderPath(ExtractFileFolder(path));
    return SaveStreamToFile(*stream, path);
}

// Removes the file, or a link in its place; false when there is none.
bool DeleteFileAt(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    if (!info.exists() && !info.isSymLink())
        return false;
    return QFile::remove(path);
}

} // namespace

bool SaveDocumentStream(AccountDatabase& database, const DocumentRecord& document, const MemoryStreamPtr& stream)
{
    return stream && SaveStreamToPath(database.GetDocumentFileName(document), stream);
}

bool SaveAttachmentStream(AccountDatabase& database, const AttachmentRecord& attachment, const MemoryStreamPtr& stream)
{
    return stream && SaveStreamToPath(GetAttachmentFilePath(database, attachment), stream);
}

QString GetAttachmentsFolder(AccountDatabase& database, const DocumentRecord& document)
{
    return database.GetAttachmentsFolder(document);
}

namespace {

// The attachment's file in the folder, created or not; empty when its name cannot be made a file name.
QString AttachmentFileIn(const QString& attachmentsFolder, const AttachmentRecord& attachment)
{
    // Attachment names come from the server, like document names.
    const QString name = MakeSafeAccountName(attachment.name, AccountEntry::AttachmentFile, false);
    if (name.isEmpty()) {
        WriteLog(FormatMessageText(u"Invalid attachment name: %1"_s, attachment.name));
        return {};
    }
    return attachmentsFolder + name;
}

// Moves each file into the new folder under its name, replacing nothing, then removes the old
// folder when nothing else is left in it. A file that cannot be moved stays (logged), and the
// rest still move.
bool MoveAttachmentFiles(const QString& oldFolder, const StringArray& files, const QString& newFolder)
{
    bool moved = true;
    for (const QString& file : files) {
        if (!QFileInfo::exists(file))
            continue;
        const QString target = newFolder + ExtractFileName(file);
        if (newFolder.isEmpty() || !CreateFolderPath(newFolder) || !MoveFileNoReplace(file, target)) {
            WriteLog(FormatMessageText(u"Warning: Failed to move attachment folder from %1 to %2"_s, file, target));
            moved = false;
        }
    }
    if (!oldFolder.isEmpty())
        QDir().rmdir(oldFolder);
    return moved;
}

} // namespace

QString GetAttachmentFilePath(AccountDatabase& database, const AttachmentRecord& attachment)
{
    DocumentRecord document;
    if (!database.DocumentFromGuid(attachment.documentGuid, document))
        return {};
    const QString folder = GetAttachmentsFolder(database, document);
    const QString path = folder.isEmpty() ? QString() : AttachmentFileIn(folder, attachment);
    if (!path.isEmpty())
        CreateFolderPath(folder);
    return path;
}

bool GetDocumentAttachmentFiles(AccountDatabase& database, const DocumentRecord& document, StringArray& paths)
{
    AttachmentList attachments;
    if (!database.GetDocumentAttachments(document.guid, attachments))
        return false;
    const QString folder = GetAttachmentsFolder(database, document);
    if (folder.isEmpty())
        return true;
    for (const AttachmentBundle& attachment : std::as_const(attachments)) {
        if (const QString path = AttachmentFileIn(folder, attachment); !path.isEmpty())
            paths.append(path);
    }
    return true;
}

void DeleteDocumentAttachmentFiles(const QString& attachmentsFolder, const StringArray& paths)
{
    for (const QString& path : paths)
        DeleteFileAt(path);
    if (!attachmentsFolder.isEmpty())
        QDir().rmdir(attachmentsFolder);
}

bool DeleteDocumentFile(AccountDatabase& database, const DocumentRecord& document)
{
    return DeleteFileAt(database.GetDocumentFileName(document));
}

bool DeleteAttachmentFile(AccountDatabase& database, const AttachmentRecord& attachment)
{
    return DeleteFileAt(GetAttachmentFilePath(database, attachment));
}

bool MoveDocumentFiles(AccountDatabase& database, const DocumentRecord& oldRecord, DocumentRecord& newRecord)
{
    const QString oldPath = database.GetDocumentFileName(oldRecord);
    if (oldPath.isEmpty() || !QFileInfo(oldPath).isFile())
        return true;
    const QString oldAttachments = GetAttachmentsFolder(database, oldRecord);
    StringArray attachmentFiles;
    if (!GetDocumentAttachmentFiles(database, oldRecord, attachmentFiles))
        return false;
    DocumentRecord target = newRecord;
    target.name = ExtractFileName(oldPath);
    QString name;
    if (!database.MakeUniqueDocumentName(target, true, name) || name.isEmpty()) {
        WriteLog(FormatMessageText(u"Failed to move file from %1 to  %2"_s, oldPath, newRecord.location));
        return false;
    }
    const QString newPath = database.GetLocationFolder(target.location) + name;
    CreateFolderPath(ExtractFileFolder(newPath));
    if (!MoveFileNoReplace(oldPath, newPath)) {
        WriteLog(FormatMessageText(u"Failed to move file from %1 to  %2"_s, oldPath, newPath));
        return false;
    }
    newRecord.name = name;
    return MoveAttachmentFiles(oldAttachments, attachmentFiles, GetAttachmentsFolder(database, newRecord));
}

bool PlaceDocumentFiles(AccountDatabase& database, const DocumentRecord* stored, DocumentRecord& record)
{
    bool placed = false;
    if (stored != nullptr && !stored->name.isEmpty()) {
        record.name = stored->name;
        if (database.GetLocationFolder(stored->location) == database.GetLocationFolder(record.location))
            return true;
        // A file that cannot be moved stays behind; the record then names a free path in the new
        // folder, as for a document without a file.
        placed
            = QFileInfo(database.GetDocumentFileName(*stored)).isFile() && MoveDocumentFiles(database, *stored, record);
    }
    if (placed)
        return true;
    QString name;
    if (!database.MakeUniqueDocumentName(record, false, name))
        return false;
    if (!name.isEmpty())
        record.name = name;
    return true;
}

bool PlaceAttachmentFile(AccountDatabase& database, const AttachmentRecord* stored, AttachmentRecord& record)
{
    const bool sameDocument = stored != nullptr && stored->documentGuid == record.documentGuid;
    QString name;
    if (!database.MakeUniqueAttachmentName(record, sameDocument ? stored->name : QString(), name))
        return false;
    if (!name.isEmpty() && name != MakeSafeAccountName(record.name, AccountEntry::AttachmentFile, false))
        record.name = name;
    return true;
}
