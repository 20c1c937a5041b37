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

    // Adds the "source=translation" lines of a translation file; a key read again replaces its
    // earlier value. Lines are trimmed; empty lines, lines that begin with ';' and lines without
    // '=' are skipped; the key ends at the first '='. False when the file cannot be read.
    bool LoadFile(const QString& path);

    // True only when the source has a non-empty translation; otherwise translation = source.
    bool Translate(const QString& source, QString& translation) const;

private:
    QMap<QString, QString> texts_;
};

// The program's translations, filled once at start-up and only read afterwards.
class Translator final
{
public:
    // Clears the table, then loads "globals.ini", "share.ini" and the program's own file
    // ("<program file title>.ini") from the product's language folder, later keys replacing earlier
    // ones. Nothing is loaded unless the program's own file exists; the result is its load's.
    bool Load(const QString& productName);

    const TranslationTable& GetTable() const { return table_; }

private:
    TranslationTable table_;
};

// Load of the program's one translator, at start-up.
bool LoadTranslations(const QString& productName);

// The translation of a string resource, the resource's own text when it has none, empty when the
// program has no such resource.
QString GetTranslatedString(StringId id);

// The translation of a literal text, or the text itself.
QString GetTranslatedText(const QString& source);

// The shipped "translations.ini" (section "Common") may rename the product ("ProductName", default
// "Scrivlet") and move the translations folder ("Path", relative to the folder of the ini file;
// default "translations/" among the shipped files).
QString GetTranslationProductName();
// Ends with '/'; empty when there are no translations at all.
QString GetTranslationsFolder();

// The language chosen for the product (the product of "translations.ini" when empty): the DWORD
// value named by the product under the user's "Software\Korvane\NuoTranslations" key, or the
// user's default language when it is 0 or missing, mapped by MapLanguageId.
LangId GetTranslationLanguage(const QString& productName);

// The translations folder + the language id in decimal + '/', when that folder exists; else empty.
QString GetLanguageFolder(const QString& productName);
