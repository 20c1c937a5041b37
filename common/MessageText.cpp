/*
 * Fills the numbered markers of message patterns and turns error codes and errno values into
 * message text. Disk problems are named in DiskProblemText's words before the system's own text is
 * used.
 */
#include "common/MessageText.h"

#include "common/DiskProblem.h"
#include "platform/ErrorText.h"

#include <cerrno>

using namespace Qt::StringLiterals;

QString FillMessageMarkers(const QString& pattern, std::span<const QString> arguments)
{
    QString result;
    result.reserve(pattern.size());
    const qsizetype count = pattern.size();
    for (qsizetype i = 0; i < count; ++i) {
        // A '%' as the last character has no digit after it and is copied as it is.
        if (pattern[i] == u'%' && i + 1 < count) {
            // Only one digit is read. A non-digit or '0' falls outside 1..n, so the '%' and that
            // character are copied unchanged.
            const int number = pattern[i + 1].unicode() - u'0';
            if (number >= 1 && number <= qsizetype(arguments.size())) {
                result += arguments[number - 1];
                ++i;
                continue;
            }
        }
        result += pattern[i];
    }
    return result;
}

void AppendErrorCode(QString& text, quint32 code)
{
    if (code == 0)
        return;
    text += FormatMessageText(GetTranslatedText(u"\n\nError Code: %1"_s), "0x"_L1 + QString::number(code, 16));
}

QString GetSystemErrorText(int code)
{
    // A full or read-only disk is said in the words that go with its fix, whoever meets it.
    if (const DiskProblem problem = DiskProblemOfErrno(code); problem != DiskProblem::None)
        return DiskProblemText(problem);
    return ErrorNumberText(code);
}

QString GetLastErrorText()
{
    // errno is read once, first, because the calls that build the text may change it.
    const int code = errno;
    return code == 0 ? QString() : GetSystemErrorText(code);
}
