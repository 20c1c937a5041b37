#pragma once

#include "explorer/views/ExplorerDialog.h"

class QLineEdit;

// Asks for the user name (an e-mail address) and the password of a new account. The texts are
// taken as typed; whether they make an account is for the caller to find out.
class CreateAccountDlg final : public ExplorerDialog
{
    Q_OBJECT

public:
    explicit CreateAccountDlg(QWidget* parent = nullptr);

    // Filled by OK.
    const QString& UserName() const { return userName_; }
    const QString& Password() const { return password_; }

protected:
    void OnOK() override;

private:
    QLineEdit* userNameEdit_ = nullptr;
    QLineEdit* passwordEdit_ = nullptr;
    QString userName_;
    QString password_;
};
