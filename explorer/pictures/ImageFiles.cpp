/*
 * Loads a picture file, choosing its reader from the file's first bytes, and bounds every reader
 * by kMaxHeldPicturePixels. It also tells whether a file starts as a JPEG and saves an image
 * without leaving a half-written file. ReadPicture fills a PictureReading whose refusal, otherKind
 * and stored size DescribeRefusal later turns into a translated reason. So LoadImageFromFile
 * resets the reading first and describes it with the same QFile, whose errorString() still holds
 * the open failure. Every failed load is logged before the reason is returned.
 */
#include "explorer/pictures/ImageFiles.h"

#include "common/AppEnvironment.h"
#include "common/MessageText.h"
#include "common/Translator.h"
#include "explorer/pictures/PictureBound.h"
#include "explorer/pictures/ScaledJpegReader.h"
#include "explorer/pictures/ScaledPngReader.h"
#include "explorer/pictures/WholePictureReader.h"

#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QSaveFile>

using namespace Qt::StringLiterals;

namespace {

constexpr char kJpegStart[] = "\xFF\xD8";

// The kind of picture is told by the file's first bytes, as its decoder would tell it, never by its name.
bool ReadPicture(QFile& file, PictureReading& picture)
{
    // peek() leaves the position at the start, so the chosen reader sees the whole file.
    const QByteArray head = file.peek(8);
    if (head.startsWith(kJpegStart))
        return ReadJpeg(file, kMaxHeldPicturePixels, picture);
    if (head.startsWith("\x89PNG\r\n\x1A\n"))
        return ReadPng(file, kMaxHeldPicturePixels, picture);
    if (head.startsWith("BM"))
        return ReadBmp(file, kMaxHeldPicturePixels, picture);
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return ReadGif(file, kMaxHeldPicturePixels, picture);
    // What reading any other kind would take is not known here: it is named, not read.
    picture.otherKind = QImageReader(&file).format();
    return picture.Refuse(picture.otherKind.isEmpty() ? PictureRefusal::NoPicture : PictureRefusal::OtherKind);
}

QString Megapixels(qint64 pixels)
{
    // Whole millions print bare, anything else with one decimal: 250,000,000 gives "250" and
    // 16,777,216 gives "16.8".
    return pixels % 1000000 == 0 ? QString::number(pixels / 1000000) : QString::number(double(pixels) / 1e6, 'f', 1);
}

QString DescribeRefusal(const PictureReading& picture, const QFile& file)
{
    // Each size refusal starts with the stored width and height, then adds its own reason.
    const auto tooLarge = [&picture](const QString& why) {
        return FormatMessageText(GetTranslatedText(u"This picture is too large to read: %1 x %2 pixels."_s),
                   QString::number(picture.stored.width()), QString::number(picture.stored.height()))
            + u' ' + why;
    };
    switch (picture.refusal) {
    case PictureRefusal::FileNotFound:
        return GetTranslatedText(u"The picture's file could not be found."_s);
    case PictureRefusal::FileNotReadable:
        return FormatMessageText(GetTranslatedText(u"The picture's file could not be read: %1"_s), file.errorString());
    case PictureRefusal::OtherKind:
        return FormatMessageText(
            GetTranslatedText(
                u"This picture is of a kind that is not read here (%1): a JPEG, PNG, BMP or GIF picture can be chosen."_s),
            QString::fromLatin1(picture.otherKind).toUpper());
    case PictureRefusal::TooManyPixels:
        return tooLarge(FormatMessageText(
            GetTranslatedText(u"Pictures of up to %1 megapixels are read."_s), Megapixels(kMaxReadPicturePixels)));
    case PictureRefusal::BeyondBound:
        return tooLarge(
            FormatMessageText(GetTranslatedText(u"As it is stored, reading it would take more than %1 MiB."_s),
                QString::number(kPictureReadingBytes / (1024 * 1024))));
    case PictureRefusal::TooLargeToReadWhole:
        return tooLarge(FormatMessageText(
            GetTranslatedText(
                u"A BMP, GIF or interlaced PNG is read whole, up to %1 megapixels; saved as a JPEG, or as a PNG that is not interlaced, it can be read."_s),
            Megapixels(kMaxHeldPicturePixels)));
    case PictureRefusal::FileEndsEarly:
        return GetTranslatedText(
            u"This picture's file is cut short: it ends before any of the picture can be shown."_s);
    case PictureRefusal::None:
    case PictureRefusal::NoPicture:
        break;
    }
    // None, NoPicture and any value outside the cases above all end in this general text.
    return GetTranslatedText(u"This file holds no picture that can be read."_s);
}

} // namespace

bool LoadImageFromFile(const QString& path, PictureReading& picture, QString& reason)
{
    // Cleared so nothing from an earlier reading leaks into this one.
    picture = PictureReading();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        picture.Refuse(file.exists() ? PictureRefusal::FileNotReadable : PictureRefusal::FileNotFound);
    else if (ReadPicture(file, picture))
        return true;
    // Reached both when the file cannot be opened and when its reader refuses it.
    GetAppEnvironment()->WriteLog(FormatMessageText(u"Failed to load image: %1"_s, path));
    reason = DescribeRefusal(picture, file);
    return false;
}

bool IsJpegFile(const QString& path)
{
    QFile file(path);
    // False for a file that cannot be opened or is shorter than the two start bytes.
    return file.open(QIODevice::ReadOnly) && file.peek(2) == kJpegStart;
}

bool SaveImage(const QImage& image, const QString& path, const QByteArray& format)
{
    // QSaveFile writes to a temporary file and only replaces the path on commit(). If open or
    // write fails, commit() is never called and the old file stays.
    QSaveFile file(path);
    QImageWriter writer(&file, format);
    if (file.open(QIODevice::WriteOnly) && writer.write(image) && file.commit())
        return true;
    // The file's own error is preferred; otherwise the failure came from the encoder.
    const QString why = file.error() != QFileDevice::NoError ? file.errorString() : writer.errorString();
    GetAppEnvironment()->WriteLog(FormatMessageText(u"Failed to save image: %1 (%2)"_s, path, why));
    return false;
}
