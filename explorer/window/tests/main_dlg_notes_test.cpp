// The main window's new notes, photo notes and reminders, with their dialogs answered by the test
// and the documents shown in the reader.
#include "common/DateTimeText.h"
#include "common/gui/MessageBox.h"
#include "explorer/core/CalendarEvent.h"
#include "explorer/core/ExplorerStrings.h"
#include "explorer/core/PageTable.h"
#include "explorer/core/ReminderAnswer.h"
#include "explorer/core/ResourceIds.h"
#include "explorer/core/tests/DataFileEntries.h"
#include "explorer/core/tests/TestTranslations.h"
#include "explorer/dialogs/FileChooserCapture.h"
#include "explorer/dialogs/PhotoCapture.h"
#include "explorer/pictures/tests/TestPictures.h"
#include "explorer/reader/tests/ReaderTestFiles.h"
#include "explorer/viewer/DocumentViewer.h"
#include "explorer/viewer/tests/PageText.h"
#include "explorer/views/ImageView.h"
#include "explorer/views/tests/DialogAnswers.h"
#include "explorer/views/tests/TestKnowledgeBase.h"
#include "explorer/window/MainDlg.h"
#include "sync/tests/TestFiles.h"

#include <QAbstractItemView>
#include <QCameraDevice>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QMediaDevices>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QWebEnginePage>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Upper bound for each wait in these tests, in milliseconds: 30000 ms is 30 seconds, long enough
// for a page to load in the reader or a dialog's viewer.
constexpr int kWaitMs = 30000;

// The camera: copies the picture to the photo's path, or takes none.
class FakeCapture final : public PhotoCapture
{
public:
    // The list is held by reference, so each path the window asks for is appended to the fixture's
    // own photoPaths_, which outlives the window because TearDown resets the window first.
    FakeCapture(const QString& picture, Result result, QStringList& paths)
        : picture_(picture)
        , result_(result)
        , paths_(paths)
    { }

    // Every call records its path, whatever the result, so tests can count calls: Taken, Cancelled
    // and Failed in turn leave three paths. Only Failed fills the reason, and only Taken writes a
    // file, so a Cancelled or Failed run leaves nothing at the path.
    Result TakePhoto(QWidget*, const QString& path, QString& reason) override
    {
        paths_.append(path);
        if (result_ == Result::Failed)
            reason = u"The camera failed: unplugged"_s;
        if (result_ == Result::Taken) {
            // QFile::copy refuses to overwrite, so this also checks that the window hands over a
            // path where no file stands yet.
            EXPECT_TRUE(QFile::copy(picture_, path));
        }
        return result_;
    }

private:
    QString picture_;
    Result result_;
    QStringList& paths_;
};

