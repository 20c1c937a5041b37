#include "platform/ErrorText.h"

#include <cstring>

QString ErrorNumberText(int error)
{
    // strerrordesc_np gives the English text and nothing for an unknown code, unlike strerror.
    const char* description = strerrordesc_np(error);
    return description ? QString::fromUtf8(description) : QString();
}
