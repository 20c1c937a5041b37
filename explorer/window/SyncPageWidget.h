#pragma once

#include <QWidget>

class QCheckBox;
class QLineEdit;
class QPushButton;

// Page 3: the account's user name and password, "Download all data" and "Sync Now".
class SyncPageWidget final : public QWidget
{
    Q_OBJECT

public:
    explicit SyncPageWidget(QWidget* parent = nullptr);

    QLineEdit& UserNameEdit() const { return *userName_; }
    QLineEdit& PasswordEdit() const { return *password_; }
    QCheckBox& DownloadAllCheck() const { return *downloadAll_; }
    QPushButton& SyncNowButton() const { return *syncNow_; }

private:
    QLineEdit* userName_ = nullptr;
    QLineEdit* password_ = nullptr;
    QCheckBox* downloadAll_ = nullptr;
    QPushButton* syncNow_ = nullptr;
};
