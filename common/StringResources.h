#pragma once

#include <QString>

#include <span>

// Identifier of a numbered English text compiled into a program.
using StringId = unsigned int;

struct StringResource
{
    StringId id;
    QStringView text;
};

// Each program hands over its own table of texts at start-up, before the first text is looked up;
// the library itself holds none, so it stays the same for every program. The table is not copied:
// it must live as long as the program (a static array does).
void SetStringResources(std::span<const StringResource> table);

// The English text of the id from the program's table; false when the table has no such id.
bool LoadStringResource(StringId id, QString& text);
