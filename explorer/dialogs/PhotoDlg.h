#pragma once

#include "explorer/core/NewDocument.h"
#include "explorer/views/ExplorerDialog.h"

#include <functional>

class ImageView;
class QBoxLayout;
class QPushButton;

// Shows a photo before it is filed: turned by 90 or 180 degrees, fitted to the window or at its
// actual size. The buttons stand in a row below the picture, or in a column at its right when the
// dialog is wider than high. Save writes a turned picture back over its file (an unturned one stays
// as it was, byte for byte), then files it, and ends only once it is filed: whatever fails keeps
// the dialog and the photo, with words on why above them. A picture too large to hold whole is
// shown and turned scaled down, and said so; so is one whose file holds only part of it (the photo
// at the path, or the picture it was made from, as the caller says); one that cannot be read is said
// so, and can only be given up.
class PhotoDlg final : public ExplorerDialog
{
    Q_OBJECT

public:
    using FilePhoto = std::function<FilingFailure()>;

    PhotoDlg(
        const QString& imagePath, FilePhoto filePhoto, QWidget* parent = nullptr, bool madeFromPartOfAPicture = false);

protected:
    void OnOK() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void LayoutControls();
    void Turn(double angle);
    void OnAutoFit();
    // The button names the other mode: "100%" while the picture is fitted.
    void UpdateFitButtonText();

    QString imagePath_;
    FilePhoto filePhoto_;
    ImageView* view_ = nullptr;
    QPushButton* rotate90_ = nullptr;
    QPushButton* rotate180_ = nullptr;
    QPushButton* autoFit_ = nullptr;
    QBoxLayout* layout_ = nullptr;
    QBoxLayout* buttons_ = nullptr;
};
