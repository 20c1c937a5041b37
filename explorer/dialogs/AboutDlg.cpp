/*
 * Builds the About dialog: the application's icon at 48 by 48 beside the version text, above an OK
 * button that accepts. Every widget gets an object name, and translation runs once all of them
 * exist.
 */
#include "explorer/dialogs/AboutDlg.h"

#include "common/gui/TranslateWidgets.h"
#include "explorer/core/ResourceIds.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

AboutDlg::AboutDlg(QWidget* parent)
    : QDialog(parent)
{
    // The object name comes from the dialog's resource id.
    setObjectName(ControlName(IddAbout));
    setWindowTitle(u"About"_s);
    auto* icon = new QLabel(this);
    icon->setObjectName(u"Icon"_s);
    // Uses whatever icon the application has set for its windows.
    icon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    auto* text = new QLabel(u"NuoVault Mobile 1.0 beta1"_s, this);
    text->setObjectName(u"Version"_s);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setObjectName(u"Buttons"_s);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    row->addWidget(icon);
    // Stretch 1 gives the text all the width the icon does not need.
    row->addWidget(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addLayout(row);
    layout->addWidget(buttons);
    // Runs last, so every label and button above is already there to be translated.
    TranslateWindow(this);
}
