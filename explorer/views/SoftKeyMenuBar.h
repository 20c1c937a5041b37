#pragma once

#include "common/StringResources.h"
#include "explorer/views/Menus.h"

#include <QWidget>

class QMenu;
class QToolButton;

// The bar of two soft keys under every window and dialog of the explorer, made from the window's
// menu: the left key runs the menu's first item, the right key its second, each captioned with
// its item's translated text. The window may change the left key's caption and enabling, and open
// a popup menu above either key. The phone's soft keys are keys of the keyboard as well, with the
// key codes of F1 and F2: those press them in the bar's window. They take no focus, so Tab stays
// among the window's controls.
class SoftKeyMenuBar final : public QWidget
{
    Q_OBJECT

public:
    // A key's state bits.
    enum KeyState : quint8
    {
        KeyPressed = 2,
        KeyEnabled = 4,
    };

    explicit SoftKeyMenuBar(QWidget* parent = nullptr);

    // Takes the keys' commands and captions from the menu; a menu of fewer than two items makes
    // no bar, which then stays hidden. An item without text leaves its key's caption as it was.
    bool Create(std::span<const MenuItem> menu);

    void SetLeftKeyTextById(StringId id);
    void SetKeyTextById(StringId id, bool left);
    void SetLeftKeyText(const QString& text);
    void SetRightKeyText(const QString& text);
    void SetKeyText(const QString& text, bool left);

    quint8 GetKeyState(bool left) const;
    void SetKeyState(quint8 state, bool left);
    void EnableLeftKey(bool enable);
    // The command the key runs: the menu's first item for the left key, its second for the right.
    int GetKeyCommand(bool left) const { return left ? leftId_ : rightId_; }
    // As a click on the key: nothing while it is disabled.
    void PressKey(bool left);

    // Opens the menu above the key, left-aligned with the bar for the left key, right-aligned for
    // the right one, showing the key pressed meanwhile. The chosen item's command is sent on.
    void ShowPopupMenu(QMenu& menu, bool left);

Q_SIGNALS:
    // A key was pressed or a popup item chosen.
    void CommandChosen(int commandId);

private:
    QToolButton* Key(bool left) const { return left ? leftKey_ : rightKey_; }

    QToolButton* leftKey_ = nullptr;
    QToolButton* rightKey_ = nullptr;
    int leftId_ = 0;
    int rightId_ = 0;
};
