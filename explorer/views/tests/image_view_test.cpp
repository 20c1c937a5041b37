#include "common/testing/TestEnvironment.h"
#include "explorer/views/ImageFiles.h"
#include "explorer/views/ImageView.h"
#include "explorer/views/tests/TestPictures.h"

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
    QString reason_;
};

TEST_F(ImageViewTest, ALargerPictureIsFittedAndCentredASmallerOneKeepsItsSize)
{
    ASSERT_TRUE(view_.LoadImage(SavePicture(TwoColourPicture(400, 200)), reason_));
    EXPECT_FALSE(view_.IsModified());
    EXPECT_FALSE(view_.IsActualSize());
    // Drawn 200 x 100 from y = 50.
    EXPECT_TRUE(IsNear(Shown(50, 100), Qt::red));
    EXPECT_TRUE(IsNear(Shown(150, 100), Qt::blue));
    EXPECT_FALSE(IsNear(Shown(50, 20), Qt::red)) << "above the picture";
    EXPECT_FALSE(view_.horizontalScrollBar()->isVisible());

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
    EXPECT_EQ(view_.Image().pixelColor(5, 10), QColor(Qt::red));
}

TEST_F(ImageViewTest, AFileWithoutAPictureLeavesTheViewAsItWas)
{
    ASSERT_TRUE(view_.LoadImage(SavePicture(TwoColourPicture(40, 20)), reason_));
    QFile junk(dir_.filePath(u"junk.jpg"_s));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a picture");
    junk.close();
    GetTestEnvironment().ClearLog();
    EXPECT_FALSE(view_.LoadImage(junk.fileName(), reason_));
    EXPECT_EQ(reason_, u"This file holds no picture that can be read."_s);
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

// A picture is read as it is seen: what is transparent lies on white, as a JPEG cannot keep it, and
// one too large to hold whole is read scaled down to the bound, whatever its format, while the
// toolkit alone would refuse it.
TEST(ImageFilesTest, APictureIsReadOnWhiteAndScaledDownWhenTooLargeToHoldWhole)
{
    QTemporaryDir dir;
    const struct
    {
        const char* name;
        QSize size;
        const char* kind;
    } cases[] = {
        { "SmallPng", { 200, 100 }, "png" },
        { "Png36Megapixels", { 6000, 6000 }, "png" },
        { "InterlacedPng18Megapixels", { 4200, 4200 }, "interlaced" },
        { "Jpeg48Megapixels", { 8000, 6000 }, "jpeg" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.name));
        if (qstrcmp(c.kind, "jpeg") == 0) {
            QImage picture(c.size, QImage::Format_RGB888);
            picture.fill(Qt::white);
            QPainter(&picture).fillRect(
                QRect(0, c.size.height() / 3, c.size.width() / 2, c.size.height() / 3), Qt::black);
            ASSERT_TRUE(picture.save(path, "jpeg"));
        } else {
            WriteBarPng(path, c.size, qstrcmp(c.kind, "interlaced") == 0);
        }
        QImage image;
        QString reason;
        ASSERT_TRUE(LoadImageFromFile(path, image, reason)) << reason.toStdString();
        EXPECT_FALSE(image.hasAlphaChannel());
        const qint64 pixels = qint64(image.width()) * image.height();
        if (qint64(c.size.width()) * c.size.height() <= kMaxHeldPicturePixels) {
            EXPECT_EQ(image.size(), c.size);
        } else {
            EXPECT_LE(pixels, kMaxHeldPicturePixels);
            // A JPEG is read at a half, a quarter or an eighth, which its decoder reaches directly.
            EXPECT_GT(pixels, kMaxHeldPicturePixels / 4);
            EXPECT_NEAR(double(image.width()) / image.height(), double(c.size.width()) / c.size.height(), 0.01);
        }
        EXPECT_TRUE(IsNear(image.pixelColor(PointAt(image.size(), kBarMiddle)), Qt::black));
        EXPECT_TRUE(IsNear(image.pixelColor(PointAt(image.size(), kClearCorner)), Qt::white));
    }
}

// The head of a progressive JPEG of 5000 x 6000 pixels in three components at full size: its decoder
// would hold 180 MB of coefficients whatever the scale it is read at, though a baseline JPEG of the
// size is read by halves. The picture's data never comes.
QByteArray ProgressiveJpegHead()
{
    const auto segment = [](char marker, const QByteArray& body) {
        const int length = int(body.size()) + 2;
        return QByteArray("\xFF") + marker + char(length >> 8) + char(length & 0xFF) + body;
    };
    const QByteArray quantization = QByteArray(1, '\0') + QByteArray(64, '\x01');
    // 8 bits, 6000 high, 5000 wide, three components sampled 1 x 1.
    const QByteArray frame = QByteArray::fromHex("08 1770 1388 03 011100 021100 031100");
    const QByteArray firstScan = QByteArray::fromHex("01 0100 00 00 00");
    return QByteArray("\xFF\xD8") + segment('\xDB', quantization) + segment('\xC2', frame) + segment('\xDA', firstScan)
        + QByteArray(16, '\0') + QByteArray("\xFF\xD9");
}

// A picture that cannot be held even to be scaled (an interlaced PNG is read whole, a progressive
// JPEG's decoder holds all of it) is refused with the person's words on why, as is a file that is
// gone or holds no picture.
TEST(ImageFilesTest, APictureThatCannotBeReadIsRefusedWithWhy)
{
    QTemporaryDir dir;
    const QString interlaced = dir.filePath(u"interlaced.png"_s);
    WriteBarPng(interlaced, { 6000, 6000 }, true);
    const QString progressive = dir.filePath(u"progressive.jpg"_s);
    QFile head(progressive);
    ASSERT_TRUE(head.open(QIODevice::WriteOnly));
    head.write(ProgressiveJpegHead());
    head.close();
    const QString junk = dir.filePath(u"junk.png"_s);
    QFile file(junk);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x89PNG not quite");
    file.close();
    const struct
    {
        QString path;
        QString reason;
    } cases[] = {
        { interlaced, u"This picture is too large to read: 6000 x 6000 pixels."_s },
        { progressive, u"This picture is too large to read: 5000 x 6000 pixels."_s },
        { dir.filePath(u"gone.jpg"_s), u"The picture's file could not be found."_s },
        { junk, u"This file holds no picture that can be read."_s },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        QImage image;
        QString reason;
        EXPECT_FALSE(LoadImageFromFile(c.path, image, reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_TRUE(image.isNull());
    }
}

} // namespace