// Each test gets its own knowledge base, temporary folder and shown main window; message boxes are
// answered OK at once and their texts kept in boxes_, so a test can say which box appeared, or
// that none did.
class MainWindowNotes : public testing::Test
{
protected:
    void SetUp() override
    {
        // The expected texts below, such as "Reminder" and the notices, come from these string
        // resources.
        SetExplorerStringResources();
        // Answering every box with OK keeps a box from blocking the test; the checks of
        // boxes_.isEmpty() rely on every box passing through here.
        SetMessageBoxResponder([this](const MessageBoxRequest& request) {
            boxes_.append(request.text);
            return int(IdOk);
        });
        // Built after the responder is set, so any box the window shows while starting is caught
        // too.
        window_ = std::make_unique<MainDlg>(base_.Database());
        window_->show();
        // An assertion in SetUp ends the test when the window is never exposed, instead of driving
        // a hidden window.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    }

    void TearDown() override
    {
        // The window goes first, while the responder and the string resources are still set, so
        // nothing it does on its way out runs without them.
        window_.reset();
        SetMessageBoxResponder({});
        SetStringResources({});
    }

    // Dereferenced without a check: the window must hold a DocumentViewer named for IdcHtmlViewer.
    DocumentViewer& Viewer() const { return *window_->findChild<DocumentViewer*>(ControlName(IdcHtmlViewer)); }

    // The one document made during the test.
    DocumentRecord NewDocument()
    {
        // Modified documents are those made or changed here; a fresh knowledge base has none, so
        // exactly one means the test filed one.
        DocumentList documents;
        EXPECT_TRUE(base_.Database().GetModifiedDocuments(documents));
        EXPECT_EQ(documents.size(), 1);
        // value(0) gives a default record on an empty list, so a test with nothing filed goes on
        // after the failed expectation instead of crashing.
        return documents.value(0);
    }

    // Shows the document in the reader page and gives its text once loaded.
    QString ShowInReader(const QString& guid)
    {
        // The reading page is shown first, so the document loads in the viewer the person would
        // see.
        window_->ShowPage(ReadingPage);
        // The spy is attached before ShowDocument, so a load that finishes quickly is still
        // counted.
        QSignalSpy loaded(&Viewer(), &DocumentViewer::loadFinished);
        Viewer().ShowDocument(guid);
        EXPECT_TRUE(loaded.wait(kWaitMs));
        // Reads the rendered text rather than the stored HTML, so the checks see breaks and spaces
        // as shown.
        return ShownPageText(*Viewer().page(), kWaitMs);
    }

    // A 120 x 80 picture, as the camera would write it.
    QString Picture()
    {
        // The same path is written on every call, so camera.jpg always holds the picture of the
        // latest photo.
        const QString path = dir_.filePath(u"camera.jpg"_s);
        // 120 wide by 80 high and solid red: a quarter turn must file it as 80 x 120, and the
        // reader is checked for red where it stands.
        WriteSolidJpeg(path, { 120, 80 }, Qt::red);
        return path;
    }

    void TakePhoto(PhotoCapture::Result result)
    {
        // Each call installs a fresh capture in the window, replacing the one before, and the
        // Photo command then uses it.
        window_->SetPhotoCapture(std::make_unique<FakeCapture>(Picture(), result, photoPaths_));
        window_->OnCommand(IdmPhoto);
    }

    // An event in "/My Events/" whose data file says what it is.
    DocumentRecord AddEvent(const QString& title, const QDateTime& start, const QString& info)
    {
        // The event's own time is the start passed in.
        DocumentRecord event = base_.AddDocument(title, u"/My Events/"_s, start, "zip");
        // The page text is the title followed by " at ten", so the reminder for "Dentist" shows
        // "Dentist at ten".
        WriteDataFile(base_.Database().GetDocumentFileName(event),
            { { u"index.html"_s, Utf16Text(u"<html><body><p>"_s + title + u" at ten</p></body></html>"_s) } });
        // The end is one hour after the start: a start of 10:00 gives an end of 11:00. The info
        // string is stored exactly as given.
        const QPair<QStringView, QString> params[] = { { kCalendarStartParam, TimeToString(start) },
            { kCalendarEndParam, TimeToString(start.addSecs(3600)) }, { kCalendarInfoParam, info } };
        for (const auto& [name, value] : params)
            EXPECT_TRUE(base_.Database().SetDocumentParam(event, name.toString(), value, false));
        return event;
    }

    // Reads one parameter by the document's guid; if the read fails, the expectation fails and the
    // value is empty.
    QString Param(const DocumentRecord& document, QStringView name)
    {
        QString value;
        EXPECT_TRUE(base_.Database().GetDocumentParam(document.guid, name.toString(), value));
        return value;
    }
    // The EventNotified meta of the guid: empty while the reminder was never answered, "0" after
    // Cancel and starting with "1/" after Completed, as the tests below check.
    QString Notified(const QString& guid) { return base_.Database().GetMeta(u"EventNotified"_s, guid); }

    TestKnowledgeBase base_;
    QTemporaryDir dir_;
    QStringList boxes_;
    QStringList photoPaths_;
    // Declared last, so it is also destroyed before the knowledge base it was built on.
    std::unique_ptr<MainDlg> window_;
};

TEST_F(MainWindowNotes, ANewNoteIsFiledInMyMobilesAndShowsInTheReader)
{
    // The handler runs on the next dialog while it is modal inside OnCommand below; it must close
    // the dialog, or OnCommand would not return.
    OnNextDialog([](QWidget& dialog) {
        EXPECT_EQ(dialog.objectName(), ControlName(IddNewNote));
        auto* edit = dialog.findChild<QPlainTextEdit*>(ControlName(IdcNoteEdit));
        QTest::keyClicks(edit, u"Harbour walk"_s);
        // Two returns make three lines, the second starting with a tab and the third ending in two
        // spaces, so the reader check covers breaks, tabs and trailing blanks.
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, u"\tat six"_s);
        QTest::keyClick(edit, Qt::Key_Return);
        QTest::keyClicks(edit, u"Name      Phone  "_s);
        QTest::mouseClick(&Key(dialog, true), Qt::LeftButton);
    });
    window_->OnCommand(IdmNewNote);
    const DocumentRecord note = NewDocument();
    // The title ends with the first line of the text, after whatever comes before its space.
    EXPECT_TRUE(note.title.endsWith(u" Harbour walk"_s));
    EXPECT_TRUE(note.location.startsWith(u"/My Mobiles/"_s));
    // The folder row is matched by its start, since the tree may add a count after the name, as
    // "My Notes (1)" does.
    const QAbstractItemModel& folders = *window_->findChild<QAbstractItemView*>(ControlName(IdcFolderTree))->model();
    EXPECT_FALSE(folders.match(folders.index(0, 0), Qt::DisplayRole, u"My Mobiles"_s, 1, Qt::MatchStartsWith).isEmpty())
        << "the views were refreshed";
    // Each line ends in a break; the tab is four hard spaces, and every blank shows as typed.
    EXPECT_EQ(ShowInReader(note.guid).replace(u'\u00a0', u' '), u"Harbour walk\n    at six\nName      Phone  \n"_s);

