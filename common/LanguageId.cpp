/*
 * Maps the POSIX locale that names the message language to a LangId. The first non-empty value of
 * LC_ALL, LC_MESSAGES and LANG is cut at its codeset or modifier. It is looked up whole in a fixed
 * table, then by its bare language, and falls back to English (United States). MapLanguageId then
 * folds the Chinese variants onto the ids of the translations that exist.
 */
#include "common/LanguageId.h"

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <iterator>

namespace {

// One table row: a locale name and the identifier it maps to.
struct LocaleLanguage
{
    const char* name; // language, or language_TERRITORY as in POSIX locale names
    LangId id;
};

// A name with a territory is looked up first; the bare language gives its primary variant.
constexpr LocaleLanguage kLocaleLanguages[] = {
    { "af", 0x0436 },
    { "ar", 0x0401 },
    { "ar_EG", 0x0C01 },
    { "ar_SA", 0x0401 },
    { "be", 0x0423 },
    { "bg", 0x0402 },
    { "bn", 0x0445 },
    { "ca", 0x0403 },
    { "cs", 0x0405 },
    { "da", 0x0406 },
    { "de", 0x0407 },
    { "de_AT", 0x0C07 },
    { "de_CH", 0x0807 },
    { "de_LI", 0x1407 },
    { "de_LU", 0x1007 },
    { "el", 0x0408 },
    { "en", 0x0409 },
    { "en_AU", 0x0C09 },
    { "en_CA", 0x1009 },
    { "en_GB", 0x0809 },
    { "en_IE", 0x1809 },
    { "en_IN", 0x4009 },
    { "en_NZ", 0x1409 },
    { "en_SG", 0x4809 },
    { "en_ZA", 0x1C09 },
    { "es", 0x0C0A },
    { "es_AR", 0x2C0A },
    { "es_CL", 0x340A },
    { "es_CO", 0x240A },
    { "es_MX", 0x080A },
    { "es_US", 0x540A },
    { "et", 0x0425 },
    { "eu", 0x042D },
    { "fa", 0x0429 },
    { "fi", 0x040B },
    { "fr", 0x040C },
    { "fr_BE", 0x080C },
    { "fr_CA", 0x0C0C },
    { "fr_CH", 0x100C },
    { "fr_LU", 0x140C },
    { "he", 0x040D },
    { "hi", 0x0439 },
    { "hr", 0x041A },
    { "hu", 0x040E },
    { "hy", 0x042B },
    { "id", 0x0421 },
    { "is", 0x040F },
    { "it", 0x0410 },
    { "it_CH", 0x0810 },
    { "ja", 0x0411 },
    { "ka", 0x0437 },
    { "kk", 0x043F },
    { "ko", 0x0412 },
    { "lt", 0x0427 },
    { "lv", 0x0426 },
    { "mk", 0x042F },
    { "ms", 0x043E },
    { "nb", 0x0414 },
    { "nl", 0x0413 },
    { "nl_BE", 0x0813 },
    { "nn", 0x0814 },
    { "no", 0x0414 },
    { "pl", 0x0415 },
    { "pt", 0x0816 },
    { "pt_BR", 0x0416 },
    { "ro", 0x0418 },
    { "ru", 0x0419 },
    { "sk", 0x041B },
    { "sl", 0x0424 },
    { "sq", 0x041C },
    { "sr", 0x281A },
    { "sv", 0x041D },
    { "sv_FI", 0x081D },
    { "sw", 0x0441 },
    { "ta", 0x0449 },
    { "th", 0x041E },
    { "tr", 0x041F },
    { "uk", 0x0422 },
    { "ur", 0x0420 },
    { "vi", 0x042A },
    { "zh", 0x0804 },
    { "zh_CN", 0x0804 },
    { "zh_HK", 0x0C04 },
    { "zh_MO", 0x1404 },
    { "zh_SG", 0x1004 },
    { "zh_TW", 0x0404 },
};

constexpr LangId kEnglishUnitedStates = 0x0409;

// A linear search with an exact, case-sensitive byte compare, so "en_us" misses where "en_US"
// would match. On a miss, id is left untouched, so the caller's default stands.
bool FindLocaleLanguage(QByteArrayView name, LangId& id)
{
    const auto found = std::find_if(std::begin(kLocaleLanguages), std::end(kLocaleLanguages),
        [name](const LocaleLanguage& entry) { return name == QByteArrayView(entry.name); });
    if (found == std::end(kLocaleLanguages))
        return false;
    id = found->id;
    return true;
}

QByteArray GetMessagesLocaleName()
{
    // The order is POSIX precedence: LC_ALL over LC_MESSAGES over LANG. A variable that is set but
    // empty counts as unset.
    for (const char* variable : { "LC_ALL", "LC_MESSAGES", "LANG" }) {
        QByteArray value = qgetenv(variable);
        if (!value.isEmpty())
            return value;
    }
    return {};
}

} // namespace

LangId GetUserDefaultLangID()
{
    // "zh_TW.UTF-8@variant": the codeset and modifier say nothing about the language.
    QByteArray name = GetMessagesLocaleName();
    // Cuts at the first '.', else at the first '@': "zh_TW.UTF-8@x" gives "zh_TW", and "sr@latin"
    // gives "sr".
    const qsizetype end = name.indexOf('.') >= 0 ? name.indexOf('.') : name.indexOf('@');
    if (end >= 0)
        name.truncate(end);
    // The default stays when nothing matches. That covers "C", "POSIX" and an empty name, none of
    // which is in the table.
    LangId id = kEnglishUnitedStates;
    if (!FindLocaleLanguage(name, id)) {
        const qsizetype territory = name.indexOf('_');
        // territory > 0 skips a name that begins with '_', which has no language part to try.
        // "de_DE" misses whole and then finds "de", 0x0407.
        if (territory > 0)
            FindLocaleLanguage(QByteArrayView(name).first(territory), id);
    }
    return id;
}

LangId MapLanguageId(LangId id)
{
    // For example, a "zh_HK" locale gets 0x0C04 from the table and 0x0404 here. "zh_SG" gets
    // 0x1004 and then 0x0804.
    switch (id) {
    case 0x0C04:
    case 0x0404:
    case 0x1404:
        return 0x0404;
    case 0x0804:
    case 0x1004:
        return 0x0804;
    default:
        return id;
    }
}
