#include "explorer/core/ReaderEngineStart.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// Only root without the sandbox turned off meets an engine that ends the program.
TEST(ReaderEngineStart, IsRefusedToRootUnlessItsSandboxIsTurnedOff)
{
    const struct
    {
        const char* what;
        bool root;
        QList<std::pair<QString, QString>> variables;
        bool refused;
    } cases[] = {
        { "a user", false, {}, false },
        { "root", true, {}, true },
        { "root, the variable set", true, { { u"QTWEBENGINE_DISABLE_SANDBOX"_s, u"1"_s } }, false },
        // The engine asks only whether the variable is there.
        { "root, the variable empty", true, { { u"QTWEBENGINE_DISABLE_SANDBOX"_s, QString() } }, false },
        { "root, the engine's flag", true, { { u"QTWEBENGINE_CHROMIUM_FLAGS"_s, u"--foo  --no-sandbox"_s } }, false },
        { "root, other flags", true, { { u"QTWEBENGINE_CHROMIUM_FLAGS"_s, u"--no-sandboxes --sandbox"_s } }, true },
    };
    for (const auto& item : cases) {
        QProcessEnvironment environment;
        for (const auto& [name, value] : item.variables)
            environment.insert(name, value);
        EXPECT_EQ(IsReaderEngineRefusedToRoot(item.root, environment), item.refused) << item.what;
    }
}

} // namespace
