#include "explorer/views/ExplorerDialog.h"

#include "common/gui/TranslateWidgets.h"
#include "explorer/core/ResourceIds.h"
#include "explorer/views/SoftKeyMenuBar.h"
#include "explorer/views/WindowSize.h"

#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

namespace {

// Phone-like: a dialog is as tall as it is useful on a small screen, never full-screen here, and
// never beyond the screen.
constexpr QSize kDialogSize(360, 440);

} // namespace

ExplorerDialog::ExplorerDialog(int dialogId, const QString& title, QWidget* parent)
    : QDialog(parent)
    , menuBar_(new SoftKeyMenuBar(this))
{
    setObjectName(ControlName(dialogId));
    setWindowTitle(title);
    ResizeWithinScreen(*this, kDialogSize);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    content_ = new QVBoxLayout;
    content_->setContentsMargins(8, 8, 8, 8);
    content_->setSpacing(8);
    outer->addLayout(content_, 1);
    outer->addWidget(menuBar_);
    connect(menuBar_, &SoftKeyMenuBar::CommandChosen, this, &ExplorerDialog::OnCommand);
}

bool ExplorerDialog::CreateDialogMenuBar(std::span<const MenuItem> menu)
{
    TranslateWindow(this);
    return menuBar_->Create(menu);
}

void ExplorerDialog::ShowNotice(const QString& text)
{
    if (!notice_) {
        notice_ = WithControlId(new QLabel(this), IdcNotice);
        notice_->setTextFormat(Qt::PlainText);
        notice_->setWordWrap(true);
        notice_->setMargin(4);
        content_->insertWidget(0, notice_);
    }
    notice_->setText(text);
    notice_->setVisible(!text.isEmpty());
}

void ExplorerDialog::OnCommand(int commandId)
{
    if (commandId == IdOkCommand)
        OnOK();
    else if (commandId == IdCancelCommand)
        done(IdCancelCommand);
}

void ExplorerDialog::OnOK()
{
    done(IdOkCommand);
}

bool ExplorerDialog::event(QEvent* event)
{
    // Without a window manager nothing else would give it the keys back, F1 and F2 among them.
    if (event->type() == QEvent::WindowUnblocked)
        activateWindow();
    return QDialog::event(event);
}

void ExplorerDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A person types at once: without a control of its choosing, the keys go to the first one.
    if (!focusWidget())
        focusNextChild();
}

void ExplorerDialog::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (enter && modifiers == Qt::NoModifier && menuBar_->GetKeyCommand(true) == IdOkCommand) {
        menuBar_->PressKey(true);
        return;
    }
    QDialog::keyPressEvent(event);
}

void ExplorerDialog::accept()
{
    OnCommand(IdOkCommand);
}

void ExplorerDialog::reject()
{
    OnCommand(IdCancelCommand);
}
