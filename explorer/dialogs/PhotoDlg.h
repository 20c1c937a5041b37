#pragma once

#include "explorer/views/ExplorerDialog.h"

class ImageView;
class QBoxLayout;
class QPushButton;

// Shows a photo before it is filed: turned by 90 or 180 degrees, fitted to the window or at its
// actual size. The buttons stand in a row below the picture, or in a column at its right when the
// dialog is wider than high. Save writes a turned picture back over its file; an unturned one
// stays as it was, byte for byte.
class PhotoDlg final : public ExplorerDialog
{
    Q_OBJECT

public:
    explicit PhotoDlg(const QString& imagePath, QWidget* parent = nullptr);

protected:
    void OnOK() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayoutControls();
    void OnAutoFit();
    // The button names the other mode: "100%" while the picture is fitted.
    void UpdateFitButtonText();

    QString imagePath_;
    ImageView* view_ = nullptr;
    QPushButton* rotate90_ = nullptr;
    QPushButton* rotate180_ = nullptr;
    QPushButton* autoFit_ = nullptr;
    QBoxLayout* layout_ = nullptr;
    QBoxLayout* buttons_ = nullptr;
};
