/*
 * Converts integers to decimal and hexadecimal text and reads hexadecimal text back. HexDigitValue
 * is the digit test that ends a read.
 */
#include "common/NumberText.h"

using namespace Qt::StringLiterals;

namespace {

int HexDigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'a' && c <= u'f')
        return c - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

QString IntToString(qint32 value)
{
    return QString::number(value);
}

QString Int64ToString(qint64 value)
{
    return QString::number(value);
}

QString IntToHexString(quint32 value, bool prefix)
{
    const QString digits = QString::number(value, 16);
    return prefix ? u"0x"_s + digits : digits;
}

QString IntToHexString(quint32 value, int width, bool prefix)
{
    // arg pads to the width with zeros but never cuts: 0x12345 at width 4 gives "12345".
    const QString digits = u"%1"_s.arg(value, width, 16, QChar(u'0')).toUpper();
    return prefix ? u"0x"_s + digits : digits;
}

quint32 HexStringToInt(const QString& text)
{
    QStringView rest(text);
    if (rest.startsWith(u"0x", Qt::CaseInsensitive))
        rest = rest.mid(2);
    // Trimming comes after the prefix test, so "0x 1f" reads as "1f", which is 31.
    rest = rest.trimmed();
    quint32 value = 0;
    for (const QChar c : rest) {
        const int digit = HexDigitValue(c.unicode());
        if (digit < 0)
            break;
        // Unsigned arithmetic wraps, so "1FFFFFFFF" keeps only the low 32 bits, FFFFFFFF.
        value = value * 16 + quint32(digit);
    }
    return value;
}
