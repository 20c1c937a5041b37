/*
 * Builds the main window's File menu from one command table, either for display with its sync item
 * naming the action it would take, or only to read one command's caption.
 */
#include "explorer/window/MainMenus.h"

#include "common/Translator.h"
#include "explorer/core/ExplorerStrings.h"

#include <QAction>
#include <QMenu>

#include <memory>

namespace {

constexpr MenuItem kFileMenu[] = {
    { IdmAbout, u"About..." },
    {},
    { IdmAccountManager, u"Account Manager..." },
    {},
    { IdmNewNote, u"New Note..." },
    { IdmPhoto, u"Photo" },
    {},
    { IdmRefreshAll, u"Refresh All" },
    {},
    { IdmStopSync, u"Stop Sync" },
    {},
    { IdmExit, u"Exit" },
};

} // namespace

QMenu* BuildFileMenu(bool syncRunning, QWidget* parent)
{
    QMenu* menu = LoadMenu(kFileMenu, parent);
    menu->setObjectName(ControlName(IdrFileMenu));
    // The sync item's caption is set here, so the table's "Stop Sync" text never shows as is.
    FindMenuItem(*menu, IdmStopSync)->setText(GetTranslatedString(syncRunning ? IdsStopSync : IdsStartSync));
    return menu;
}

QString GetFileMenuItemText(int commandId)
{
    // Built without a parent, this menu is owned here alone and deleted on return.
    const std::unique_ptr<QMenu> menu(LoadMenu(kFileMenu, nullptr));
    const QAction* item = FindMenuItem(*menu, commandId);
    // An unknown command gives an empty caption.
    return item ? item->text() : QString();
}
