/*
 * Builds the new-account form: a labelled user-name edit, then a masked password edit, over a
 * stretch, with OK and Cancel keys. OK copies both texts into the fields the accessors return and
 * ends with IdOkCommand, while Cancel leaves those fields empty.
 */
#include "explorer/dialogs/CreateAccountDlg.h"

#include "explorer/core/ResourceIds.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

constexpr MenuItem kCreateAccountMenu[] = { { IdOkCommand, u"OK" }, { IdCancelCommand, u"Cancel" } };

QLabel* MakeLabel(int id, const QString& text, QLineEdit* buddy, QWidget* parent)
{
    auto* label = WithControlId(new QLabel(text, parent), id);
    // The buddy lets the label's &U or &P mnemonic move focus to its edit.
    label->setBuddy(buddy);
    return label;
}

} // namespace

CreateAccountDlg::CreateAccountDlg(QWidget* parent)
    : ExplorerDialog(IddCreateAccount, u"Create Account"_s, parent)
    , userNameEdit_(WithControlId(new QLineEdit(this), IdcUserNameEdit))
    , passwordEdit_(WithControlId(new QLineEdit(this), IdcPasswordEdit))
{
    passwordEdit_->setEchoMode(QLineEdit::Password);
    ContentLayout()->addWidget(MakeLabel(IdcUserNameLabel, u"&User Name (Email):"_s, userNameEdit_, this));
    ContentLayout()->addWidget(userNameEdit_);
    ContentLayout()->addWidget(MakeLabel(IdcPasswordLabel, u"&Password:"_s, passwordEdit_, this));
    ContentLayout()->addWidget(passwordEdit_);
    ContentLayout()->addStretch();
    CreateDialogMenuBar(kCreateAccountMenu);
}

void CreateAccountDlg::OnOK()
{
    // The texts are copied only here, so a cancelled dialog gives empty texts.
    userName_ = userNameEdit_->text();
    password_ = passwordEdit_->text();
    done(IdOkCommand);
}
