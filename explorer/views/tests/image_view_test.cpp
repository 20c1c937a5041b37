/*
 * Tests ImageView: fitting, actual size with scrolling, turns, and loads that fail. Pictures are
 * saved into a temporary folder. Each test starts with a frameless 200 x 200 view that is already
 * shown, so the pixel coordinates in the checks are the viewport's. Shown grabs the viewport and
 * reads one pixel. IsNear allows for the colour shifts that scaling and compression cause. The
 * checks take the two-colour picture as red on its left half and blue on its right.
 */
#include "common/testing/TestEnvironment.h"
#include "explorer/pictures/tests/TestPictures.h"
#include "explorer/views/ImageView.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class ImageViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        // Without a frame, the viewport fills the 200 x 200 widget, which the coordinates below
        // rely on.
        view_.setFrameShape(QFrame::NoFrame);
        view_.resize(200, 200);
        view_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
    }

    QString SavePicture(const QImage& image, const char* format = "png")
    {
        // Every save goes to the same name, so a second picture in the same format overwrites the
        // first.
        const QString path = dir_.filePath(u"picture."_s + QString::fromLatin1(format));
        EXPECT_TRUE(SaveImage(image, path, format));
        return path;
    }

    QColor Shown(int x, int y) { return view_.viewport()->grab().toImage().pixelColor(x, y); }

    QTemporaryDir dir_;
    ImageView view_;
    // Receives the text LoadImage gives when it fails.
    QString reason_;
};

TEST_F(ImageViewTest, ALargerPictureIsFittedAndCentredASmallerOneKeepsItsSize)
{
    // 400 x 200 is halved to fit the 200-pixel width.
    ASSERT_TRUE(view_.LoadImage(SavePicture(TwoColourPicture(400, 200)), reason_));
    EXPECT_FALSE(view_.IsModified());
    EXPECT_FALSE(view_.IsActualSize());
    // Drawn 200 x 100 from y = 50.
    EXPECT_TRUE(IsNear(Shown(50, 100), Qt::red));
    EXPECT_TRUE(IsNear(Shown(150, 100), Qt::blue));
    EXPECT_FALSE(IsNear(Shown(50, 20), Qt::red)) << "above the picture";
    EXPECT_FALSE(view_.horizontalScrollBar()->isVisible());

    // Smaller than the view, so it is not enlarged.
    ASSERT_TRUE(view_.LoadImage(SavePicture(TwoColourPicture(40, 20)), reason_));
    // Drawn at its size in the middle: x 80..120, y 90..110.
    EXPECT_TRUE(IsNear(Shown(85, 100), Qt::red));
    EXPECT_TRUE(IsNear(Shown(115, 100), Qt::blue));
    EXPECT_FALSE(IsNear(Shown(70, 100), Qt::red));
    EXPECT_FALSE(IsNear(Shown(130, 100), Qt::blue));
}

TEST_F(ImageViewTest, AtActualSizeALargePictureScrollsFromTheTopLeft)
{
    ASSERT_TRUE(view_.LoadImage(SavePicture(TwoColourPicture(800, 600)), reason_));
    view_.SetActualSize(true);
    EXPECT_TRUE(view_.IsActualSize());
    QScrollBar& horizontal = *view_.horizontalScrollBar();
    EXPECT_TRUE(QTest::qWaitFor([&] { return horizontal.isVisible(); }, 2000));
    EXPECT_TRUE(view_.verticalScrollBar()->isVisible());
    EXPECT_EQ(horizontal.value(), 0);
    // The scroll range is the width of the picture that does not fit. A 185-pixel viewport gives
    // 800 - 185 = 615.
    EXPECT_EQ(horizontal.maximum(), 800 - view_.viewport()->width());
    EXPECT_TRUE(IsNear(Shown(10, 10), Qt::red)) << "the picture's top left, red up to x = 400";
    horizontal.setValue(horizontal.maximum());
    // Scrolled fully right, the viewport's left edge shows the blue half.
    EXPECT_TRUE(IsNear(Shown(10, 10), Qt::blue));

    view_.SetActualSize(false);
    // Leaving actual size fits the picture again, and nothing is left to scroll.
    EXPECT_EQ(horizontal.maximum(), 0);
}

TEST_F(ImageViewTest, TurnsAddUpAndMarkThePictureModified)
{
    // Without a picture, Rotate turns nothing and returns false.
    EXPECT_FALSE(view_.Rotate(90.0)) << "no picture yet";
    ASSERT_TRUE(view_.LoadImage(SavePicture(TwoColourPicture(40, 20)), reason_));
    ASSERT_TRUE(view_.Rotate(90.0));
    EXPECT_TRUE(view_.IsModified());
    EXPECT_EQ(view_.Image().size(), QSize(20, 40));
    // Clockwise: the left half (red) is now on top.
    EXPECT_EQ(view_.Image().pixelColor(10, 5), QColor(Qt::red));
    ASSERT_TRUE(view_.Rotate(90.0));
    EXPECT_EQ(view_.Image().size(), QSize(40, 20));
    EXPECT_EQ(view_.Image().pixelColor(5, 10), QColor(Qt::blue)) << "two quarter turns make a half";
    ASSERT_TRUE(view_.Rotate(180.0));
    // Two quarters plus a half make a whole turn, so red is back on the left.
    EXPECT_EQ(view_.Image().pixelColor(5, 10), QColor(Qt::red));
}

TEST_F(ImageViewTest, AFileWithoutAPictureLeavesTheViewAsItWas)
{
    ASSERT_TRUE(view_.LoadImage(SavePicture(TwoColourPicture(40, 20)), reason_));
    QFile junk(dir_.filePath(u"junk.jpg"_s));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    // Clearing the log first means that LogContains sees only this load's messages.
    GetTestEnvironment().ClearLog();
    EXPECT_FALSE(view_.LoadImage(junk.fileName(), reason_));
    EXPECT_EQ(reason_, u"This file holds no picture that can be read."_s);
    // The failed load keeps the 40 x 20 picture that was loaded before it.
    EXPECT_EQ(view_.Image().size(), QSize(40, 20));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to load image: "_s + junk.fileName()));
}

} // namespace
