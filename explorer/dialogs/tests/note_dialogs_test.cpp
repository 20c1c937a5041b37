#include "explorer/core/ExplorerStrings.h"
#include "explorer/core/ResourceIds.h"
#include "explorer/dialogs/FileChooserCapture.h"
#include "explorer/dialogs/NewNoteDlg.h"
#include "explorer/dialogs/PhotoDlg.h"
#include "explorer/views/ImageView.h"
#include "explorer/views/tests/DialogAnswers.h"
#include "explorer/views/tests/TestPictures.h"
#include "sync/tests/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

class NoteDialogsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SetExplorerStringResources();
        ASSERT_TRUE(dir_.isValid());
    }
    void TearDown() override { SetStringResources({}); }

    // A 60 x 30 JPEG.
    QString Photo()
    {
        const QString path = dir_.filePath(u"photo_1.jpg"_s);
        WriteSolidJpeg(path, { 60, 30 }, Qt::darkGreen);
        return path;
    }

    QTemporaryDir dir_;
};

TEST_F(NoteDialogsTest, NewNoteGivesTheTypedLinesOnOkAndNothingOnCancel)
{
    NewNoteDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), u"New Note"_s);
    OnNextDialog([](QWidget& shown) {
        auto* edit = shown.findChild<QPlainTextEdit*>(ControlName(IdcNoteEdit));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(shown.focusWidget(), edit) << "the note can be typed at once";
        QTest::keyClicks(edit, u"Shopping"_s);
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, u"milk"_s);
        EXPECT_TRUE(shown.isVisible()) << "Enter is a new line in the note";
        EXPECT_EQ(Key(shown, true).text(), u"OK"_s);
        QTest::mouseClick(&Key(shown, true), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), IdOkCommand);
    EXPECT_EQ(dialog.Text(), u"Shopping\nmilk"_s);

    NewNoteDlg cancelled;
    OnNextDialog([](QWidget& shown) {
        QTest::keyClicks(shown.findChild<QPlainTextEdit*>(ControlName(IdcNoteEdit)), u"gone"_s);
        QTest::mouseClick(&Key(shown, false), Qt::LeftButton);
    });
    EXPECT_EQ(cancelled.exec(), IdCancelCommand);
    EXPECT_TRUE(cancelled.Text().isEmpty());
}

TEST_F(NoteDialogsTest, PhotoButtonsStandBelowThePictureOrBesideItWhenTheDialogIsWide)
{
    PhotoDlg dialog(Photo());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* view = dialog.findChild<ImageView*>(u"ImageView"_s);
    auto* rotate90 = dialog.findChild<QPushButton*>(ControlName(IdcRotate90));
    auto* autoFit = dialog.findChild<QPushButton*>(ControlName(IdcAutoFit));
    ASSERT_TRUE(view && rotate90 && autoFit);
    EXPECT_EQ(rotate90->text(), u"Rotate\n90"_s);

    dialog.resize(300, 500);
    QTRY_VERIFY(rotate90->geometry().top() > view->geometry().bottom());
    EXPECT_EQ(rotate90->geometry().top(), autoFit->geometry().top()) << "a row";
    EXPECT_LT(rotate90->geometry().left(), autoFit->geometry().left());

    dialog.resize(500, 300);
    QTRY_VERIFY(rotate90->geometry().left() > view->geometry().right());
    EXPECT_EQ(rotate90->geometry().left(), autoFit->geometry().left()) << "a column";
    EXPECT_LT(rotate90->geometry().top(), autoFit->geometry().top());
}

TEST_F(NoteDialogsTest, TheFitButtonNamesTheOtherMode)
{
    PhotoDlg dialog(Photo());
    auto* autoFit = dialog.findChild<QPushButton*>(ControlName(IdcAutoFit));
    auto* view = dialog.findChild<ImageView*>(u"ImageView"_s);
    EXPECT_EQ(autoFit->text(), u"100%"_s);
    QTest::mouseClick(autoFit, Qt::LeftButton);
    EXPECT_TRUE(view->IsActualSize());
    EXPECT_EQ(autoFit->text(), u"Fit to\nWindow"_s);
    QTest::mouseClick(autoFit, Qt::LeftButton);
    EXPECT_FALSE(view->IsActualSize());
    EXPECT_EQ(autoFit->text(), u"100%"_s);
}

