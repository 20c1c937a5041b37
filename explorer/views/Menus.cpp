/*
 * Builds menus from MenuItem tables and finds their items again, by position or by the command
 * number each action keeps as its data.
 */
#include "explorer/views/Menus.h"

#include "common/gui/TranslateWidgets.h"
#include "explorer/core/ResourceIds.h"

#include <QAction>
#include <QMenu>

QMenu* LoadMenu(std::span<const MenuItem> items, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    for (const MenuItem& item : items) {
        // A separator's text is ignored.
        if (item.id == 0) {
            menu->addSeparator();
            continue;
        }
        QAction* action = menu->addAction(item.text.toString());
        action->setData(item.id);
        action->setObjectName(ControlName(item.id));
    }
    TranslateMenu(menu);
    return menu;
}

bool GetMenuItemText(const QMenu& menu, int position, QString& text)
{
    // QList::value gives null for a position out of range, so a bad position yields false.
    const QAction* action = menu.actions().value(position);
    if (!action || action->isSeparator() || action->text().isEmpty())
        return false;
    text = action->text();
    return true;
}

int GetMenuItemId(const QMenu& menu, int position)
{
    const QAction* action = menu.actions().value(position);
    // A separator carries no data, so it reads as 0, the same as a position with no item.
    return action ? action->data().toInt() : 0;
}

QAction* FindMenuItem(const QMenu& menu, int id)
{
    const QList<QAction*> actions = menu.actions();
    const auto found = std::find_if(actions.begin(), actions.end(),
        [id](const QAction* action) { return !action->isSeparator() && action->data().toInt() == id; });
    return found == actions.end() ? nullptr : *found;
}
