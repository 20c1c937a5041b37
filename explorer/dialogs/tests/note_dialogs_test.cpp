/*
 * Tests for the New Note and Photo dialogs and for copying a chosen picture as a JPEG, each run in
 * a temporary folder with the explorer's English strings installed. Each modal dialog is driven by
 * a callback passed to OnNextDialog. The callback acts on the shown window while exec() runs, so
 * it is registered before exec() is called. Filing is injected as a callback that records what it
 * is given or returns a chosen FilingFailure, so a test can check what was filed, how often, and
 * what the dialog shows on failure. A parameterised fixture points HOME at a temporary folder to
 * check where the photo chooser opens.
 */
#include "database/AccountDatabase.h"
#include "explorer/core/ExplorerStrings.h"
#include "explorer/core/ResourceIds.h"
#include "explorer/dialogs/FileChooserCapture.h"
#include "explorer/dialogs/NewNoteDlg.h"
#include "explorer/dialogs/PhotoDlg.h"
#include "explorer/pictures/PictureBound.h"
#include "explorer/pictures/tests/TestPictures.h"
#include "explorer/views/ImageView.h"
#include "explorer/views/tests/DialogAnswers.h"
#include "sync/tests/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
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
        // Titles and notices are compared against these English texts; TearDown clears them so
        // later suites see no strings.
        SetExplorerStringResources();
        ASSERT_TRUE(dir_.isValid());
    }
    void TearDown() override { SetStringResources({}); }

    // A filing callback that always succeeds, for tests that do not count filings.
    static FilingFailure Filed() { return FilingFailure::None; }

    // A 60 x 30 JPEG.
    QString Photo()
    {
        const QString path = dir_.filePath(u"photo_1.jpg"_s);
        // Every call writes the same file name, so a second call in one test overwrites the first
        // photo.
        WriteSolidJpeg(path, { 60, 30 }, Qt::darkGreen);
        return path;
    }

    // Removed with the fixture; SetUp asserts it was created before any test uses it.
    QTemporaryDir dir_;
};

TEST_F(NoteDialogsTest, NewNoteFilesTheTypedLinesOnOkAndNothingOnCancel)
{
    QStringList filed;
    // Records each filed text, so the test can check both the text and how many times filing
    // happened.
    const auto file = [&filed](const QString& text) {
        filed.append(text);
        return FilingFailure::None;
    };
    NewNoteDlg dialog(file);
    EXPECT_EQ(dialog.windowTitle(), u"New Note"_s);
    // Runs against the dialog once exec() below shows it, so it must be registered before exec().
    OnNextDialog([](QWidget& shown) {
        auto* edit = shown.findChild<QPlainTextEdit*>(ControlName(IdcNoteEdit));
        ASSERT_NE(edit, nullptr);
        EXPECT_EQ(shown.focusWidget(), edit) << "the note can be typed at once";
        QTest::keyClicks(edit, u"Shopping"_s);
        // Return typed in the edit goes into the text as a line break instead of accepting; the
        // visibility check below confirms this.
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, u"milk"_s);
        EXPECT_TRUE(shown.isVisible()) << "Enter is a new line in the note";
        // Key(shown, true) is the accepting button and Key(shown, false) the other, as the exec()
        // results of these tests show.
        EXPECT_EQ(Key(shown, true).text(), u"OK"_s);
        QTest::mouseClick(&Key(shown, true), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), IdOkCommand);
    // Exactly one filing, with the typed line break kept as a newline.
    EXPECT_EQ(filed, QStringList { u"Shopping\nmilk"_s });
    EXPECT_EQ(dialog.findChild<QLabel*>(ControlName(IdcNotice)), nullptr) << "nothing went wrong";

    // Reuses the same recorder, so the count below shows that cancelling adds nothing.
    NewNoteDlg cancelled(file);
    OnNextDialog([](QWidget& shown) {
        QTest::keyClicks(shown.findChild<QPlainTextEdit*>(ControlName(IdcNoteEdit)), u"gone"_s);
        QTest::mouseClick(&Key(shown, false), Qt::LeftButton);
    });
    EXPECT_EQ(cancelled.exec(), IdCancelCommand);
    EXPECT_EQ(filed.size(), 1) << "a cancelled note is not filed";
}

