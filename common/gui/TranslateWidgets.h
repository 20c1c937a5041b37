#pragma once

class QWidget;

// Translates the window's title and the texts of its labels, buttons and group boxes, and of every
// widget below it, each once. Edit fields, combo boxes and other inputs keep their contents.
void TranslateWindow(QWidget* window);

// Translates the texts of a menu's (or a menu bar's) items and of its submenus at any depth;
// separators and items without text keep what they have. A null menu is left alone.
void TranslateMenu(QWidget* menu);
