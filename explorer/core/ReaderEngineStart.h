#pragma once

#include <QProcessEnvironment>

// The reader's web engine shows pages in a sandbox, which it will not start for root: started as
// root, it ends the program at once without a word. It goes without the sandbox only when asked
// to, by QTWEBENGINE_DISABLE_SANDBOX (whatever its value) or by --no-sandbox among
// QTWEBENGINE_CHROMIUM_FLAGS. The explorer never asks by itself: the reader shows documents from a
// server. True when the engine would end the program so.
bool IsReaderEngineRefusedToRoot(bool root, const QProcessEnvironment& environment);
