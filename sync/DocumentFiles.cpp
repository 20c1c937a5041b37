#include "sync/DocumentFiles.h"

#include "common/AppEnvironment.h"
#include "common/FileNames.h"
#include "common/FileUtils.h"
#include "common/MessageText.h"
#include "common/PathUtils.h"
#include "sync/FileChangeHook.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace {

void WriteLog(const QString& text)
{
    GetAppEnvironment()->WriteLog(text);
}

// Removes the file, or a link in its place; false when there is none.
bool DeleteFileAt(const QString& path)
{
    if (!IsTakenPath(path))
        return false;
    BeforeFileChange();
    return QFile::remove(path);
}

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

bool IsFileAt(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// A folder can be made when the deepest part of its path that is there is a folder. Otherwise the
// reason says what stands in the way (a data file named like the folder, say).
bool CanMakeFolder(const QString& folder, QString& reason)
{
    for (QString path = QDir::cleanPath(folder); !path.isEmpty(); path = QFileInfo(path).path()) {
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink()) {
            if (info.isDir())
                return true;
            reason = FormatMessageText(u"%1 is not a folder"_s, path);
            return false;
        }
        if (info.path() == path)
            break;
    }
    return true;
}

// A name for the data file of a document the server names none for: its title, as the explorer
// names a new note's file, or its GUID when the title gives no name.
QString OwnDataFileName(const DocumentRecord& document)
{
    QString title = MakeValidFileName(document.title);
    if (MakeSafeAccountName(title, AccountEntry::DataFile, false).isEmpty())
        title = MakeValidFileName(document.guid);
    if (title.isEmpty())
        title = u"document"_s;
    return title + u".ouz"_s;
}

// The stream to the file, noted with the object's other file changes; a path that is empty has no
// place here.
bool SaveToPath(const QString& path, QIODevice& stream, FileMoves& moves)
{
    if (path.isEmpty()) {
        WriteLog(u"Failed to save file: the object has no file path"_s);
        return false;
    }
    return moves.Save(path, stream);
}

// A name for the file of an attachment whose own name can be no file name ("", ".", ".."): its
// GUID, or "attachment" when that gives none either.
QString OwnAttachmentFileName(const AttachmentRecord& attachment)
{
    const QString name = MakeValidFileName(attachment.guid);
    return MakeSafeAccountName(name, AccountEntry::AttachmentFile, false).isEmpty() ? u"attachment"_s : name;
}

} // namespace

bool SaveDocumentStream(
    AccountDatabase& database, const DocumentRecord& document, const MemoryStreamPtr& stream, FileMoves& moves)
{
    return stream && SaveToPath(database.GetDocumentFileName(document), *stream, moves);
}

bool SaveAttachmentStream(
    AccountDatabase& database, const AttachmentRecord& attachment, const MemoryStreamPtr& stream, FileMoves& moves)
{
    return stream && SaveToPath(AttachmentFileOf(database, attachment), *stream, moves);
}

QString GetAttachmentsFolder(AccountDatabase& database, const DocumentRecord& document)
{
    return database.GetAttachmentsFolder(document);
}

QString AttachmentFileOf(AccountDatabase& database, const AttachmentRecord& attachment)
{
    DocumentRecord document;
    if (attachment.documentGuid.isEmpty() || !database.DocumentFromGuid(attachment.documentGuid, document))
        return {};
    const QString folder = GetAttachmentsFolder(database, document);
    return folder.isEmpty() ? QString() : AttachmentFileIn(folder, attachment);
}

