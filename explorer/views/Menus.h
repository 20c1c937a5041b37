#pragma once

#include <QString>
#include <QStringView>

#include <span>

class QAction;
class QMenu;
class QWidget;

// A menu as the explorer defines it: items with their command numbers and English texts, an item
// numbered 0 being a separator. Menus are translated when they are built.
struct MenuItem
{
    int id = 0;
    QStringView text;
};

// A translated menu of the items, owned by the parent. Each item's action carries its number as
// data and as object name.
QMenu* LoadMenu(std::span<const MenuItem> items, QWidget* parent);

// The text of the item at the position: false for a separator, an empty text or no such item.
bool GetMenuItemText(const QMenu& menu, int position, QString& text);
// The number of the item at the position; 0 when there is none.
int GetMenuItemId(const QMenu& menu, int position);
// The item with the number; null when the menu has none.
QAction* FindMenuItem(const QMenu& menu, int id);
