#pragma once

#include <QtGlobal>

// The parts of a document a data call asks for or a reply carries; attachments know the first two.
enum DocumentPart : quint32
{
    DocumentPartInfo = 1,
    DocumentPartData = 2,
    DocumentPartParams = 4,
    DocumentPartAll = 7,
};

using DocumentPartFlags = quint32;
