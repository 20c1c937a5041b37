/*
 * Replaces the visible texts of widgets and menu actions with their translations. TranslateText is
 * the shared step: it skips empty text and calls the setter only when the translation differs.
 * TranslateWindow visits the window and then each descendant from one flat list. TranslateMenu
 * recurses into submenus.
 */
#include "common/gui/TranslateWidgets.h"

#include "common/Translator.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>

namespace {

template <typename Setter> void TranslateText(const QString& text, Setter set)
{
    if (text.isEmpty())
        return;
    const QString translation = GetTranslatedText(text);
    // A text with no translation comes back equal, so its widget is left untouched.
    if (translation != text)
        set(translation);
}

void TranslateWidget(QWidget* widget)
{
    if (widget->isWindow())
        TranslateText(widget->windowTitle(), [widget](const QString& t) { widget->setWindowTitle(t); });
    // An else-if chain, so a widget gets at most one text translated besides its window title.
    if (auto* label = qobject_cast<QLabel*>(widget))
        TranslateText(label->text(), [label](const QString& t) { label->setText(t); });
    else if (auto* button = qobject_cast<QAbstractButton*>(widget))
        TranslateText(button->text(), [button](const QString& t) { button->setText(t); });
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        TranslateText(group->title(), [group](const QString& t) { group->setTitle(t); });
}

} // namespace

void TranslateWindow(QWidget* window)
{
    if (!window)
        return;
    TranslateWidget(window);
    // findChildren searches at any depth, so nested widgets come without recursion here. Each
    // widget is visited once, so a translation that is itself a key is not applied a second time.
    const QList<QWidget*> descendants = window->findChildren<QWidget*>();
    for (QWidget* widget : descendants)
        TranslateWidget(widget);
}

void TranslateMenu(QWidget* menu)
{
    if (!menu)
        return;
    const QList<QAction*> actions = menu->actions();
    for (QAction* action : actions) {
        if (!action->isSeparator())
            TranslateText(action->text(), [action](const QString& t) { action->setText(t); });
        // A submenu's title is the text of its action, translated just above. A plain action
        // returns a null menu, which the check at the top stops.
        TranslateMenu(action->menu());
    }
}
