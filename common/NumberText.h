#pragma once

#include <QString>

// Decimal text, '-' in front of negative values.
QString IntToString(qint32 value);
QString Int64ToString(qint64 value);

// The value's 32 bits read as unsigned, in lower-case hexadecimal without leading zeros; "0x" in
// front with the prefix (-1 gives ffffffff).
QString IntToHexString(quint32 value, bool prefix);
// Upper-case hexadecimal padded with zeros to the width; "0x" in front with the prefix (a colour
// value 255 at width 6 gives 0000FF).
QString IntToHexString(quint32 value, int width, bool prefix);

// Reads hexadecimal digits: an optional "0x" in any letter case, then white space is trimmed at both
// ends, then digits are read up to the first character that is not one. Overflow wraps modulo 2^32;
// no digits give 0. The prefix is tested before trimming, so " 0x1F" gives 0.
quint32 HexStringToInt(const QString& text);
