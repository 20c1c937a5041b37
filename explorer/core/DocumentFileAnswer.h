#pragma once

#include <QString>

class AccountDatabase;

// The data-file path the reader asks for by document GUID: the document's data file when it
// exists, whole however long it is; empty for an empty GUID, an unknown document or a missing
// file. Nothing is downloaded.
QString AnswerDocumentFileName(AccountDatabase& database, const QString& documentGuid);