    // The key passed false is the one these tests use as Cancel.
    OnNextDialog([](QWidget& dialog) { QTest::mouseClick(&Key(dialog, false), Qt::LeftButton); });
    window_->OnCommand(IdmNewNote);
    // Still exactly one modified document, and it is the first note, so the cancelled one filed
    // nothing.
    EXPECT_EQ(NewDocument().guid, note.guid) << "a cancelled note files nothing";
    EXPECT_TRUE(boxes_.isEmpty());
}

// The note stays in its dialog with why it was not filed; only the person gives it up.
TEST_F(MainWindowNotes, ANoteThatCannotBeFiledStaysInItsDialogWithWhy)
{
    // Without the documents table, filing fails and the note dialog has to deal with the failure.
    ASSERT_TRUE(base_.Database().ExecSQL(u"drop table NUO_DOCUMENT"_s));
    QString notice;
    OnNextDialog([&notice](QWidget& dialog) {
        QTest::keyClicks(dialog.findChild<QPlainTextEdit*>(ControlName(IdcNoteEdit)), u"Kept"_s);
        QTest::mouseClick(&Key(dialog, true), Qt::LeftButton);
        // OK did not close the dialog: the failure keeps it open with the text still in it.
        ASSERT_TRUE(dialog.isVisible());
        notice = dialog.findChild<QLabel*>(ControlName(IdcNotice))->text();
        QTest::mouseClick(&Key(dialog, false), Qt::LeftButton);
    });
    window_->OnCommand(IdmNewNote);
    EXPECT_EQ(notice,
        u"Failed to create document! The log says why. Your text is still here: press OK to try again, or copy it."_s);
    // The failure is said in the dialog's notice, not in a message box.
    EXPECT_TRUE(boxes_.isEmpty());
}

