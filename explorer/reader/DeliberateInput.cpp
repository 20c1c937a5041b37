#include "DeliberateInput.h"

namespace {

bool IsModifierKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
    case Qt::Key_Super_L:
    case Qt::Key_Super_R:
    case Qt::Key_Hyper_L:
    case Qt::Key_Hyper_R:
    case Qt::Key_CapsLock:
    case Qt::Key_NumLock:
        return true;
    default:
        return false;
    }
}

} // namespace

void DeliberateInput::KeyPressed(int key, Qt::KeyboardModifiers modifiers)
{
    // A modifier on its own is half of what the person does next.
    if (IsModifierKey(key))
        return;
    // With these held a key is the page's own (an access key) or a command, never a move of the
    // focus that the person can see coming.
    const bool plain = (modifiers & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) == 0;
    if (plain && (key == Qt::Key_Tab || key == Qt::Key_Backtab)) {
        focusChosen_ = true;
        last_ = Last::Key;
        return;
    }
    if (plain && (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        last_ = focusChosen_ ? Last::ChosenActivation : Last::Activation;
        // What the key set off (a fragment, a frame's load) may move the focus unseen.
        focusChosen_ = false;
        return;
    }
    last_ = Last::Key;
    if (!plain)
        focusChosen_ = false;
}

void DeliberateInput::Pointer()
{
    last_ = Last::Pointer;
    focusChosen_ = false;
}

void DeliberateInput::PageMayMoveFocus()
{
    focusChosen_ = false;
}

bool DeliberateInput::ChoseLink() const
{
    return last_ == Last::Pointer || last_ == Last::ChosenActivation;
}