TEST_F(NoteDialogsTest, SaveRewritesATurnedPictureOnlyAndCancelNothing)
{
    const QString path = Photo();
    const QByteArray taken = FileBytes(path);
    const auto answer = [&path](int button, bool save) {
        PhotoDlg dialog(path);
        OnNextDialog([button, save](QWidget& shown) {
            if (button)
                QTest::mouseClick(shown.findChild<QPushButton*>(ControlName(button)), Qt::LeftButton);
            QTest::mouseClick(&Key(shown, save), Qt::LeftButton);
        });
        return dialog.exec();
    };
    EXPECT_EQ(answer(0, true), IdOkCommand);
    EXPECT_EQ(FileBytes(path), taken) << "an unturned picture is not written again";
    EXPECT_EQ(answer(IdcRotate90, false), IdCancelCommand);
    EXPECT_EQ(FileBytes(path), taken);
    EXPECT_EQ(answer(IdcRotate90, true), IdOkCommand);
    EXPECT_EQ(QImageReader(path).size(), QSize(30, 60));
    EXPECT_EQ(answer(IdcRotate180, true), IdOkCommand);
    EXPECT_EQ(QImageReader(path).size(), QSize(30, 60));
}

TEST_F(NoteDialogsTest, AChosenPictureBecomesTheJpegPhoto)
{
    const QString jpeg = Photo();
    const QString png = dir_.filePath(u"chosen.png"_s);
    QImage image(20, 10, QImage::Format_RGB32);
    image.fill(Qt::yellow);
    ASSERT_TRUE(image.save(png, "PNG"));
    const QString target = dir_.filePath(u"photo_2.jpg"_s);

    ASSERT_TRUE(CopyPictureAsJpeg(jpeg, target));
    EXPECT_EQ(FileBytes(target), FileBytes(jpeg)) << "a JPEG is copied as it is";
    ASSERT_TRUE(CopyPictureAsJpeg(png, target));
    QImageReader reader(target);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.size(), QSize(20, 10));
    QFile junk(dir_.filePath(u"junk.png"_s));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("no picture");
    junk.close();
    EXPECT_FALSE(CopyPictureAsJpeg(junk.fileName(), target));
}

// The file chooser that stands in for the camera, in a home with or without a pictures folder.
class PhotoChooser : public NoteDialogsTest, public testing::WithParamInterface<bool>
{
};

TEST_P(PhotoChooser, IsTitledAsGivenAndOpensOnAnEmptyNameInThePicturesFolderElseTheHome)
{
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME");
    const QByteArray savedConfig = qgetenv("XDG_CONFIG_HOME");
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", savedHome);
        if (savedConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfig);
    });
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(u".config"_s)));
    const bool hasPictures = GetParam();
    if (hasPictures) {
        ASSERT_TRUE(QDir(home.path()).mkdir(u"Pictures"_s));
    }

    QString title;
    QString folder;
    QString name = u"unseen"_s;
    OnNextDialog([&](QWidget& shown) {
        auto* chooser = qobject_cast<QFileDialog*>(&shown);
        ASSERT_NE(chooser, nullptr);
        title = chooser->windowTitle();
        folder = chooser->directory().absolutePath();
        if (auto* nameEdit = chooser->findChild<QLineEdit*>(u"fileNameEdit"_s))
            name = nameEdit->text();
        chooser->reject();
    });
    FileChooserCapture capture(u"Photo"_s);
    EXPECT_EQ(capture.TakePhoto(nullptr, dir_.filePath(u"photo_3.jpg"_s)), PhotoCapture::Result::Cancelled);
    EXPECT_EQ(title, u"Photo"_s);
    EXPECT_EQ(folder, hasPictures ? home.filePath(u"Pictures"_s) : QDir(home.path()).absolutePath());
    EXPECT_EQ(name, QString());
}

INSTANTIATE_TEST_SUITE_P(Homes, PhotoChooser, testing::Bool(),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "WithPictures" : "WithoutPictures"; });

} // namespace
