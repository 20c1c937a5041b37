#include "common/testing/TestEnvironment.h"
#include "explorer/views/ImageFiles.h"
#include "explorer/views/ImageView.h"
#include "explorer/views/tests/TestPictures.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// A picture whose left half is red and right half blue, so a turn shows.
QImage TwoColourPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::red);
    for (int y = 0; y < height; ++y) {
        for (int x = width / 2; x < width; ++x)
            image.setPixelColor(x, y, Qt::blue);
    }
    return image;
}

class ImageViewTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        view_.setFrameShape(QFrame::NoFrame);
        view_.resize(200, 200);
        view_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view_));
    }

    QString SavePicture(const QImage& image, const char* format = "png")
    {
        const QString path = dir_.filePath(u"picture."_s + QString::fromLatin1(format));
        EXPECT_TRUE(SaveImage(image, path, format));
        return path;
    }

    QColor Shown(int x, int y) { return view_.viewport()->grab().toImage().pixelColor(x, y); }

    QTemporaryDir dir_;
    ImageView view_;
};

TEST_F(ImageViewTest, ALargerPictureIsFittedAndCentredASmallerOneKeepsItsSize)
{
    ASSERT_TRUE(view_.LoadImage(SavePicture(TwoColourPicture(400, 200))));
    EXPECT_FALSE(view_.IsModified());
    EXPECT_FALSE(view_.IsActualSize());
    // Drawn 200 x 100 from y = 50.
    EXPECT_TRUE(IsNear(Shown(50, 100), Qt::red));
    EXPECT_TRUE(IsNear(Shown(150, 100), Qt::blue));
    EXPECT_FALSE(IsNear(Shown(50, 20), Qt::red)) << "above the picture";
    EXPECT_FALSE(view_.horizontalScrollBar()->isVisible());

    ASSERT_TRUE(view_.LoadImage(SavePicture(TwoColourPicture(40, 20))));
    // Drawn at its size in the middle: x 80..120, y 90..110.
    EXPECT_TRUE(IsNear(Shown(85, 100), Qt::red));
    EXPECT_TRUE(IsNear(Shown(115, 100), Qt::blue));
    EXPECT_FALSE(IsNear(Shown(70, 100), Qt::red));
    EXPECT_FALSE(IsNear(Shown(130, 100), Qt::blue));
}

TEST_F(ImageViewTest, AtActualSizeALargePictureScrollsFromTheTopLeft)
{
    ASSERT_TRUE(view_.LoadImage(SavePicture(TwoColourPicture(800, 600))));
    view_.SetActualSize(true);
    EXPECT_TRUE(view_.IsActualSize());
    QScrollBar& horizontal = *view_.horizontalScrollBar();
    EXPECT_TRUE(QTest::qWaitFor([&] { return horizontal.isVisible(); }, 2000));
    EXPECT_TRUE(view_.verticalScrollBar()->isVisible());
    EXPECT_EQ(horizontal.value(), 0);
    EXPECT_EQ(horizontal.maximum(), 800 - view_.viewport()->width());
    EXPECT_TRUE(IsNear(Shown(10, 10), Qt::red)) << "the picture's top left, red up to x = 400";
    horizontal.setValue(horizontal.maximum());
    EXPECT_TRUE(IsNear(Shown(10, 10), Qt::blue));

    view_.SetActualSize(false);
    EXPECT_EQ(horizontal.maximum(), 0);
}

TEST_F(ImageViewTest, TurnsAddUpAndMarkThePictureModified)
{
    EXPECT_FALSE(view_.Rotate(90.0)) << "no picture yet";
    ASSERT_TRUE(view_.LoadImage(SavePicture(TwoColourPicture(40, 20))));
    ASSERT_TRUE(view_.Rotate(90.0));
    EXPECT_TRUE(view_.IsModified());
    EXPECT_EQ(view_.Image().size(), QSize(20, 40));
    // Clockwise: the left half (red) is now on top.
    EXPECT_EQ(view_.Image().pixelColor(10, 5), QColor(Qt::red));
    ASSERT_TRUE(view_.Rotate(90.0));
    EXPECT_EQ(view_.Image().size(), QSize(40, 20));
    EXPECT_EQ(view_.Image().pixelColor(5, 10), QColor(Qt::blue)) << "two quarter turns make a half";
    ASSERT_TRUE(view_.Rotate(180.0));
    EXPECT_EQ(view_.Image().pixelColor(5, 10), QColor(Qt::red));
}

TEST_F(ImageViewTest, AFileWithoutAPictureLeavesTheViewAsItWas)
{
    ASSERT_TRUE(view_.LoadImage(SavePicture(TwoColourPicture(40, 20))));
    QFile junk(dir_.filePath(u"junk.jpg"_s));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    GetTestEnvironment().ClearLog();
    EXPECT_FALSE(view_.LoadImage(junk.fileName()));
    EXPECT_EQ(view_.Image().size(), QSize(40, 20));
    EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to load image: "_s + junk.fileName()));
}

TEST(ImageFilesTest, SavesAJpegWholeOverThePath)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"photo.jpg"_s);
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write(QByteArray(100000, 'x'));
    old.close();
    ASSERT_TRUE(SaveImage(TwoColourPicture(30, 10), path, "jpeg"));
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.size(), QSize(30, 10));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList { u"photo.jpg"_s });
    EXPECT_FALSE(SaveImage(TwoColourPicture(30, 10), dir.filePath(u"missing/photo.jpg"_s), "jpeg"));
}

} // namespace