// While the note cannot be filed, OK keeps the dialog and the text and says why; once the cause is
// gone, OK files the same text.
TEST_F(NoteDialogsTest, ANoteThatCannotBeFiledKeepsTheDialogAndTheTextAndSaysWhy)
{
    // Two connections to one account folder. The second holds a write transaction, so the first
    // gives up after its 100 ms busy timeout and the filing fails.
    AccountDatabase database;
    ASSERT_TRUE(database.CreateFolder(dir_.path() + u'/'));
    database.SetBusyTimeout(100);
    AccountDatabase sync;
    ASSERT_TRUE(sync.OpenFolder(dir_.path() + u'/'));
    ASSERT_TRUE(sync.ExecSQL(u"BEGIN IMMEDIATE"_s));
    NewNoteDlg dialog([&database](const QString& text) {
        DocumentRecord note;
        FilingFailure failure = FilingFailure::None;
        CreateNoteDocument(database, u"My Mobiles"_s, text, QDateTime::currentDateTime(), note, failure);
        return failure;
    });
    // Runs of spaces and a tab check that the text is kept exactly, character for character.
    const QString typed = u"Name      Phone\n\tAda  0123"_s;
    OnNextDialog([&](QWidget& shown) {
        auto* edit = shown.findChild<QPlainTextEdit*>(ControlName(IdcNoteEdit));
        edit->setPlainText(typed);
        QTest::mouseClick(&Key(shown, true), Qt::LeftButton);
        EXPECT_TRUE(shown.isVisible());
        EXPECT_EQ(edit->toPlainText(), typed);
        EXPECT_EQ(shown.focusWidget(), edit) << "the text can be selected and copied at once";
        const auto* notice = shown.findChild<QLabel*>(ControlName(IdcNotice));
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(notice->text(),
            u"Failed to create document! Another program, such as a sync, is holding the account's index. "
            u"Your text is still here: press OK to try again, or copy it."_s);

        // Releases the other connection's lock, so the second OK can file the same text.
        ASSERT_TRUE(sync.ExecSQL(u"ROLLBACK"_s));
        QTest::mouseClick(&Key(shown, true), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), IdOkCommand);
    DocumentList notes;
    ASSERT_TRUE(database.GetModifiedDocuments(notes));
    ASSERT_EQ(notes.size(), 1);
    // The title carries the first line after a prefix and a space, with its inner spaces kept.
    EXPECT_TRUE(notes[0].title.endsWith(u" Name      Phone"_s));
}

TEST_F(NoteDialogsTest, PhotoButtonsStandBelowThePictureOrBesideItWhenTheDialogIsWide)
{
    PhotoDlg dialog(Photo(), Filed);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    auto* view = dialog.findChild<ImageView*>(u"ImageView"_s);
    auto* rotate90 = dialog.findChild<QPushButton*>(ControlName(IdcRotate90));
    auto* autoFit = dialog.findChild<QPushButton*>(ControlName(IdcAutoFit));
    ASSERT_TRUE(view && rotate90 && autoFit);
    EXPECT_EQ(rotate90->text(), u"Rotate\n90"_s);

    // Tall: the buttons lie in a row under the picture. QTRY_VERIFY waits for the layout to follow
    // the resize.
    dialog.resize(300, 500);
    QTRY_VERIFY(rotate90->geometry().top() > view->geometry().bottom());
    EXPECT_EQ(rotate90->geometry().top(), autoFit->geometry().top()) << "a row";
    EXPECT_LT(rotate90->geometry().left(), autoFit->geometry().left());

    // Wide: the buttons stand in a column to the right of the picture.
    dialog.resize(500, 300);
    QTRY_VERIFY(rotate90->geometry().left() > view->geometry().right());
    EXPECT_EQ(rotate90->geometry().left(), autoFit->geometry().left()) << "a column";
    EXPECT_LT(rotate90->geometry().top(), autoFit->geometry().top());
}

TEST_F(NoteDialogsTest, TheFitButtonNamesTheOtherMode)
{
    PhotoDlg dialog(Photo(), Filed);
    auto* autoFit = dialog.findChild<QPushButton*>(ControlName(IdcAutoFit));
    auto* view = dialog.findChild<ImageView*>(u"ImageView"_s);
    // The button shows the mode a click switches to: the view starts fitted, so it reads "100%".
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
    // Opens a fresh dialog on the same file for each call, optionally clicks one button (0 clicks
    // none), then presses Save or Cancel and returns exec()'s result.
    const auto answer = [&path](int button, bool save) {
        PhotoDlg dialog(path, Filed);
        OnNextDialog([button, save](QWidget& shown) {
            if (button)
                QTest::mouseClick(shown.findChild<QPushButton*>(ControlName(button)), Qt::LeftButton);
            QTest::mouseClick(&Key(shown, save), Qt::LeftButton);
        });
        return dialog.exec();
    };
    EXPECT_EQ(answer(0, true), IdOkCommand);
    // Equal bytes prove the file was not rewritten.
    EXPECT_EQ(FileBytes(path), taken) << "an unturned picture is not written again";
    EXPECT_EQ(answer(IdcRotate90, false), IdCancelCommand);
    EXPECT_EQ(FileBytes(path), taken);
    EXPECT_EQ(answer(IdcRotate90, true), IdOkCommand);
    // A quarter turn of the 60 x 30 photo files it as 30 x 60.
    EXPECT_EQ(QImageReader(path).size(), QSize(30, 60));
    EXPECT_EQ(answer(IdcRotate180, true), IdOkCommand);
    // A half turn keeps the sides, so the file stays 30 x 60.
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

    QString reason;
    // Starts true so the test shows that the call clears it.
    bool partial = true;
    ASSERT_TRUE(CopyPictureAsJpeg(jpeg, target, partial, reason));
    EXPECT_EQ(FileBytes(target), FileBytes(jpeg)) << "a JPEG is copied as it is";
    EXPECT_FALSE(partial);
    // A PNG is re-encoded: the reader reports jpeg at the PNG's own 20 x 10.
    ASSERT_TRUE(CopyPictureAsJpeg(png, target, partial, reason));
    QImageReader reader(target);
    EXPECT_EQ(reader.format(), QByteArray("jpeg"));
    EXPECT_EQ(reader.size(), QSize(20, 10));
    QFile junk(dir_.filePath(u"junk.png"_s));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("no picture");
    junk.close();
    // Content that is no picture is refused whatever its .png name, with the reason set.
    EXPECT_FALSE(CopyPictureAsJpeg(junk.fileName(), target, partial, reason));
    EXPECT_EQ(reason, u"This file holds no picture that can be read."_s);
}

// What the person chose is what is filed: transparency lies on white, and a picture too large to
// hold whole is written scaled down, not refused.
TEST_F(NoteDialogsTest, AChosenPictureIsWrittenAsSeenOnWhiteAndWithinTheBound)
{
    const QString target = dir_.filePath(u"photo_2.jpg"_s);
    // 200 x 100 is within bounds. 6000 x 6000 is 36,000,000 pixels, over kMaxHeldPicturePixels
    // (16,777,216), so it must come out smaller.
    for (const QSize size : { QSize(200, 100), QSize(6000, 6000) }) {
        SCOPED_TRACE(size.width());
        const QString png = dir_.filePath(u"chosen.png"_s);
        WriteBarPng(png, size);
        QString reason;
        bool partial = true;
        ASSERT_TRUE(CopyPictureAsJpeg(png, target, partial, reason)) << reason.toStdString();
        EXPECT_FALSE(partial);
        const QImage jpeg(target);
        EXPECT_LE(qint64(jpeg.width()) * jpeg.height(), kMaxHeldPicturePixels);
        // The shape is kept: width equals height times the source's width over its height, in
        // integer arithmetic.
        EXPECT_EQ(jpeg.width(), jpeg.height() * size.width() / size.height());
        // Black where the bar is and white where the source was clear show that transparency was
        // laid on white.
        EXPECT_TRUE(IsNear(jpeg.pixelColor(PointAt(jpeg.size(), kBarMiddle)), Qt::black));
        EXPECT_TRUE(IsNear(jpeg.pixelColor(PointAt(jpeg.size(), kClearCorner)), Qt::white));
    }
}

// A photo that cannot be read says why in the dialog, and there is nothing to turn or file.
TEST_F(NoteDialogsTest, APhotoThatCannotBeReadIsSaidSoAndCanOnlyBeGivenUp)
{
    const QString path = dir_.filePath(u"photo_4.jpg"_s);
    QFile junk(path);
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // Begins like a JPEG but holds nothing after, so reading it fails.
    junk.write("\xFF\xD8 not the rest of a picture");
    junk.close();
    int filed = 0;
    PhotoDlg dialog(path, [&filed] {
        ++filed;
        return FilingFailure::None;
    });
    OnNextDialog([](QWidget& shown) {
        const auto* notice = shown.findChild<QLabel*>(ControlName(IdcNotice));
        ASSERT_NE(notice, nullptr);
        EXPECT_TRUE(notice->isVisible());
        EXPECT_EQ(notice->text(), u"This file holds no picture that can be read."_s);
        // Nothing can be turned, fitted or saved, and Enter does not close the dialog.
        for (const int button : { IdcRotate90, IdcRotate180, IdcAutoFit })
            EXPECT_FALSE(shown.findChild<QPushButton*>(ControlName(button))->isEnabled()) << button;
        EXPECT_FALSE(Key(shown, true).isEnabled());
        QTest::keyClick(&shown, Qt::Key_Return);
        EXPECT_TRUE(shown.isVisible()) << "Enter saves nothing either";
        QTest::mouseClick(&Key(shown, false), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), IdCancelCommand);
    // The filing callback is never reached.
    EXPECT_EQ(filed, 0);
}

// A photo of 48 megapixels, which the toolkit alone would not read, is shown and turned scaled
// down, says so, and is filed turned.
TEST_F(NoteDialogsTest, ALargePhotoIsShownScaledAndFiledTurned)
{
    const QString path = dir_.filePath(u"photo_5.jpg"_s);
    {
        // 48,000,000 pixels, nearly three times kMaxHeldPicturePixels. The black block covers the
        // left half of the middle third, so where it lands after a turn shows the turn.
        QImage picture(8000, 6000, QImage::Format_RGB888);
        picture.fill(Qt::white);
        QPainter(&picture).fillRect(QRect(0, 2000, 4000, 2000), Qt::black);
        ASSERT_TRUE(picture.save(path, "jpeg"));
    }
    int filed = 0;
    PhotoDlg dialog(path, [&filed] {
        ++filed;
        return FilingFailure::None;
    });
    const QSize held = dialog.findChild<ImageView*>(u"ImageView"_s)->Image().size();
    EXPECT_LE(qint64(held.width()) * held.height(), kMaxHeldPicturePixels);
    // 4000 x 3000 is 12,000,000 pixels, within the 16,777,216 limit.
    EXPECT_EQ(held, QSize(4000, 3000)) << "read at half its size, which the decoder reaches directly";
    OnNextDialog([&held](QWidget& shown) {
        EXPECT_EQ(shown.findChild<QLabel*>(ControlName(IdcNotice))->text(),
            u"A turned photo this large is filed at %1 x %2 pixels."_s.arg(held.width()).arg(held.height()));
        QTest::mouseClick(shown.findChild<QPushButton*>(ControlName(IdcRotate90)), Qt::LeftButton);
        QTest::mouseClick(&Key(shown, true), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), IdOkCommand);
    EXPECT_EQ(filed, 1);
    const QImage turned(path);
    // The filed file is the held size with its sides swapped, not the original 6000 x 8000.
    EXPECT_EQ(turned.size(), held.transposed());
    EXPECT_TRUE(IsNear(turned.pixelColor(PointAt(turned.size(), kBarMiddle, true)), Qt::black));
    EXPECT_TRUE(IsNear(turned.pixelColor(PointAt(turned.size(), kClearCorner, true)), Qt::white));
}

// While the photo cannot be filed, Save keeps the dialog and says why; the next Save files it.
TEST_F(NoteDialogsTest, APhotoThatCannotBeFiledKeepsTheDialogAndSaysWhy)
{
    // One answer is taken per Save: the first fails with the index busy, the second succeeds. An
    // empty list afterwards means exactly two filing attempts.
    QList<FilingFailure> answers = { FilingFailure::IndexBusy, FilingFailure::None };
    PhotoDlg dialog(Photo(), [&answers] { return answers.takeFirst(); });
    OnNextDialog([](QWidget& shown) {
        QTest::mouseClick(&Key(shown, true), Qt::LeftButton);
        EXPECT_TRUE(shown.isVisible());
        EXPECT_EQ(shown.findChild<QLabel*>(ControlName(IdcNotice))->text(),
            u"Failed to create document! Another program, such as a sync, is holding the account's index. "
            u"Press Save to try again."_s);
        QTest::mouseClick(&Key(shown, true), Qt::LeftButton);
    });
    EXPECT_EQ(dialog.exec(), IdOkCommand);
    EXPECT_TRUE(answers.isEmpty());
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
    // Restores the environment even when an assertion returns early, unsetting XDG_CONFIG_HOME if
    // it was unset before.
    const auto restore = qScopeGuard([&] {
        qputenv("HOME", savedHome);
        if (savedConfig.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", savedConfig);
    });
    qputenv("HOME", QFile::encodeName(home.path()));
    // Puts the configuration under the temporary home as well, so nothing from the real home
    // decides the folder.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(u".config"_s)));
    const bool hasPictures = GetParam();
    if (hasPictures) {
        ASSERT_TRUE(QDir(home.path()).mkdir(u"Pictures"_s));
    }

    QString title;
    QString folder;
    // Stays "unseen" unless the name edit is found, so the empty-name check also proves the edit
    // exists.
    QString name = u"unseen"_s;
    OnNextDialog([&](QWidget& shown) {
        auto* chooser = qobject_cast<QFileDialog*>(&shown);
        ASSERT_NE(chooser, nullptr);
        title = chooser->windowTitle();
        folder = chooser->directory().absolutePath();
        if (auto* nameEdit = chooser->findChild<QLineEdit*>(u"fileNameEdit"_s))
            name = nameEdit->text();
        // Rejecting the chooser is what makes TakePhoto report Cancelled.
        chooser->reject();
    });
    FileChooserCapture capture(u"Photo"_s);
    QString reason;
    EXPECT_EQ(capture.TakePhoto(nullptr, dir_.filePath(u"photo_3.jpg"_s), reason), PhotoCapture::Result::Cancelled);
    EXPECT_EQ(title, u"Photo"_s);
    EXPECT_EQ(folder, hasPictures ? home.filePath(u"Pictures"_s) : QDir(home.path()).absolutePath());
    EXPECT_EQ(name, QString());
}

// Names each instance by whether the home has a Pictures folder.
INSTANTIATE_TEST_SUITE_P(Homes, PhotoChooser, testing::Bool(),
    [](const testing::TestParamInfo<bool>& info) { return info.param ? "WithPictures" : "WithoutPictures"; });

} // namespace
