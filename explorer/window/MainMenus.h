#pragma once

#include "explorer/core/ResourceIds.h"
#include "explorer/views/Menus.h"

class QMenu;
class QString;
class QWidget;

// The main window's soft keys: the left key, whose caption each page sets, and the File menu.
inline constexpr MenuItem kMainMenu[] = { { IdmLeftKey, u"Left" }, { IdmFile, u"File" } };

// The File menu, translated; its sync item reads "Stop Sync" while a sync runs, else "Start Sync".
QMenu* BuildFileMenu(bool syncRunning, QWidget* parent);
// The translated caption of a File menu command, by which what it opens is titled.
QString GetFileMenuItemText(int commandId);
