#pragma once

#include <QByteArray>
#include <QString>

// The pages of the documents the explorer writes itself: text notes and photo notes. Pages are
// UTF-16 text and say so ("charset=unicode"); the reader serves them as UTF-8.

// The "meta.xml" every new data file carries, as these bytes.
QByteArray NewDataFileMetaXml();

// The note page around the note's text as HTML (TextToHtml with tabs of four).
QString NoteTextToHtml(const QString& title, const QString& text);

// The photo page: the picture "index_files/<file name>" centred, the time text below it.
QString FillPhotoTemplate(const QString& title, const QString& fileName, const QString& timeText);
