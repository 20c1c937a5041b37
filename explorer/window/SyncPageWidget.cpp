/*
 * Builds the sync page: its controls are created with the page as parent, so Qt deletes them with
 * it, and are kept for the accessors through which the main window reads the login and the
 * Download all choice.
 */
#include "explorer/window/SyncPageWidget.h"

#include "explorer/core/ResourceIds.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

SyncPageWidget::SyncPageWidget(QWidget* parent)
    : QWidget(parent)
    , userName_(WithControlId(new QLineEdit(this), IdcUserNameEdit))
    , password_(WithControlId(new QLineEdit(this), IdcPasswordEdit))
    , downloadAll_(WithControlId(new QCheckBox(u"Download all data"_s, this), IdcDownloadAll))
    , syncNow_(WithControlId(new QPushButton(u"Sync Now"_s, this), IdcSyncNow))
{
    setObjectName(u"SyncPage"_s);
    // The password is masked while typed.
    password_->setEchoMode(QLineEdit::Password);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addWidget(WithControlId(new QLabel(u"User Name:"_s, this), IdcUserNameLabel));
    layout->addWidget(userName_);
    layout->addWidget(WithControlId(new QLabel(u"Password"_s, this), IdcPasswordLabel));
    layout->addWidget(password_);
    layout->addWidget(downloadAll_);
    layout->addWidget(syncNow_);
    // The stretch takes the page's spare height, keeping the controls together at the top.
    layout->addStretch();
}