TEST_F(MainWindowNotes, APhotoTurnedByAQuarterIsFiledTurnedAndTheReaderShowsIt)
{
    OnNextDialog([](QWidget& dialog) {
        EXPECT_EQ(dialog.objectName(), ControlName(IddPhoto));
        // One click of the rotate button turns the picture a quarter.
        QTest::mouseClick(dialog.findChild<QPushButton*>(ControlName(IdcRotate90)), Qt::LeftButton);
        QTest::mouseClick(&Key(dialog, true), Qt::LeftButton);
    });
    TakePhoto(PhotoCapture::Result::Taken);
    // The camera was asked once, for one path.
    ASSERT_EQ(photoPaths_.size(), 1);
    EXPECT_FALSE(QFile::exists(photoPaths_[0])) << "the photo file goes once it is filed";
    const DocumentRecord photo = NewDocument();
    const QList<ZipfileEntry> entries = ReadDataFileEntries(base_.Database().GetDocumentFileName(photo));
    // The picture is the sixth entry of the data file, stored under index_files/ with the file
    // name the camera was given.
    ASSERT_EQ(entries.size(), 6);
    EXPECT_EQ(entries[5].name, u"index_files/"_s + QFileInfo(photoPaths_[0]).fileName());
    // 120 x 80 turned a quarter gives 80 x 120.
    EXPECT_EQ(QImage::fromData(entries[5].data).size(), QSize(80, 120));

    ShowInReader(photo.guid);
    // The picture stands centred at the top of the page, 80 wide.
    const int middle = Viewer().width() / 2;
    // The grab is retried until the page has painted; the sample is taken at half the viewer's
    // width and 80 pixels down, which lies inside the 120-high picture.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return IsNear(Viewer().grab().toImage().pixelColor(middle, 80), Qt::red); }, kWaitMs));
}

TEST_F(MainWindowNotes, AnUnturnedPhotoIsFiledByteForByte)
{
    OnNextDialog([](QWidget& dialog) { QTest::mouseClick(&Key(dialog, true), Qt::LeftButton); });
    TakePhoto(PhotoCapture::Result::Taken);
    const QList<ZipfileEntry> entries = ReadDataFileEntries(base_.Database().GetDocumentFileName(NewDocument()));
    ASSERT_EQ(entries.size(), 6);
    // Not turned, the filed bytes are the camera file's exactly, with no re-encoding.
    EXPECT_EQ(entries[5].data, FileBytes(dir_.filePath(u"camera.jpg"_s)));
}

TEST_F(MainWindowNotes, AGivenUpPhotoLeavesNeitherFileNorDocument)
{
    OnNextDialog([](QWidget& dialog) { QTest::mouseClick(&Key(dialog, false), Qt::LeftButton); });
    TakePhoto(PhotoCapture::Result::Taken);
    ASSERT_EQ(photoPaths_.size(), 1);
    // The photo is deleted even though no document was made.
    EXPECT_FALSE(QFile::exists(photoPaths_[0])) << "Cancel in the Photo dialog deletes the photo";

    // A cancelled camera ends the command: the Photo dialog would fail the test by waiting.
    TakePhoto(PhotoCapture::Result::Cancelled);
    // A cancelled camera says nothing.
    EXPECT_TRUE(boxes_.isEmpty());
    // No OnNextDialog handler is set, so a Photo dialog opening here would keep the test waiting.
    TakePhoto(PhotoCapture::Result::Failed);
    EXPECT_EQ(boxes_, QStringList { u"The camera failed: unplugged"_s }) << "a failure is said";
    // Three calls of the camera: taken, cancelled, failed.
    EXPECT_EQ(photoPaths_.size(), 3);
    DocumentList documents;
    ASSERT_TRUE(base_.Database().GetModifiedDocuments(documents));
    EXPECT_TRUE(documents.isEmpty());
}

