#pragma once

#include "explorer/views/Menus.h"

#include <QDialog>

class QLabel;
class QVBoxLayout;
class SoftKeyMenuBar;

// A dialog of the explorer: its controls stacked in the content area with 8-pixel margins and
// spacing, the soft-key bar made from the dialog's menu below them. OK (1) and Cancel (2), from a
// key, Enter or Escape, reach OnCommand and end the dialog with that number unless the dialog
// decides otherwise. Enter presses the left key when that is OK, as a click does, so a disabled
// OK key refuses it too. The dialog opens with its first control focused, unless it chose one,
// and takes the keys again when a dialog it opened closes.
class ExplorerDialog : public QDialog
{
    Q_OBJECT

public:
    ExplorerDialog(int dialogId, const QString& title, QWidget* parent);

protected:
    QVBoxLayout* ContentLayout() const { return content_; }
    SoftKeyMenuBar& MenuBar() const { return *menuBar_; }
    // Translates the dialog's texts and makes its soft keys; call once the controls are in place.
    bool CreateDialogMenuBar(std::span<const MenuItem> menu);

    // Words the person must read before going on (why OK did not end the dialog, say), above the
    // dialog's controls until other words replace them; an empty text takes them away.
    void ShowNotice(const QString& text);

    virtual void OnCommand(int commandId);
    virtual void OnOK();

    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void accept() override;
    void reject() override;

    QVBoxLayout* content_ = nullptr;
    SoftKeyMenuBar* menuBar_ = nullptr;
    QLabel* notice_ = nullptr;
};
