/*
 * Returns freed heap memory to the system through glibc's malloc_trim.
 */
#include "platform/FreedMemory.h"

#include <malloc.h>

void ReturnFreedMemory()
{
    malloc_trim(0);
}
