/*
 * Tests ShowMessageBox and ShowErrorBox in two ways. A recording responder checks the request
 * fields that each entry point builds. The real QMessageBox, driven by a zero-delay timer, checks
 * that the flags become icon, buttons and default button, and that the clicked button maps back to
 * its result. The responder is installed in the constructor and removed in the destructor, so real
 * boxes return when a test ends.
 */
#include "common/gui/MessageBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Answers every box and keeps what it was asked to show.
class RecordingResponder
{
public:
    // The lambda captures this and pushes into requests, so the object must not move or be copied
    // while it is installed; that is why copying is deleted.
    explicit RecordingResponder(int answer)
    {
        SetMessageBoxResponder([this, answer](const MessageBoxRequest& request) {
            requests.push_back(request);
            return answer;
        });
    }
    // Clearing the responder lets later tests, the real-box cases among them, show actual boxes.
    ~RecordingResponder() { SetMessageBoxResponder({}); }
    RecordingResponder(const RecordingResponder&) = delete;
    RecordingResponder& operator=(const RecordingResponder&) = delete;

    std::vector<MessageBoxRequest> requests;
};

TEST(MessageBoxTest, EmptyTextShowsNothing)
{
    RecordingResponder responder(IdOk);
    // The flags 0 and 0x30 lack bit 0x4 and answer IdCancel; 0x4 and 0x5 have it and answer IdYes.
    // The check below confirms the responder is never called.
    EXPECT_EQ(ShowMessageBox(QString(), 0), IdCancel);
    EXPECT_EQ(ShowMessageBox(QString(), MbIconExclamation), IdCancel);
    EXPECT_EQ(ShowMessageBox(QString(), MbYesNo), IdYes);
    EXPECT_EQ(ShowMessageBox(QString(), MbRetryCancel), IdYes);
    EXPECT_TRUE(responder.requests.empty());
}

TEST(MessageBoxTest, BoxCarriesProductTitleTextFlagsAndOwner)
{
    RecordingResponder responder(IdNo);
    QWidget owner;
    EXPECT_EQ(ShowMessageBox(u"Delete it?"_s, MbYesNo | MbIconQuestion, &owner), IdNo);
    ASSERT_EQ(responder.requests.size(), 1u);
    const MessageBoxRequest& request = responder.requests[0];
    // The title is the name returned by the test environment's GetName.
    EXPECT_EQ(request.title, u"NuoVault"_s);
    EXPECT_EQ(request.text, u"Delete it?"_s);
    // MbYesNo | MbIconQuestion is 0x4 | 0x20 = 0x24, passed through unchanged.
    EXPECT_EQ(request.flags, 0x24u);
    EXPECT_EQ(request.owner, &owner);
}

TEST(MessageBoxTest, ErrorBoxAppendsTheCode)
{
    RecordingResponder responder(IdOk);
    // Code 0 adds nothing; code 5 adds a blank line and the code in hex.
    ShowErrorBox(u"Failed to create account!"_s, 0);
    ShowErrorBox(u"Failed to create account!"_s, 5);
    ASSERT_EQ(responder.requests.size(), 2u);
    EXPECT_EQ(responder.requests[0].text, u"Failed to create account!"_s);
    EXPECT_EQ(responder.requests[0].flags, 0x30u);
    EXPECT_EQ(responder.requests[1].text, u"Failed to create account!\n\nError Code: 0x5"_s);
}

// The string table that the id forms read, keyed by id.
constexpr StringResource kStrings[] = {
    { 130, u"Failed to open database: %1" },
    { 160, u"Failed to create account!" },
};

TEST(MessageBoxTest, StringIdFormsUseTheProgramsStrings)
{
    // The table is installed only for this test and cleared before the checks, so later tests see
    // none.
    SetStringResources(kStrings);
    RecordingResponder responder(IdOk);
    // The argument's own "%1" is not substituted again.
    ShowMessageBox(130, u"/home/a/%1"_s, MbIconInformation);
    ShowErrorBox(160, 0);
    ShowErrorBox(999, 0); // no such string: an empty text shows nothing
    SetStringResources({});
    ASSERT_EQ(responder.requests.size(), 2u);
    EXPECT_EQ(responder.requests[0].text, u"Failed to open database: /home/a/%1"_s);
    EXPECT_EQ(responder.requests[0].flags, 0x40u);
    EXPECT_EQ(responder.requests[1].text, u"Failed to create account!"_s);
}

// The real box, closed by a click from a timer: the flags choose buttons, icon and default
// button, and the button pressed maps back to its result.
struct RealBoxCase
{
    unsigned flags;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton;
    QMessageBox::StandardButton click; // NoButton: closed without a button
    // The result that ShowMessageBox must return for this case.
    int expected;
};

class RealMessageBoxTest : public testing::TestWithParam<RealBoxCase>
{
};

// The test holds no pointer to the box, so it searches the visible top-level widgets for it.
QMessageBox* FindShownBox()
{
    const auto widgets = QApplication::topLevelWidgets();
    for (QWidget* widget : widgets) {
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
            return box;
    }
    return nullptr;
}

TEST_P(RealMessageBoxTest, MapsFlagsAndAnswer)
{
    const RealBoxCase& c = GetParam();
    std::optional<QMessageBox::Icon> icon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    QString title;
    // A zero-delay timer fires once exec has entered its event loop, so the box is already shown.
    // The locals captured by reference outlive the call, because exec returns only after the
    // lambda closes the box.
    QTimer::singleShot(0, [&] {
        QMessageBox* box = FindShownBox();
        ASSERT_NE(box, nullptr);
        icon = box->icon();
        buttons = box->standardButtons();
        defaultButton = box->standardButton(box->defaultButton());
        title = box->windowTitle();
        // Closing with reject exercises the fallback: IdOk for a single OK button, IdCancel for
        // any other set.
        if (c.click == QMessageBox::NoButton)
            box->reject();
        else
            box->button(c.click)->click();
    });
    EXPECT_EQ(ShowMessageBox(u"Question"_s, c.flags), c.expected);
    EXPECT_EQ(icon, c.icon);
    EXPECT_EQ(buttons, c.buttons);
    EXPECT_EQ(defaultButton, c.defaultButton);
    EXPECT_EQ(title, u"NuoVault"_s);
}

// For example, 0x222 gives Abort/Retry/Ignore with a Question icon and default index 2, Ignore.
// 0x40 closed without a button answers IdOk. 0x103 rejected answers IdCancel even though its
// default button is No.
INSTANTIATE_TEST_SUITE_P(Cases, RealMessageBoxTest,
    testing::Values(RealBoxCase { 0x30, QMessageBox::Warning, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok, IdOk },
        RealBoxCase { 0x40, QMessageBox::Information, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::NoButton, IdOk },
        RealBoxCase { 0x11, QMessageBox::Critical, QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok,
            QMessageBox::Cancel, IdCancel },
        RealBoxCase { 0x222, QMessageBox::Question, QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore,
            QMessageBox::Ignore, QMessageBox::Retry, IdRetry },
        RealBoxCase { 0x103, QMessageBox::NoIcon, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
            QMessageBox::No, QMessageBox::No, IdNo },
        RealBoxCase { 0x103, QMessageBox::NoIcon, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
            QMessageBox::No, QMessageBox::NoButton, IdCancel },
        RealBoxCase { 0x24, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes,
            QMessageBox::Yes, IdYes },
        RealBoxCase { 0x105, QMessageBox::NoIcon, QMessageBox::Retry | QMessageBox::Cancel, QMessageBox::Cancel,
            QMessageBox::Retry, IdRetry }));

} // namespace
