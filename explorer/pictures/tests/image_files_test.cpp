#include "common/testing/TestEnvironment.h"
#include "explorer/pictures/ImageFiles.h"
#include "explorer/pictures/PictureBound.h"
#include "explorer/pictures/PictureOrientation.h"
#include "explorer/pictures/ScaledJpegReader.h"
#include "explorer/pictures/ScaledPngReader.h"
#include "explorer/pictures/tests/TestPictures.h"
#include "sync/tests/PrintQString.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

const QColor kMissingGrey(128, 128, 128);

class ImageFilesTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir_.filePath(name);
        EXPECT_TRUE(WriteFileBytes(path, bytes));
        return path;
    }

    // The file read as a photo is, a picture expected.
    PictureReading Read(const char* name, const QByteArray& bytes)
    {
        PictureReading picture;
        QString reason;
        EXPECT_TRUE(LoadImageFromFile(Write(QString::fromLatin1(name), bytes), picture, reason))
            << reason.toStdString();
        return picture;
    }

    QTemporaryDir dir_;
};

TEST_F(ImageFilesTest, SavesAJpegWholeOverThePath)
{
    const QString path = Write(u"photo.jpg"_s, QByteArray(100000, 'x'));
    ASSERT_TRUE(SaveImage(TwoColourPicture(30, 10), path, "jpeg"));
    QImageReader reader(path);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.size(), QSize(30, 10));
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList { u"photo.jpg"_s });
    EXPECT_FALSE(SaveImage(TwoColourPicture(30, 10), dir_.filePath(u"missing/photo.jpg"_s), "jpeg"));
}

// Every kind of picture and every way its file can be laid out is read as it is seen: the bar in its
// colour, what is transparent on white, at its own size, whole.
TEST_F(ImageFilesTest, EveryKindAndLayoutIsReadAsSeenOnWhite)
{
    const QSize size(90, 60);
    const struct
    {
        const char* name;
        QByteArray file;
        QColor bar = Qt::black;
    } cases[] = {
        { "baseline.jpg", MakeJpeg(size) },
        { "fullChroma.jpg", MakeJpeg(size, JpegLayout { .fullChroma = true }) },
        { "progressive.jpg", MakeJpeg(size, JpegLayout { .progressive = true }) },
        { "arithmetic.jpg", MakeJpeg(size, JpegLayout { .arithmetic = true }) },
        { "arithmeticProgressive.jpg", MakeJpeg(size, JpegLayout { .progressive = true, .arithmetic = true }) },
        { "separateScans.jpg", MakeJpeg(size, JpegLayout { .separateScans = true }) },
        { "grey.jpg", MakeJpeg(size, JpegLayout { .grey = true }) },
        { "cmyk.jpg", MakeJpeg(size, JpegLayout { .cmyk = true, .bar = Qt::red }), Qt::red },
        { "comments.jpg", MakeJpeg(size, JpegLayout { .orientation = 1, .comments = 3 }) },
        { "rgba8.png", MakePng(size, PngLayout { .pixels = PngLayout::Rgba8 }) },
        { "rgba16.png", MakePng(size, PngLayout { .pixels = PngLayout::Rgba16 }) },
        { "palette.png", MakePng(size, PngLayout { .pixels = PngLayout::Palette }) },
        { "greyAlpha.png", MakePng(size, PngLayout { .pixels = PngLayout::GreyAlpha }) },
        { "bilevel.png", MakePng(size, PngLayout { .pixels = PngLayout::Bilevel }) },
        { "interlaced.png", MakePng(size, PngLayout { .pixels = PngLayout::Rgba16, .interlaced = true }) },
        { "textAndAnimation.png",
            MakePng(size, PngLayout { .pixels = PngLayout::Palette, .textChunks = 2, .animated = true }) },
        { "24bit.bmp", MakeBmp(size, 24) },
        { "8bit.bmp", MakeBmp(size, 8) },
        { "transparent.gif", MakeGif(size, QRect(QPoint(0, 0), size), true) },
        { "restoresUnder.gif", MakeGif(size, QRect(QPoint(0, 0), size), false, true) },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureReading picture = Read(c.name, c.file);
        EXPECT_EQ(picture.image.format(), QImage::Format_RGB32);
        EXPECT_EQ(picture.image.size(), size);
        EXPECT_EQ(picture.stored, size);
        EXPECT_FALSE(picture.partial);
        EXPECT_TRUE(IsNear(picture.image.pixelColor(PointAt(size, kBarMiddle)), c.bar));
        EXPECT_TRUE(IsNear(picture.image.pixelColor(PointAt(size, kClearCorner)), Qt::white));
    }
}

