#pragma once

#include <QString>

// The system's words for an errno value, in English; empty when the system has none.
QString ErrorNumberText(int error);