TEST_F(MainWindowNotes, WithoutACameraThePictureIsChosenInAFileChooserTitledByThePhotoCommand)
{
    // The test applies only to machines with no default video input.
    if (!QMediaDevices::defaultVideoInput().isNull())
        GTEST_SKIP() << "a camera is attached: the photo is taken with it";
    // "Photo" is translated as "Foto", so the chooser's title must come from the translated
    // command.
    const TestTranslations german("Photo=Foto\n");
    QString title;
    OnNextDialog([&title](QWidget& shown) {
        title = shown.windowTitle();
        // Rejecting the chooser chooses nothing.
        static_cast<QDialog&>(shown).reject();
    });
    window_->OnCommand(IdmPhoto);
    EXPECT_EQ(title, u"Foto"_s);
    DocumentList documents;
    EXPECT_TRUE(base_.Database().GetModifiedDocuments(documents));
    EXPECT_TRUE(documents.isEmpty()) << "nothing chosen, nothing filed";
}

// Black on a transparent ground, chosen in the file chooser, is filed as it is seen: the
// transparent ground is white in the dialog and in the data file, which is what the server gets.
TEST_F(MainWindowNotes, AChosenTransparentPictureIsFiledOnWhite)
{
    const QString chosen = dir_.filePath(u"ink.png"_s);
    WriteBarPng(chosen, { 300, 200 });
    // The real file chooser replaces the camera, so the Photo command shows a QFileDialog.
    window_->SetPhotoCapture(std::make_unique<FileChooserCapture>(u"Photo"_s));
    QImage shown;
    // The inner handler is queued from within the chooser's handler, so it answers the Photo
    // dialog that follows once the chooser is accepted.
    OnNextDialog([&](QWidget& chooser) {
        OnNextDialog([&](QWidget& dialog) {
            EXPECT_EQ(dialog.objectName(), ControlName(IddPhoto));
            shown = dialog.findChild<ImageView*>(u"ImageView"_s)->Image();
            QTest::mouseClick(&Key(dialog, true), Qt::LeftButton);
        });
        auto& files = static_cast<QFileDialog&>(chooser);
        files.selectFile(chosen);
        static_cast<QDialog&>(files).accept();
    });
    window_->OnCommand(IdmPhoto);
    const QList<ZipfileEntry> entries = ReadDataFileEntries(base_.Database().GetDocumentFileName(NewDocument()));
    ASSERT_EQ(entries.size(), 6);
    // The same checks hold for the picture shown in the dialog and for the one filed in the data
    // file.
    for (const QImage& picture : { shown, QImage::fromData(entries[5].data) }) {
        ASSERT_EQ(picture.size(), QSize(300, 200));
        // The transparent corner must read white, and the bar must stay black.
        EXPECT_TRUE(IsNear(picture.pixelColor(PointAt(picture.size(), kClearCorner)), Qt::white));
        EXPECT_TRUE(IsNear(picture.pixelColor(PointAt(picture.size(), kBarMiddle)), Qt::black));
    }
    EXPECT_TRUE(boxes_.isEmpty());
}

// A chosen picture whose file holds only part of it is shown as far as it goes, and the Photo dialog
// says so before it is filed, whether the picture is a JPEG, filed as it is, or another, filed as the
// JPEG made of it.
TEST_F(MainWindowNotes, AChosenPictureOnlyPartlyInItsFileIsSaidSoBeforeItIsFiled)
{
    const QSize size(300, 200);
    const QByteArray jpeg = MakeJpeg(size);
    // The offset of the first FF DA pair, the JPEG start-of-scan marker; the bytes before it are
    // the header.
    const qsizetype scan = jpeg.indexOf("\xFF\xDA");
    const QByteArray png = MakePng(size, { .stored = true });
    const QString chosen[] = { dir_.filePath(u"cut.jpg"_s), dir_.filePath(u"cut.png"_s) };
    // Keeps the whole header and half of the scan data: with the scan at 600 in 2000 bytes, 600 +
    // 700 = 1300 bytes are written.
    ASSERT_TRUE(WriteFileBytes(chosen[0], jpeg.left(scan + (jpeg.size() - scan) / 2)));
    ASSERT_TRUE(WriteFileBytes(chosen[1], png.left(png.size() / 2)));
    window_->SetPhotoCapture(std::make_unique<FileChooserCapture>(u"Photo"_s));
    // One chooser capture serves both files, one after the other.
    for (const QString& path : chosen) {
        SCOPED_TRACE(path.toStdString());
        QString notice;
        OnNextDialog([&](QWidget& chooser) {
            OnNextDialog([&](QWidget& dialog) {
                notice = dialog.findChild<QLabel*>(ControlName(IdcNotice))->text();
                QTest::mouseClick(&Key(dialog, true), Qt::LeftButton);
            });
            auto& files = static_cast<QFileDialog&>(chooser);
            files.selectFile(path);
            static_cast<QDialog&>(files).accept();
        });
        window_->OnCommand(IdmPhoto);
        EXPECT_EQ(notice, u"Only part of this picture is in its file; the rest of it is missing."_s);
    }
    DocumentList documents;
    ASSERT_TRUE(base_.Database().GetModifiedDocuments(documents));
    // Both partial pictures were filed after the notice.
    EXPECT_EQ(documents.size(), 2) << "each is filed once the person was told";
    EXPECT_TRUE(boxes_.isEmpty());
}

