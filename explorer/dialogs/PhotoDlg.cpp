/*
 * Previews a photo before it is filed. The constructor loads it into an ImageView and then shows
 * notices for a partial or scaled-down picture; when loading fails it disables every button and
 * Save instead. The buttons turn or refit the view, and resizeEvent swaps the two box layouts
 * between portrait and landscape. OnOK rewrites the file only when the view was turned, then calls
 * the filing callback, and ends only when both succeed.
 */
#include "explorer/dialogs/PhotoDlg.h"

#include "common/MessageText.h"
#include "common/Translator.h"
#include "explorer/core/ExplorerStrings.h"
#include "explorer/core/ResourceIds.h"
#include "explorer/pictures/ImageFiles.h"
#include "explorer/views/ImageView.h"
#include "explorer/views/SoftKeyMenuBar.h"
#include "explorer/views/WaitCursor.h"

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

PhotoDlg::PhotoDlg(const QString& imagePath, FilePhoto filePhoto, QWidget* parent, bool madeFromPartOfAPicture)
    : ExplorerDialog(IddPhoto, u"Photo"_s, parent)
    , imagePath_(imagePath)
    , filePhoto_(std::move(filePhoto))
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
    connect(rotate90_, &QPushButton::clicked, this, [this] { Turn(90.0); });
    connect(rotate180_, &QPushButton::clicked, this, [this] { Turn(180.0); });
    connect(autoFit_, &QPushButton::clicked, this, &PhotoDlg::OnAutoFit);
    CreateDialogMenuBar(kPhotoMenu);
    UpdateFitButtonText();

    QString reason;
    // The lambda scopes the WaitCursor to the load alone, so the busy cursor is gone before any
    // notice is shown.
    const bool loaded = [&] {
        const WaitCursor wait;
        return view_->LoadImage(imagePath_, reason);
    }();
    if (!loaded) {
        // Nothing to turn, and nothing to file but a page without its picture.
        ShowNotice(reason);
        for (QPushButton* button : { rotate90_, rotate180_, autoFit_ })
            button->setEnabled(false);
        // Save is disabled as well, leaving Cancel as the only way out.
        MenuBar().EnableLeftKey(false);
        return;
    }
    QStringList notices;
    // The caller's flag covers the picture the photo was made from and the view's flag covers the
    // file at the path; either gives the same single notice.
    if (madeFromPartOfAPicture || view_->IsPartial())
        notices.append(GetTranslatedText(u"Only part of this picture is in its file; the rest of it is missing."_s));
    const QSize held = view_->Image().size();
    // For example, a file stored at 8000 x 6000 but held at 4000 x 3000 gives "filed at 4000 x
    // 3000 pixels".
    if (held != view_->StoredSize()) {
        notices.append(FormatMessageText(GetTranslatedText(u"A turned photo this large is filed at %1 x %2 pixels."_s),
            QString::number(held.width()), QString::number(held.height())));
    }
    if (!notices.isEmpty())
        ShowNotice(notices.join(u' '));
}

void PhotoDlg::Turn(double angle)
{
    // A false from Rotate is always reported as lack of memory.
    if (!view_->Rotate(angle))
        ShowNotice(GetTranslatedText(u"The photo could not be turned: there is not enough memory."_s));
}

void PhotoDlg::resizeEvent(QResizeEvent* event)
{
    // The layouts are redirected before the base class handles the event, so the new size is laid
    // out in the new orientation.
    LayoutControls();
    ExplorerDialog::resizeEvent(event);
}

void PhotoDlg::LayoutControls()
{
    // A square dialog counts as portrait.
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
    if (view_->IsModified() && !SaveImage(view_->Image(), imagePath_, "jpeg")) {
        // Returns before filing, so the photo is filed only after a turn has been written.
        ShowNotice(
            GetTranslatedText(u"The turned photo could not be written; the log says why. Press Save to try again."_s));
        return;
    }
    // Reached for an unturned photo, or once a turn is written; any failure keeps the dialog open
    // for another Save.
    const FilingFailure failure = filePhoto_();
    if (failure != FilingFailure::None) {
        ShowNotice(DescribeFilingFailure(failure) + u' ' + GetTranslatedText(u"Press Save to try again."_s));
        return;
    }
    done(IdOkCommand);
}
