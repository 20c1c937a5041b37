#include "explorer/reader/DeliberateInput.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One step of what happens to a page: a key with its modifiers, a pointer, or the page moving on.
struct Step
{
    int key = 0;
    Qt::KeyboardModifiers modifiers = {};
    bool pointer = false;
    bool pageMoves = false;
};

Step Key(int key, Qt::KeyboardModifiers modifiers = {})
{
    return { key, modifiers };
}

const Step kPointer { 0, {}, true };
const Step kPageMoves { 0, {}, false, true };

TEST(DeliberateInputTest, OnlyAClickOrAKeyOnFocusThePersonMovedChoosesALink)
{
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        bool chose;
    } cases[] = {
        { "nothing yet", {}, false },
        { "a click", { kPointer }, true },
        { "a click after the page moved the focus", { kPageMoves, kPointer }, true },
        { "Tab, then Enter", { Key(Qt::Key_Tab), Key(Qt::Key_Return) }, true },
        { "Shift+Tab, then Enter on the keypad",
            { Key(Qt::Key_Shift), Key(Qt::Key_Backtab, Qt::ShiftModifier), Key(Qt::Key_Enter, Qt::KeypadModifier) },
            true },
        { "Tab, then Space", { Key(Qt::Key_Tab), Key(Qt::Key_Space) }, true },
        { "Tab, reading keys, then Enter",
            { Key(Qt::Key_Tab), Key(Qt::Key_Down), Key(Qt::Key_PageDown), Key(Qt::Key_End), Key(Qt::Key_Return) },
            true },
        // Focus the page gave itself: autofocus, a fragment, a frame's load.
        { "Enter on the page's focus", { Key(Qt::Key_Return) }, false },
        { "Space on the page's focus", { Key(Qt::Key_Space) }, false },
        { "Tab, the page moves on, then Enter", { Key(Qt::Key_Tab), kPageMoves, Key(Qt::Key_Return) }, false },
        { "a click, then Enter", { kPointer, Key(Qt::Key_Return) }, false },
        { "Tab, a click, then Enter", { Key(Qt::Key_Tab), kPointer, Key(Qt::Key_Return) }, false },
        // What one Enter set off may move the focus unseen: the next needs a Tab of its own.
        { "Tab, then Enter twice", { Key(Qt::Key_Tab), Key(Qt::Key_Return), Key(Qt::Key_Return) }, false },
        { "Tab, Enter, Tab, Enter", { Key(Qt::Key_Tab), Key(Qt::Key_Return), Key(Qt::Key_Tab), Key(Qt::Key_Return) },
            true },
        // Keys with Alt, Control or Meta are the page's access keys or commands.
        { "an access key", { Key(Qt::Key_Alt), Key(Qt::Key_K, Qt::AltModifier) }, false },
        { "Tab, then an access key", { Key(Qt::Key_Tab), Key(Qt::Key_K, Qt::AltModifier | Qt::ShiftModifier) }, false },
        { "Tab, an access key, then Enter", { Key(Qt::Key_Tab), Key(Qt::Key_K, Qt::AltModifier), Key(Qt::Key_Return) },
            false },
        { "Tab, then Control+Enter", { Key(Qt::Key_Tab), Key(Qt::Key_Return, Qt::ControlModifier) }, false },
        { "Control+Tab, then Enter", { Key(Qt::Key_Tab, Qt::ControlModifier), Key(Qt::Key_Return) }, false },
        { "a click, then a letter", { kPointer, Key(Qt::Key_A) }, false },
    };
    for (const Case& c : cases) {
        DeliberateInput input;
        for (const Step& step : c.steps) {
            if (step.pointer)
                input.Pointer();
            else if (step.pageMoves)
                input.PageMayMoveFocus();
            else
                input.KeyPressed(step.key, step.modifiers);
        }
        EXPECT_EQ(input.ChoseLink(), c.chose) << c.what;
    }
}

} // namespace