TEST_F(MainWindowNotes, AnEventDueNowShowsItsReminderAndCompletedIsWrittenForTheNextSync)
{
    // Starts 900 seconds from now with "r=900" in its info; the test expects the reminder to be
    // due at once.
    const DocumentRecord event = AddEvent(u"Dentist"_s, NowInWholeSeconds().addSecs(900), u"b=FF0000/r=900/c=0"_s);
    // Version 3 is set so that the change to -1 after the answer can be seen.
    ASSERT_TRUE(base_.Database().SetObjectVersion(event.guid, u"document"_s, 3));
    std::optional<QString> shown;
    OnNextDialog([&shown](QWidget& dialog) {
        EXPECT_EQ(dialog.objectName(), ControlName(IddReminder));
        EXPECT_EQ(dialog.windowTitle(), u"Reminder"_s);
        EXPECT_EQ(Key(dialog, true).text(), u"Completed"_s);
        auto* viewer = dialog.findChild<DocumentViewer*>(ControlName(IdcHtmlViewer));
        ASSERT_NE(viewer, nullptr);
        // The viewer loads asynchronously, so the text is read again until it matches.
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                shown = ShownPageText(*viewer->page(), kWaitMs);
                return shown == u"Dentist at ten"_s;
            },
            kWaitMs));
        QTest::mouseClick(&Key(dialog, true), Qt::LeftButton);
    });
    // As after a sync: the reminders are set again, and this one is due at once.
    window_->RefreshAll();
    // The answer is written after the dialog closes, so the test waits for the stored info to end
    // in "c=1".
    ASSERT_TRUE(QTest::qWaitFor([&] { return Param(event, kCalendarInfoParam).endsWith(u"c=1"_s); }, kWaitMs));
    EXPECT_EQ(shown, u"Dentist at ten"_s);
    // Only the last part changes here; "b=FF0000" and "r=900" stay as they were.
    EXPECT_EQ(Param(event, kCalendarInfoParam), u"b=FF0000/r=900/c=1"_s);
    DocumentRecord stored;
    ASSERT_TRUE(base_.Database().DocumentFromGuid(event.guid, stored));
    // Version -1 is what the test expects of a document changed here and left for the next sync.
    EXPECT_EQ(stored.version, -1);
    EXPECT_TRUE(IsReminderAnswered(base_.Database(), stored));
}

