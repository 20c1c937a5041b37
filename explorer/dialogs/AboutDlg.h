#pragma once

#include <QDialog>

// The program's icon and version.
class AboutDlg final : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDlg(QWidget* parent = nullptr);
};