// A picture with more pixels than it may be held with is read scaled down: a JPEG at the largest
// eighth its decoder reaches without a copy, a PNG row by row to any size within them, each pixel
// the mean of those it covers.
TEST_F(ImageFilesTest, APictureWithMorePixelsThanItMayBeHeldWithIsReadScaledDown)
{
    using Reader = bool (*)(QIODevice&, qint64, PictureReading&);
    const struct
    {
        const char* name;
        QByteArray file;
        Reader read;
        qint64 heldPixels;
        QSize held;
    } cases[] = {
        { "eighths.jpg", MakeJpeg({ 800, 600 }), ReadJpeg, 100000, { 300, 225 } },
        { "turnedEighths.jpg", MakeJpeg({ 800, 600 }, JpegLayout { .orientation = 6 }), ReadJpeg, 100000,
            { 225, 300 } },
        { "any.png", MakePng({ 500, 400 }, PngLayout { .pixels = PngLayout::Palette }), ReadPng, 40000, { 223, 178 } },
        { "greyAlpha.png", MakePng({ 500, 400 }, PngLayout { .pixels = PngLayout::GreyAlpha }), ReadPng, 40000,
            { 223, 178 } },
        // As wide as a JPEG can be, and no wider: the photo is filed as one.
        { "wide.png", MakePng({ 100000, 30 }, PngLayout { .pixels = PngLayout::Bilevel }), ReadPng,
            kMaxHeldPicturePixels, { 65500, 19 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(Write(QString::fromLatin1(c.name), c.file));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        PictureReading picture;
        ASSERT_TRUE(c.read(file, c.heldPixels, picture));
        EXPECT_EQ(picture.image.size(), c.held);
        EXPECT_FALSE(picture.partial);
        const bool turned = c.held.width() < c.held.height();
        EXPECT_TRUE(IsNear(picture.image.pixelColor(PointAt(c.held, kBarMiddle, turned)), Qt::black));
        EXPECT_TRUE(IsNear(picture.image.pixelColor(PointAt(c.held, kClearCorner, turned)), Qt::white));
    }
}

// A progressive JPEG's decoder keeps the coefficients of the whole picture, whatever the scale it
// reads at: a photo of 16 megapixels with 96 MB of them is read at six eighths, which leave room for
// 36 MB of the picture. Only its first scan is there, so it shows grey.
TEST_F(ImageFilesTest, AProgressiveJpegIsReadAtTheScaleItsCoefficientsLeaveRoomFor)
{
    const PictureReading picture = Read("progressive.jpg", JpegHead(0xCA, { 4000, 4000 }, 3, false, 1));
    EXPECT_EQ(picture.stored, QSize(4000, 4000));
    EXPECT_EQ(picture.image.size(), QSize(3000, 3000));
}

// A camera's orientation mark turns the picture as the toolkit's own reader turns it.
TEST_F(ImageFilesTest, AnOrientationMarkTurnsThePictureAsTheToolkitDoes)
{
    const QSize size(80, 48);
    for (int orientation = 1; orientation <= 8; ++orientation) {
        SCOPED_TRACE(orientation);
        const QString path
            = Write(u"turned.jpg"_s, MakeJpeg(size, JpegLayout { .orientation = orientation, .cornerMark = true }));
        QImageReader reader(path);
        reader.setAutoTransform(true);
        const QImage expected = reader.read();
        PictureReading picture;
        QString reason;
        ASSERT_TRUE(LoadImageFromFile(path, picture, reason)) << reason.toStdString();
        ASSERT_EQ(picture.image.size(), expected.size());
        EXPECT_EQ(picture.stored, expected.size());
        for (int y = 2; y < expected.height(); y += 5) {
            for (int x = 2; x < expected.width(); x += 5)
                ASSERT_TRUE(IsNear(picture.image.pixelColor(x, y), expected.pixelColor(x, y))) << x << ", " << y;
        }
    }
}

QByteArray Cut(const QByteArray& file, double kept)
{
    return file.left(qsizetype(double(file.size()) * kept));
}

// The JPEG up to so much of the coded data after its first scan's header.
QByteArray CutJpegData(const QByteArray& file, double kept)
{
    const qsizetype scan = file.indexOf("\xFF\xDA");
    return file.left(scan + qsizetype(double(file.size() - scan) * kept));
}

// The JPEG up to a few bytes into the tables of its scan of that number, counted from 0: the decoder
// has read scans before, but cannot go on.
QByteArray CutInTables(const QByteArray& file, int scan)
{
    qsizetype at = -1;
    for (int i = 0; i <= scan; ++i)
        at = file.indexOf("\xFF\xDA", at + 1);
    return file.left(file.lastIndexOf("\xFF\xC4", at) + 6);
}

// The JPEG up to the start of its scan of that number, counted from 0.
QByteArray CutBeforeScan(const QByteArray& file, int scan)
{
    qsizetype at = -1;
    for (int i = 0; i <= scan; ++i)
        at = file.indexOf("\xFF\xDA", at + 1);
    // The tables for a scan come just before it.
    const qsizetype tables = file.lastIndexOf("\xFF\xC4", at);
    return file.left(tables > file.lastIndexOf("\xFF\xDA", at - 1) ? tables : at);
}

// A file that ends before its picture does is read with what it holds, what is missing grey (a GIF
// shows its background), and said partial, whatever the kind and however it is coded; one that
// ends before any of its picture gives none.
TEST_F(ImageFilesTest, APictureOnlyPartlyInItsFileIsReadAndSaidPartial)
{
    const QSize size(90, 60);
    const QColor white = Qt::white;
    const struct
    {
        const char* name;
        QByteArray file;
        // The colours at the top and the bottom left, where known.
        std::optional<QColor> top;
        std::optional<QColor> bottom;
    } cases[] = {
        { "baseline.jpg", CutJpegData(MakeJpeg(size), 0.5), white, kMissingGrey },
        // Between two scans: the picture shows what the scans before gave it.
        { "progressive.jpg", CutBeforeScan(MakeJpeg(size, JpegLayout { .progressive = true }), 4), {}, {} },
        // The arithmetic decoder says nothing of data that breaks off: the file's end tells.
        { "arithmetic.jpg", CutJpegData(MakeJpeg(size, JpegLayout { .arithmetic = true }), 0.5), white, {} },
        { "rows.png", Cut(MakePng(size, PngLayout { .stored = true }), 0.6), white, kMissingGrey },
        { "interlaced.png", Cut(MakePng(size, PngLayout { .interlaced = true, .stored = true }), 0.6), {}, {} },
        // Stored bottom row first: the top is what is missing.
        { "24bit.bmp", Cut(MakeBmp(size, 24), 0.5), kMissingGrey, white },
        { "transparent.gif", Cut(MakeGif(size, QRect(QPoint(0, 0), size), true), 0.5), white, white },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const PictureReading picture = Read(c.name, c.file);
        EXPECT_TRUE(picture.partial);
        EXPECT_EQ(picture.image.size(), size);
        if (c.top) {
            EXPECT_TRUE(IsNear(picture.image.pixelColor(2, 2), *c.top));
        }
        if (c.bottom) {
            EXPECT_TRUE(IsNear(picture.image.pixelColor(2, size.height() - 2), *c.bottom));
        }
    }
    const struct
    {
        const char* name;
        QByteArray file;
    } heads[] = {
        { "beforeItsScan.jpg", CutJpegData(MakeJpeg(size), 0) },
        { "inATableBetweenScans.jpg", CutInTables(MakeJpeg(size, JpegLayout { .progressive = true }), 4) },
        { "inItsHeader.png", MakePng(size).left(20) },
        { "beforeItsData.png", MakePng(size).left(60) },
        { "inItsColours.gif", MakeGif(size, QRect(QPoint(0, 0), size), false).left(300) },
        { "inItsHeader.bmp", MakeBmp(size, 24).left(30) },
    };
    for (const auto& c : heads) {
        SCOPED_TRACE(c.name);
        PictureReading picture;
        QString reason;
        EXPECT_FALSE(LoadImageFromFile(Write(QString::fromLatin1(c.name), c.file), picture, reason));
        EXPECT_EQ(reason, u"This picture's file is cut short: it ends before any of the picture can be shown."_s);
    }
}

QString TooLarge(const QSize& size, const QString& why)
{
    return u"This picture is too large to read: %1 x %2 pixels. "_s.arg(size.width()).arg(size.height()) + why;
}

// A picture that cannot be read within the bounds is refused before any of it is decoded, with the
// person's words on why, however its file is laid out; so is a file that is gone, holds no picture,
// or a kind of picture whose reading is not bounded here.
TEST_F(ImageFilesTest, APictureThatCannotBeReadIsRefusedWithWhy)
{
    const QString readWhole
        = u"A BMP, GIF or interlaced PNG is read whole, up to 16.8 megapixels; saved as a JPEG, or as a PNG that is not interlaced, it can be read."_s;
    const QString beyondBound = u"As it is stored, reading it would take more than 128 MiB."_s;
    const QString tooManyPixels = u"Pictures of up to 250 megapixels are read."_s;
    const QSize huge(12000, 12000);
    // A comment segment whose length is below 2: the decoder reads it as empty and goes on.
    const QByteArray emptyComment("\xFF\xFE\x00\x00", 4);
    const QByteArray shortComment("\xFF\xFE\x00\x01", 4);
    const struct
    {
        const char* name;
        QByteArray file;
        QString reason;
    } cases[] = {
        { "progressive.jpg", JpegHead(0xC2, huge), TooLarge(huge, beyondBound) },
        { "progressiveAfterEmptyComment.jpg", JpegHead(0xC2, huge, 3, false, 2, emptyComment),
            TooLarge(huge, beyondBound) },
        { "progressiveAfterShortComment.jpg", JpegHead(0xC2, huge, 3, false, 2, shortComment),
            TooLarge(huge, beyondBound) },
        { "arithmeticProgressive.jpg", JpegHead(0xCA, huge), TooLarge(huge, beyondBound) },
        // Its decoder keeps 180 MB of coefficients whatever the scale.
        { "progressive4x4x4.jpg", JpegHead(0xC2, { 5000, 6000 }, 3, false, 1), TooLarge({ 5000, 6000 }, beyondBound) },
        // Coded sequentially, but a component to a scan: the decoder keeps every coefficient too.
        { "separateScans.jpg", JpegHead(0xC0, { 8000, 8000 }, 3, true), TooLarge({ 8000, 8000 }, beyondBound) },
        { "progressive20000.jpg", JpegHead(0xC2, { 20000, 20000 }, 3, false, 2, emptyComment),
            TooLarge({ 20000, 20000 }, tooManyPixels) },
        { "baseline65000.jpg", JpegHead(0xC0, { 65000, 65000 }), TooLarge({ 65000, 65000 }, tooManyPixels) },
        { "interlaced.png", PngHead({ 6000, 6000 }, true), TooLarge({ 6000, 6000 }, readWhole) },
        { "gigapixels.png", PngHead({ 100000, 100000 }), TooLarge({ 100000, 100000 }, tooManyPixels) },
        // Its rows alone would pass the bound.
        { "wide.png", PngHead({ 200000000, 1 }), TooLarge({ 200000000, 1 }, beyondBound) },
        { "large.bmp", MakeBmp({ 8000, 8000 }, 24, false), TooLarge({ 8000, 8000 }, readWhole) },
        // The toolkit holds the canvas, whatever the size of the frame in it.
        { "canvas.gif", MakeGif({ 8000, 8000 }, { 0, 0, 1, 1 }, false, false, false),
            TooLarge({ 8000, 8000 }, readWhole) },
        { "frame.gif", MakeGif({ 10, 10 }, { 0, 0, 8000, 8000 }, false, false, false),
            TooLarge({ 8000, 8000 }, readWhole) },
        { "other.ppm", QByteArray("P6\n2 2\n255\n") + QByteArray(12, '\x7F'),
            u"This picture is of a kind that is not read here (PPM): a JPEG, PNG, BMP or GIF picture can be chosen."_s },
        { "junk.png", QByteArray("\x89PNG not quite"), u"This file holds no picture that can be read."_s },
        { "text.jpg", QByteArray("a few words"), u"This file holds no picture that can be read."_s },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = Write(QString::fromLatin1(c.name), c.file);
        GetTestEnvironment().ClearLog();
        PictureReading picture;
        QString reason;
        EXPECT_FALSE(LoadImageFromFile(path, picture, reason));
        EXPECT_EQ(reason, c.reason);
        EXPECT_TRUE(picture.image.isNull());
        EXPECT_TRUE(GetTestEnvironment().LogContains(u"Failed to load image: "_s + path));
    }
    PictureReading picture;
    QString reason;
    EXPECT_FALSE(LoadImageFromFile(dir_.filePath(u"gone.jpg"_s), picture, reason));
    EXPECT_EQ(reason, u"The picture's file could not be found."_s);
}

// A damaged Exif segment gives no orientation rather than reading past its end.
TEST(ExifOrientationTest, ADamagedSegmentGivesNone)
{
    const QByteArray whole = ExifSegment(6);
    const QByteArray bigEndian
        = QByteArray("Exif\0\0MM\0*\0\0\0\x08\0\x01\x01\x12\0\x03\0\0\0\x01\0\x08\0\0\0\0\0\0", 32);
    QByteArray manyEntries = whole;
    manyEntries[14] = '\xFF';
    QByteArray farDirectory = whole;
    farDirectory[10] = '\x7F';
    QByteArray longType = whole;
    longType[18] = 4;
    const struct
    {
        const char* name;
        QByteArray segment;
        int orientation;
    } cases[] = {
        { "whole", whole, 6 },
        { "bigEndian", bigEndian, 8 },
        { "cut", whole.left(20), 1 },
        { "manyEntries", manyEntries, 6 },
        { "manyEntriesCut", manyEntries.left(26), 1 },
        { "farDirectory", farDirectory, 1 },
        { "notShort", longType, 1 },
        { "notExif", QByteArray("http://ns.adobe.com/xap/1.0/"), 1 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            ExifOrientation(reinterpret_cast<const uchar*>(c.segment.constData()), c.segment.size()), c.orientation);
    }
}

} // namespace