// A reminder names its event whatever became of its document. One whose data file is not here and
// cannot be fetched (the server does not give it, a sync holds the account) says so in words, not
// with an empty page.
TEST_F(MainWindowNotes, AReminderNamesItsEventAndSaysSoWhenItsDocumentCannotBeShown)
{
    // Two days ahead, so neither reminder falls due on its own; only ShowReminder shows them.
    const QDateTime later = NowInWholeSeconds().addDays(2);
    const DocumentRecord here = AddEvent(u"Dentist"_s, later, u"r=900"_s);
    // Markup and an ampersand in the title check that the label shows it as plain text.
    const DocumentRecord gone = AddEvent(u"<b>Ferry</b> & back"_s, later, u"r=900"_s);
    // The data file of the second event is removed, so its reminder cannot show the page.
    ASSERT_TRUE(QFile::remove(base_.Database().GetDocumentFileName(gone)));
    // A program that only fails stands in for sync, so the missing file cannot be fetched.
    window_->SetSyncProgram(QStandardPaths::findExecutable(u"false"_s));
    for (const DocumentRecord& event : { here, gone }) {
        SCOPED_TRACE(event.title.toStdString());
        // Only the event whose file is still here should show a viewer.
        const bool shown = event.guid == here.guid;
        OnNextDialog([&](QWidget& dialog) {
            const auto* title = dialog.findChild<QLabel*>(ControlName(IdcReminderEvent));
            ASSERT_NE(title, nullptr);
            EXPECT_EQ(title->text(), event.title);
            EXPECT_EQ(title->textFormat(), Qt::PlainText);
            auto* viewer = dialog.findChild<DocumentViewer*>(ControlName(IdcHtmlViewer));
            const auto* notShown = dialog.findChild<QLabel*>(ControlName(IdcReminderNotShown));
            // Exactly one of the two shows: the viewer when the document can be shown, the notice
            // when it cannot.
            EXPECT_EQ(viewer != nullptr, shown);
            EXPECT_EQ(notShown == nullptr, shown);
            if (viewer) {
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] { return ShownPageText(*viewer->page(), kWaitMs) == u"Dentist at ten"_s; }, kWaitMs));
            }
            if (notShown) {
                EXPECT_EQ(notShown->text(),
                    u"This document could not be shown: its data file is not here and could not be downloaded."_s);
            }
            // Cancel closes each dialog, so each reminder is left answered with "0".
            QTest::mouseClick(&Key(dialog, false), Qt::LeftButton);
        });
        window_->ShowReminder(event.guid);
        EXPECT_EQ(Notified(event.guid), u"0"_s);
    }
}

TEST_F(MainWindowNotes, CancelLetsTheNextNotificationShowTheReminderAgain)
{
    // Far enough ahead that only ShowReminder shows it.
    const DocumentRecord event = AddEvent(u"Ferry"_s, NowInWholeSeconds().addDays(2), u"r=900"_s);
    // Empty before the first notification.
    EXPECT_TRUE(Notified(event.guid).isEmpty());
    // The handler answers the first dialog; the nested ShowReminder inside it must return without
    // opening another.
    OnNextDialog([&](QWidget& dialog) {
        // A second notification while the dialog is on screen opens no dialog, which would keep
        // this call waiting.
        window_->ShowReminder(event.guid);
        // Shown but not answered: were the explorer killed now, the next start would show it again.
        EXPECT_TRUE(Notified(event.guid).isEmpty());
        QTest::mouseClick(&Key(dialog, false), Qt::LeftButton);
    });
    window_->ShowReminder(event.guid);
    // Cancel records "0" and leaves the event's info as it was.
    EXPECT_EQ(Notified(event.guid), u"0"_s);
    EXPECT_EQ(Param(event, kCalendarInfoParam), u"r=900"_s);

    // This time the key passed true, Completed.
    OnNextDialog([](QWidget& dialog) { QTest::mouseClick(&Key(dialog, true), Qt::LeftButton); });
    window_->ShowReminder(event.guid);
    EXPECT_TRUE(Notified(event.guid).startsWith(u"1/"_s)) << Notified(event.guid).toStdString();
    // Completed rewrites the info: "b=D5F8DD" now stands first and "c=1" is added after "r=900".
    EXPECT_EQ(Param(event, kCalendarInfoParam), u"b=D5F8DD/r=900/c=1"_s);

    // Answered: a second notification opens no dialog.
    window_->ShowReminder(event.guid);
    // A guid with no document opens no dialog and writes no EventNotified entry.
    window_->ShowReminder(u"no-such-document"_s);
    EXPECT_TRUE(Notified(u"no-such-document"_s).isEmpty());
}

} // namespace
