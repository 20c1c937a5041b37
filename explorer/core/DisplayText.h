#pragma once

#include <QString>

// How a text from outside (a title, a folder or account name) is drawn: its directional formatting
// characters (the embeddings, overrides and isolates U+202A-U+202E and U+2066-U+2069) are shown as
// U+FFFD, so that a name cannot reorder its own letters ("invoice_<U+202E>fdp.exe" would read
// "invoice_exe.pdf") and the reader sees that something was there. The stored text is never changed.
QString TextForDisplay(const QString& text);

// Names from the server may be megabytes long. Where one is drawn whole, at most this many
// characters of it are: its start and its end around an ellipsis, so that laying it out stays
// cheap and both ends stay in reach.
inline constexpr qsizetype kMaxShownNameLength = 200;
QString ShortenForDisplay(const QString& name);
