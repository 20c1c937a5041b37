#pragma once

#include <QDateTime>
#include <QString>

// A text note as the explorer files it: its lines as HTML with blanks and tabs kept, a title from
// its first line, and a summary.

// Each line of the text (split at line feeds, a carriage return before one dropped) becomes one
// line of HTML, joined with CR LF: "&", "<" and ">" escaped, every blank and tab kept as typed and
// "<br />" after each. A run of blanks and tabs is hard spaces, a tab tabWidth of them, where a
// blank right before text stays a blank after a hard space, so the line can still wrap there; a
// tab between words ends in a blank too, and a lone blank between words stays one. A line that is
// empty or white space alone is "<div>&nbsp;</div>".
QString TextToHtml(const QString& text, int tabWidth);

// The date and time as a note's title begins: the short date and the time without seconds.
QString GetCurrentTimeText(const QDateTime& now);

// "<time text> <first line>": the first line of the trimmed text, cut to 100 characters, or the
// translated "Untitled" for a blank text.
QString MakeNoteTitle(const QString& text, const QDateTime& now);

// A text under 100 characters is its own summary; a longer one gives its first percent (10 for a
// percent under 10 or of 100 and more).
QString MakeSummaryText(const QString& text, int percent);
