#pragma once

#include "database/IndexBase.h"
#include "database/Records.h"
#include "sync/DocumentPartFlags.h"

#include <QString>

// Whose part stands where this side's and the server's MD5 texts of a document's or attachment's
// part differ. A part that only one side changed since this side last had the server's state is
// that side's, whatever the clocks say: the server's clock may run minutes ahead of this one's. Only
// a part changed on both sides (or one whose last state from the server is not known here) goes
// to the side that changed it last, the server on a tie.

struct PartsDecision
{
    // The server's part replaces the one here.
    DocumentPartFlags toLocal = 0;
    // The part here goes to the server.
    DocumentPartFlags toServer = 0;
    // Of those, the parts decided by their times.
    DocumentPartFlags byTime = 0;
    // Parts that must be decided by their times while the server's time cannot be read (a missing
    // member, a text that is no time): neither side's may be taken, so the object fails until it can.
    DocumentPartFlags undecided = 0;
};

// The MD5 texts of the record's three parts.
DocumentPartDigests DigestsOf(const DocumentRecord& record);

// serverSeen: the server's parts as this side last had them; null when they are not known.
PartsDecision DecideDocumentParts(
    const DocumentRecord& local, const DocumentRecord& server, const DocumentPartDigests* serverSeen);

// For a stored document: one that is no local change holds the server's parts as it last had
// them, but one marked sent (version 0) takes none of the parts it posted back from a server that
// still holds, in all of them, what the post replaced. For a local change they are the ones the
// database kept, or the ones a post noted (IndexBase::NoteDocumentPost) once the server shows that
// post landed: it no longer holds, in every part posted, what the post replaced. A failed read
// leaves every differing part undecided.
PartsDecision DecideWithStoredDocument(IndexBase& database, const DocumentRecord& stored, const DocumentRecord& server);
// Attachments are never sent, so there is nothing kept of them: a local change is decided by times.
PartsDecision DecideWithStoredAttachment(const AttachmentRecord& stored, const AttachmentRecord& server);

// The same for the server's object and the row of its GUID; every part goes to an object not
// stored here.
PartsDecision DecideWithLocalDocument(IndexBase& database, const DocumentRecord& server);
PartsDecision DecideWithLocalAttachment(IndexBase& database, const AttachmentRecord& server);

// Logs that the parts of the object cannot be decided, naming it.
void LogUndecidedParts(DocumentPartFlags parts, const QString& displayName);
