#pragma once

#include <QString>

// How a text from outside (a title, a folder or account name) is drawn: its directional formatting
// characters (the embeddings, overrides and isolates U+202A-U+202E and U+2066-U+2069) are shown as
// U+FFFD, so that a name cannot reorder its own letters ("invoice_<U+202E>fdp.exe" would read
// "invoice_exe.pdf") and the reader sees that something was there. The stored text is never changed.
QString TextForDisplay(const QString& text);