QString GetAttachmentFilePath(AccountDatabase& database, const AttachmentRecord& attachment)
{
    const QString path = AttachmentFileOf(database, attachment);
    if (!path.isEmpty())
        CreateFolderPath(ExtractFileFolder(path));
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

bool DeleteDocumentFilesWhenKept(AccountDatabase& database, const DocumentRecord& document, FileMoves& moves)
{
    StringArray paths;
    if (!GetDocumentAttachmentFiles(database, document, paths))
        return false;
    // The stored record still names the data file; there may be none.
    if (const QString dataFile = database.GetDocumentFileName(document); !dataFile.isEmpty())
        paths.prepend(dataFile);
    for (const QString& path : std::as_const(paths)) {
        if (!moves.DeleteWhenKept(path))
            return false;
    }
    return moves.RemoveWhenEmpty(GetAttachmentsFolder(database, document));
}

bool DeleteDocumentFile(AccountDatabase& database, const DocumentRecord& document)
{
    return DeleteFileAt(database.GetDocumentFileName(document));
}

bool DeleteAttachmentFile(AccountDatabase& database, const AttachmentRecord& attachment)
{
    return DeleteFileAt(AttachmentFileOf(database, attachment));
}

bool MoveDocumentFiles(
    AccountDatabase& database, const DocumentRecord& oldRecord, DocumentRecord& newRecord, FileMoves& moves)
{
    const QString oldPath = database.GetDocumentFileName(oldRecord);
    StringArray attachmentFiles;
    if (!GetDocumentAttachmentFiles(database, oldRecord, attachmentFiles))
        return false;
    DocumentRecord target = newRecord;
    target.name = oldPath.isEmpty() ? oldRecord.name : ExtractFileName(oldPath);
    QString name;
    if (!database.MakeUniqueDocumentName(target, true, name))
        return false;
    if (name.isEmpty()) {
        WriteLog(FormatMessageText(u"Failed to move file from %1 to  %2"_s, oldPath, newRecord.location));
        return false;
    }
    newRecord.name = name;
    if (IsFileAt(oldPath) && !moves.Move(oldPath, database.GetLocationFolder(newRecord.location) + name))
        return false;
    // The new attachments folder is nobody's yet: the name was chosen so that nothing is there.
    const QString newAttachments = GetAttachmentsFolder(database, newRecord);
    for (const QString& file : std::as_const(attachmentFiles)) {
        if (IsFileAt(file) && !moves.Move(file, newAttachments + ExtractFileName(file)))
            return false;
    }
    return attachmentFiles.isEmpty() || moves.RemoveWhenEmpty(GetAttachmentsFolder(database, oldRecord));
}

bool PlaceDocumentFiles(
    AccountDatabase& database, const DocumentRecord* stored, DocumentRecord& record, FileMoves& moves)
{
    // A reply without the location moves nothing: the row keeps its own, and a new document goes
    // to the top. (Read from an empty location, the paths would be the stored row's.)
    if (record.location.isEmpty())
        record.location = stored != nullptr && !stored->location.isEmpty() ? stored->location : u"/"_s;
    const QString folder = database.GetLocationFolder(record.location);
    const bool storedWithName = stored != nullptr && !stored->name.isEmpty();
    if (storedWithName && database.GetLocationFolder(stored->location) == folder && !folder.isEmpty()) {
        record.name = stored->name;
        return true;
    }
    // A new place must be one the files can have; otherwise the row and the files stay where they are.
    if (folder.isEmpty()) {
        WriteLog(FormatMessageText(u"The location %1 of %2 leads to no folder here"_s, record.location, record.title));
        return false;
    }
    QString reason;
    QString rowFile;
    if (!database.GetRowFileInTheWay(folder, rowFile))
        return false;
    if (!rowFile.isEmpty())
        reason = FormatMessageText(u"%1 is another object's file"_s, rowFile);
    if (!reason.isEmpty() || !CanMakeFolder(folder, reason)) {
        WriteLog(FormatMessageText(
            u"The folder of location %1 of %2 cannot be made: %3"_s, record.location, record.title, reason));
        return false;
    }
    if (storedWithName)
        return MoveDocumentFiles(database, *stored, record, moves);
    DocumentRecord named = record;
    if (MakeSafeAccountName(named.name, AccountEntry::DataFile, false).isEmpty())
        named.name = OwnDataFileName(record);
    // Whatever is at a path already is no row's of this document: a file left behind is never taken over.
    QString name;
    if (!database.MakeUniqueDocumentName(named, true, name))
        return false;
    if (name.isEmpty()) {
        WriteLog(FormatMessageText(u"No file name can be made for %1"_s, record.title));
        return false;
    }
    record.name = name;
    return true;
}

bool PlaceAttachmentFile(
    AccountDatabase& database, const AttachmentRecord* stored, AttachmentRecord& record, FileMoves& moves)
{
    // Stored under a name made for it, as a document is, the attachment has a file of its own.
    if (MakeSafeAccountName(record.name, AccountEntry::AttachmentFile, false).isEmpty())
        record.name = OwnAttachmentFileName(record);
    const bool sameDocument = stored != nullptr && stored->documentGuid == record.documentGuid;
    QString name;
    if (!database.MakeUniqueAttachmentName(record, sameDocument ? stored->name : QString(), name))
        return false;
    if (name.isEmpty()) {
        // A new attachment of a document not stored here is stored without a file, as ever; a stored
        // one does not leave its file for a document that is not here.
        if (stored == nullptr || sameDocument)
            return true;
        WriteLog(
            FormatMessageText(u"The attachment %1 cannot follow to document %2"_s, record.name, record.documentGuid));
        return false;
    }
    if (name != MakeSafeAccountName(record.name, AccountEntry::AttachmentFile, false))
        record.name = name;
    if (stored == nullptr)
        return true;
    // Its file follows the row: renamed, or into the attachments folder of the document it moved to.
    const QString oldPath = AttachmentFileOf(database, *stored);
    const QString newPath = AttachmentFileOf(database, record);
    if (!IsFileAt(oldPath) || oldPath == newPath)
        return true;
    if (!moves.Move(oldPath, newPath))
        return false;
    return sameDocument || moves.RemoveWhenEmpty(ExtractFileFolder(oldPath));
}
