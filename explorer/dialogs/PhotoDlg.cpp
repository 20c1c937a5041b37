#include "explorer/dialogs/PhotoDlg.h"

#include "common/FileUtils.h"
#include "common/Translator.h"
#include "explorer/core/ExplorerStrings.h"
#include "explorer/core/ResourceIds.h"
#include "explorer/views/ImageFiles.h"
#include "explorer/views/ImageView.h"

#include <QBoxLayout>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace {

constexpr MenuItem kPhotoMenu[] = { { IdOkCommand, u"Save" }, { IdCancelCommand, u"Cancel" } };

QPushButton* MakeButton(int id, const QString& text, QWidget* parent)
{
    return WithControlId(new QPushButton(text, parent), id);
}

} // namespace

PhotoDlg::PhotoDlg(const QString& imagePath, QWidget* parent)
    : ExplorerDialog(IddPhoto, u"Photo"_s, parent)
    , imagePath_(imagePath)
    , view_(new ImageView(this))
    , rotate90_(MakeButton(IdcRotate90, u"Rotate\n90"_s, this))
    , rotate180_(MakeButton(IdcRotate180, u"Rotate\n180"_s, this))
    , autoFit_(MakeButton(IdcAutoFit, u"Auto Fit"_s, this))
    , layout_(new QBoxLayout(QBoxLayout::TopToBottom))
    , buttons_(new QBoxLayout(QBoxLayout::LeftToRight))
{
    for (QPushButton* button : { rotate90_, rotate180_, autoFit_ })
        buttons_->addWidget(button);
    layout_->addWidget(view_, 1);
    layout_->addLayout(buttons_);
    ContentLayout()->addLayout(layout_);
    if (PathExists(imagePath_))
        view_->LoadImage(imagePath_);
    connect(rotate90_, &QPushButton::clicked, this, [this] { view_->Rotate(90.0); });
    connect(rotate180_, &QPushButton::clicked, this, [this] { view_->Rotate(180.0); });
    connect(autoFit_, &QPushButton::clicked, this, &PhotoDlg::OnAutoFit);
    CreateDialogMenuBar(kPhotoMenu);
    UpdateFitButtonText();
}

void PhotoDlg::resizeEvent(QResizeEvent* event)
{
    LayoutControls();
    ExplorerDialog::resizeEvent(event);
}

void PhotoDlg::LayoutControls()
{
    const bool landscape = height() < width();
    layout_->setDirection(landscape ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    buttons_->setDirection(landscape ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    // The buttons share the row's width or the column's height.
    const QSizePolicy policy = landscape ? QSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding)
                                         : QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    for (QPushButton* button : { rotate90_, rotate180_, autoFit_ })
        button->setSizePolicy(policy);
}

void PhotoDlg::OnAutoFit()
{
    view_->SetActualSize(!view_->IsActualSize());
    UpdateFitButtonText();
}

void PhotoDlg::UpdateFitButtonText()
{
    autoFit_->setText(GetTranslatedString(view_->IsActualSize() ? IdsFitToWindow : IdsActualSize));
}

void PhotoDlg::OnOK()
{
    // The file is rewritten only for a turn: a picture saved again would lose quality and its
    // camera data for nothing.
    if (view_->IsModified())
        SaveImage(view_->Image(), imagePath_, "jpeg");
    done(IdOkCommand);
}
