#pragma once

#include <QString>

// A new GUID in the system's text form: 36 lower-case hexadecimal digits and hyphens, no braces.
QString GenerateGuid();
