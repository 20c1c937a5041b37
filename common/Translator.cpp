#include "common/Translator.h"

using namespace Qt::StringLiterals;

namespace {

Translator& GetTranslator()
{
    static Translator translator;
    return translator;
}

QString EscapeTranslationText(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size());
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'\t':
            escaped += "\\t"_L1;
            break;
        case u'\n':
            escaped += "\\n"_L1;
            break;
        case u'\r':
            escaped += "\\r"_L1;
            break;
        case u'"':
            escaped += "\"\""_L1;
            break;
        case u'\\':
            escaped += "\\\\"_L1;
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

QString UnescapeTranslationText(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        const QChar next = i + 1 < text.size() ? text[i + 1] : QChar();
        if (c == u'\\' && (next == u'\\' || next == u'r' || next == u'n' || next == u't')) {
            plain += next == u'r' ? u'\r' : next == u'n' ? u'\n' : next == u't' ? u'\t' : u'\\';
            ++i;
        } else if (c == u'"' && next == u'"') {
            plain += c;
            ++i;
        } else {
            plain += c;
        }
    }
    return plain;
}

} // namespace

bool TranslationTable::Translate(const QString& source, QString& translation) const
{
    translation = source;
    if (source.isEmpty())
        return false;
    const auto found = texts_.constFind(EscapeTranslationText(source));
    if (found == texts_.constEnd())
        return false;
    const QString text = UnescapeTranslationText(*found);
    if (text.isEmpty())
        return false;
    translation = text;
    return true;
}

QString GetTranslatedString(StringId id)
{
    QString resource;
    if (!LoadStringResource(id, resource))
        return {};
    QString text;
    GetTranslator().GetTable().Translate(resource, text);
    return text;
}

QString GetTranslatedText(const QString& source)
{
    QString text;
    GetTranslator().GetTable().Translate(source, text);
    return text;
}
