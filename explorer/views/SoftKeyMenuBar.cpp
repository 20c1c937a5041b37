/*
 * The bar holds two tool buttons side by side; their clicks, the F1 and F2 shortcuts and the
 * choices of popup menus all end in the CommandChosen signal, the keys with the command numbers
 * Create takes from the menu. The bar stays hidden until Create succeeds. A key's state lives only
 * in its button's enabled and down flags, packed into KeyState bits when read.
 */
#include "explorer/views/SoftKeyMenuBar.h"

#include "common/Translator.h"

#include <QAction>
#include <QHBoxLayout>
#include <QMenu>
#include <QShortcut>
#include <QToolButton>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

QToolButton* MakeKey(const QString& name, QWidget* parent)
{
    auto* key = new QToolButton(parent);
    key->setObjectName(name);
    // Both keys expand alike, so they share the bar's width.
    key->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    key->setAutoRaise(true);
    key->setMinimumHeight(36);
    key->setFocusPolicy(Qt::NoFocus);
    return key;
}

} // namespace

SoftKeyMenuBar::SoftKeyMenuBar(QWidget* parent)
    : QWidget(parent)
    , leftKey_(MakeKey(u"LeftKey"_s, this))
    , rightKey_(MakeKey(u"RightKey"_s, this))
{
    setObjectName(u"SoftKeyMenuBar"_s);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(leftKey_);
    layout->addWidget(rightKey_);
    // The command is read at click time, so a later Create changes it without reconnecting.
    connect(leftKey_, &QToolButton::clicked, this, [this] { Q_EMIT CommandChosen(leftId_); });
    connect(rightKey_, &QToolButton::clicked, this, [this] { Q_EMIT CommandChosen(rightId_); });
    // Active while the bar shows in the active window; held down, a key presses once.
    for (const bool left : { true, false }) {
        auto* shortcut = new QShortcut(QKeySequence(left ? Qt::Key_F1 : Qt::Key_F2), this);
        shortcut->setAutoRepeat(false);
        // PressKey clicks the button, and a disabled button ignores the click, so a disabled key
        // ignores its shortcut too.
        connect(shortcut, &QShortcut::activated, this, [this, left] { PressKey(left); });
    }
    hide();
}

bool SoftKeyMenuBar::Create(std::span<const MenuItem> menu)
{
    if (menu.size() < 2)
        return false;
    // The menu serves only to read the translated items; it has no parent and is deleted on
    // return.
    const std::unique_ptr<QMenu> loaded(LoadMenu(menu, nullptr));
    // An item that is a separator gives the key command 0.
    leftId_ = GetMenuItemId(*loaded, 0);
    rightId_ = GetMenuItemId(*loaded, 1);
    QString text;
    if (GetMenuItemText(*loaded, 0, text))
        SetLeftKeyText(text);
    if (GetMenuItemText(*loaded, 1, text))
        SetRightKeyText(text);
    show();
    return true;
}

void SoftKeyMenuBar::SetLeftKeyTextById(StringId id)
{
    SetKeyTextById(id, true);
}

void SoftKeyMenuBar::SetKeyTextById(StringId id, bool left)
{
    SetKeyText(GetTranslatedString(id), left);
}

void SoftKeyMenuBar::SetLeftKeyText(const QString& text)
{
    SetKeyText(text, true);
}

void SoftKeyMenuBar::SetRightKeyText(const QString& text)
{
    SetKeyText(text, false);
}

void SoftKeyMenuBar::SetKeyText(const QString& text, bool left)
{
    Key(left)->setText(text);
}

quint8 SoftKeyMenuBar::GetKeyState(bool left) const
{
    const QToolButton* key = Key(left);
    // An enabled key that is not down gives 4; enabled and down, 6.
    return quint8((key->isEnabled() ? KeyEnabled : 0) | (key->isDown() ? KeyPressed : 0));
}

void SoftKeyMenuBar::SetKeyState(quint8 state, bool left)
{
    QToolButton* key = Key(left);
    key->setEnabled(state & KeyEnabled);
    // Shows the key down without clicking it.
    key->setDown(state & KeyPressed);
}

void SoftKeyMenuBar::EnableLeftKey(bool enable)
{
    // Clears the pressed bit as well.
    SetKeyState(enable ? KeyEnabled : 0, true);
}

void SoftKeyMenuBar::PressKey(bool left)
{
    Key(left)->click();
}

void SoftKeyMenuBar::ShowPopupMenu(QMenu& menu, bool left)
{
    const quint8 state = GetKeyState(left);
    SetKeyState(state | KeyPressed, left);
    const QSize size = menu.sizeHint();
    const QPoint corner = mapToGlobal(left ? rect().topLeft() : rect().topRight());
    // With the bar's top-right corner at (239, 300) and a menu 120 by 80, the menu opens at (120,
    // 220), so it spans x 120 to 239 and ends just above the bar.
    const QPoint position(left ? corner.x() : corner.x() - size.width() + 1, corner.y() - size.height());
    const QAction* chosen = menu.exec(position);
    // The enabled bit is put back as it was; the pressed bit is cleared even if it was set before.
    SetKeyState(quint8(state & ~KeyPressed), left);
    // Null when the menu was closed without a choice.
    if (chosen)
        Q_EMIT CommandChosen(chosen->data().toInt());
}
