#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The list of texts every part of the system passes around: lines, path parts, split results.
using StringArray = QStringList;

// Splits the text at every separator. One separator at the very start is skipped and a separator
// at the very end gives no item after it, while empty items between two separators stay, so
// "/a/b/" gives a and b, and "a//b" gives a, "" and b. A text that is only the separator gives one
// empty item; an empty text gives none. Split at line feeds, each line loses a trailing carriage
// return, so CR LF text splits into clean lines.
StringArray SplitString(const QString& text, QChar separator);

// The same rules with a separator text (" /" splits a command line into its options). An empty
// separator gives the whole text as one item.
StringArray SplitStringByText(const QString& text, const QString& separator, Qt::CaseSensitivity sensitivity);

// The items with the delimiter between each two neighbours.
QString JoinStrings(const StringArray& items, const QString& delimiter = {});

// Drops every item that holds nothing but white space; the items that stay are left untrimmed.
void RemoveEmptyItems(StringArray& items);

// For items of the form name=value: the rest of the first item that begins with name + "=",
// compared without regard to case; empty when there is none.
QString GetValueByName(const StringArray& items, const QString& name);

// Index of the first occurrence of the sought text, without regard to case; -1 when there is none.
// An empty sought text is found at the start. The 8-bit forms fold the case of Latin-1 letters.
qsizetype FindNoCase(const QString& text, const QString& sought);
qsizetype FindNoCase(const QByteArray& text, const QByteArray& sought);

// True when the text contains the sought text, without regard to case.
bool StrStrNoCase(const QString& text, const QString& sought);
bool StrStrNoCase(const QByteArray& text, const QByteArray& sought);

// FindNoCase from the start index on; the result is an index into the whole text. A start outside
// the text (below 0 or beyond its end) finds nothing.
qsizetype StringFindNoCase(const QString& text, const QString& sought, qsizetype start);
qsizetype StringFindNoCase(const QByteArray& text, const QByteArray& sought, qsizetype start);

// Makes line ends plain line feeds, in place: a lone CR becomes LF, a CR before an LF is dropped
// (kept when keepCr is set), and zero characters are dropped.
void NormalizeLineEnds(QString& text, bool keepCr);
void NormalizeLineEnds(QByteArray& bytes, bool keepCr);

// Rewrites every line end as CR LF: carriage returns are removed, then each LF becomes CR LF.
void ConvertLineEndsToCrLf(QString& text);
