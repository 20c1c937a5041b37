#pragma once

#include <qnamespace.h>

// What a person last did in the reader's page, for telling whether a link the page follows is one
// the person chose: a pointer's click, or Enter or Space on what they moved to with Tab. Focus the
// page gave itself (autofocus, a fragment, a frame that loaded) and keys the page binds to its links
// (access keys) choose nothing, and neither do Enter and Space on such focus.
class DeliberateInput final
{
public:
    // A key went to the page.
    void KeyPressed(int key, Qt::KeyboardModifiers modifiers);
    // A button or a finger went down or up on the page.
    void Pointer();
    // The page may have moved the focus by itself: a frame navigated, a load started or ended.
    void PageMayMoveFocus();

    // Whether the input the page last acted on was the person's choice of a link.
    bool ChoseLink() const;

private:
    enum class Last
    {
        Nothing,
        Pointer,
        Key,
        // Enter or Space, on focus the person moved there themselves or not.
        ChosenActivation,
        Activation,
    };

    Last last_ = Last::Nothing;
    // The focus is where the person's Tab put it.
    bool focusChosen_ = false;
};
