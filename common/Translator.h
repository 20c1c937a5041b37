#pragma once

#include "common/LanguageId.h"
#include "common/StringResources.h"

#include <QMap>
#include <QString>

// Translations keyed by the English text itself, so one file serves string resources, window
// texts, menu items and literal messages alike. Keys and values are kept in their escaped file
// form (TAB, LF, CR as \t \n \r, a backslash doubled, a double quote doubled).
class TranslationTable final
{
public:
    void Clear() { texts_.clear(); }

    // True only when the source has a non-empty translation; otherwise translation = source.
    bool Translate(const QString& source, QString& translation) const;

private:
    QMap<QString, QString> texts_;
};

// The program's translations, filled once at start-up and only read afterwards.
class Translator final
{
public:
    const TranslationTable& GetTable() const { return table_; }

private:
    TranslationTable table_;
};

// The translation of a string resource, the resource's own text when it has none, empty when the
// program has no such resource.
QString GetTranslatedString(StringId id);

// The translation of a literal text, or the text itself.
QString GetTranslatedText(const QString& source);
