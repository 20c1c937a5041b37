#pragma once

#include <QtGlobal>

// A language identifier as translation folders are named: primary language in the low 10 bits,
// sub-language above them (0x0409 English (United States), 0x0804 Chinese (PRC)).
using LangId = quint16;

// The user's language, from the locale that names the language of messages (LC_ALL, else
// LC_MESSAGES, else LANG). "C", "POSIX", an unset or unknown locale give 0x0409.
LangId GetUserDefaultLangID();

// Folds the Chinese variants onto the two translations that exist: Hong Kong and Macao read the
// Taiwan texts (0x0404), Singapore the PRC texts (0x0804). Every other id is returned unchanged.
LangId MapLanguageId(LangId id);
