#pragma once

#include "database/AccountFileNames.h"
#include "database/DataFileNames.h"
#include "database/IndexBase.h"
#include "database/LocationFolders.h"

#include <QSet>
#include <QString>

// The knowledge base of one account: the index database "index.db" in the account folder, the
// account's user name, stored password and "Download all data" option in META, and the paths of
// the documents' data files below the folder.
class AccountDatabase final : public IndexBase
{
public:
    AccountDatabase() = default;

    // Keeps the folder (with a trailing '/') and opens its "index.db" with the deleted-items
    // location "Deleted Items". Opening creates nothing: a folder that does not exist (a mistyped
    // path) and an index that is missing or not whole fail the open, with the fault kept (Fault)
    // and logged. The folder is kept even when the open fails.
    bool OpenFolder(const QString& folderPath);
    // What account creation does: creates the folder owner-only (with any missing folders above
    // it) and, in a folder that holds nothing yet, a new index (owner-only). An account already
    // there is opened as OpenFolder does, its knowledge base kept; a folder that holds files but no
    // index fails as one whose index is missing.
    bool CreateFolder(const QString& folderPath);
    QString GetFolder() const { return folder_; }

    // The getters give the empty text (or false) when the entry is missing or cannot be read.
    QString GetUserName();
    bool SetUserName(const QString& userName);
    // The password as stored: encrypted, see archive/PasswordEncryption.h.
    QString GetEncryptedPassword();
    bool SetEncryptedPassword(const QString& storedPassword);
    QString GetPassword();
    // False, writing nothing, when a non-empty password cannot be encrypted.
    bool SetPassword(const QString& password);
    bool GetDownloadAll();
    bool SetDownloadAll(bool downloadAll);

    // A user name and password typed on the Sync page wait apart from the folder's own until a
    // sync's login proves that they reach the folder's knowledge base: only then does the sync
    // store them as the folder's own, so a login as another user never makes the folder that
    // user's. The password is stored encrypted, as the folder's own. Typing the folder's own login
    // forgets a waiting one instead. False when either part cannot be written.
    bool SetTypedLogin(const QString& userName, const QString& password);
    // True, with both parts, when a typed login waits.
    bool GetTypedLogin(QString& userName, QString& password);
    bool ClearTypedLogin();
    // The login a full sync makes next, and the Sync page shows: the typed one while it waits,
    // else the folder's own.
    void GetNextLogin(QString& userName, QString& password);

    // The knowledge base the folder belongs to (the GUID named by the first login a sync took as
    // the folder's; empty when none has been) and the user name stored for it. False when either
    // cannot be read.
    bool GetOwnBase(QString& kbGuid, QString& userName);
    // A login a sync proved to reach the folder's knowledge base becomes the folder's own: the
    // base is kept when the folder has none yet, the user name and password are stored, and a
    // typed login that was this one is forgotten; all of it or nothing.
    bool KeepProvedLogin(const QString& kbGuid, const QString& userName, const QString& password);

    // The folder of the data files of a location ("/Notes/2009/" gives <folder>Notes/2009/; the
    // empty location and "/" give the folder itself). Locations come from the server, and files
    // are written, moved and deleted at these paths, so a location with a "." or ".." folder name
    // gives the empty text, and so does one whose folder is too deep for its files' paths to fit
    // (kMaxLocationFolderBytes); both '/' and '\' separate folder names, and each is made safe
    // (MakeSafeAccountName).
    QString GetLocationFolder(const QString& location) const;
    // The location folder followed by the document's name made safe, re-reading the stored row
    // when the record lacks either. Empty for an empty or unknown GUID and for a name that is
    // empty, "." or "..": such a document has no data file here.
    QString GetDocumentFileName(const DocumentRecord& document);
    QString GetDocumentFileNameByGuid(const QString& documentGuid);

    // "<data file folder><data file title>_Attachments/"; empty when the document has no data file
    // path.
    QString GetAttachmentsFolder(const DocumentRecord& document);

    // A data file belongs to one document, and so does the attachments folder beside it: the name
    // the document's file gets in the folder of its location is its name made safe, numbered
    // ("Note_2.ouz", "Note_3.ouz", ...) while the name or the attachments folder it brings
    // ("Note_Attachments") is another document's data file or attachments folder, an attachment's
    // file (a location may be named like a document's attachments folder) or the folder of a
    // stored location, or, with avoidExistingFiles, while anything is at either path: "n.txt"
    // beside "n.ouz" becomes "n_2.txt". Every document whose location leads to the same folder on
    // disk counts, whatever its location text ("/index.db/" and "/index_db/", "\A\" and "/A/").
    // The name is empty when the location has no folder or the name cannot be made a file name.
    // False when the other rows cannot be read. A document without a GUID (one about to be
    // created) has every row of its folder as others.
    bool MakeUniqueDocumentName(const DocumentRecord& document, bool avoidExistingFiles, QString& name);

    // A location's folder cannot be made where a row's file is, or is to be once its data comes:
    // file is the first folder on the way down to the folder (below the account folder, and from
    // the first that is not on disk yet) that is by the rows a document's data file or an
    // attachment's file; empty when there is none. False when the rows cannot be read.
    bool GetRowFileInTheWay(const QString& folder, QString& file);

    // An attachment's file belongs to one attachment, too: the name its file gets in its document's
    // attachments folder is keptName (the name its row has there) while that is still no other row's
    // and is the attachment's name made safe or a numbering of it; else the name made safe, numbered
    // while another row has a file of that name there (an attachment of any document whose
    // attachments folder it is, or a document filed in that folder as a location) or anything else
    // is at that path, so that no file left behind is taken over. Empty when the document is not
    // stored or has no data file path, or the name cannot be made a file name. False when the other
    // rows cannot be read.
    bool MakeUniqueAttachmentName(const AttachmentRecord& attachment, const QString& keptName, QString& name);

    // Whether a row names the file at the path (below the account folder): a document's data file,
    // or the file of an attachment in its document's attachments folder. False when the rows
    // cannot be read.
    bool IsRowFile(const QString& path, bool& named);

private:
    // Sets the freshly opened connection up for what is kept of its rows.
    bool AttachKeptNames();
    // Adds the file names of the attachments but exceptGuid of the documents whose attachments
    // folder is the folder.
    bool AddAttachmentFileNamesIn(const QString& folder, const QString& exceptGuid, QSet<QString>& names);

    QString folder_;
    LocationFolders locationFolders_ { [this](const QString& location) { return GetLocationFolder(location); } };
    DataFileNames dataFileNames_ { locationFolders_,
        [this](const QString& location) { return GetLocationFolder(location); },
        [this](const QString& folder, const QString& name) {
            return MakeSafeAccountName(name, AccountEntry::DataFile, folder == folder_);
        } };
};
