/*
 * Tests SoftKeyMenuBar in a window, where it sits at the bottom of a vertical layout below a
 * stretch. Create takes a menu of items, and its first two items become the left and right keys.
 * The fixture finds the keys as child QToolButtons named LeftKey and RightKey. A QSignalSpy
 * records each CommandChosen, and its first argument is the command id. The tests cover clicks, F1
 * and F2, disabling, tab order, and a popup menu opened above the right key.
 */
#include "explorer/views/SoftKeyMenuBar.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace {

// The commands are 1 (left key) and 2 (right key).
constexpr MenuItem kOkCancel[] = { { 1, u"OK" }, { 2, u"Cancel" } };

// A window with the bar along its bottom, as every explorer window has it.
class SoftKeys : public testing::Test
{
protected:
    SoftKeys()
    {
        auto* layout = new QVBoxLayout(&window_);
        layout->addStretch();
        layout->addWidget(bar_);
        window_.resize(300, 400);
    }

    // Looks up the key's button by its object name under the bar.
    QToolButton& Key(bool left) const { return *bar_->findChild<QToolButton*>(left ? u"LeftKey"_s : u"RightKey"_s); }

    QWidget window_;
    // The window owns the bar as its parent. Declared after window_, so the window exists when the
    // bar is made.
    SoftKeyMenuBar* bar_ = new SoftKeyMenuBar(&window_);
    // Declared after bar_, so the spy connects to a bar that has already been built.
    QSignalSpy commands_ { bar_, &SoftKeyMenuBar::CommandChosen };
};

TEST_F(SoftKeys, TheKeysShowAndRunTheMenusFirstTwoItems)
{
    ASSERT_TRUE(bar_->Create(kOkCancel));
    EXPECT_FALSE(bar_->isHidden());
    EXPECT_EQ(Key(true).text(), u"OK"_s);
    EXPECT_EQ(Key(false).text(), u"Cancel"_s);
    QTest::mouseClick(&Key(true), Qt::LeftButton);
    QTest::mouseClick(&Key(false), Qt::LeftButton);
    ASSERT_EQ(commands_.size(), 2);
    EXPECT_EQ(commands_[0][0].toInt(), 1);
    EXPECT_EQ(commands_[1][0].toInt(), 2);
}

TEST_F(SoftKeys, AnItemWithoutTextLeavesItsKeysCaption)
{
    bar_->SetLeftKeyText(u"Kept"_s);
    // An empty text keeps the left key's caption set earlier, yet the key still sends id 7.
    constexpr MenuItem menu[] = { { 7, u"" }, { 2, u"Close" } };
    ASSERT_TRUE(bar_->Create(menu));
    EXPECT_EQ(Key(true).text(), u"Kept"_s);
    QTest::mouseClick(&Key(true), Qt::LeftButton);
    ASSERT_EQ(commands_.size(), 1);
    EXPECT_EQ(commands_[0][0].toInt(), 7);
}

TEST_F(SoftKeys, AMenuOfLessThanTwoItemsMakesNoBarAndTheWindowStillOpens)
{
    constexpr MenuItem menu[] = { { 1, u"OK" } };
    // One item is too few: Create fails, the bar stays hidden, and the window still shows.
    EXPECT_FALSE(bar_->Create(menu));
    window_.show();
    EXPECT_TRUE(window_.isVisible());
    EXPECT_TRUE(bar_->isHidden());
}

TEST_F(SoftKeys, ADisabledLeftKeyRunsNothing)
{
    ASSERT_TRUE(bar_->Create(kOkCancel));
    EXPECT_EQ(bar_->GetKeyState(true), SoftKeyMenuBar::KeyEnabled);
    bar_->EnableLeftKey(false);
    // Disabling clears KeyEnabled, and with it the whole state becomes 0.
    EXPECT_EQ(bar_->GetKeyState(true), 0);
    QTest::mouseClick(&Key(true), Qt::LeftButton);
    EXPECT_TRUE(commands_.isEmpty());
    bar_->EnableLeftKey(true);
    EXPECT_EQ(bar_->GetKeyState(true), SoftKeyMenuBar::KeyEnabled);
}

TEST_F(SoftKeys, F1AndF2PressTheKeysAsAClickDoesWhereverTheFocusIs)
{
    auto* first = new QLineEdit(&window_);
    auto* second = new QLineEdit(&window_);
    // Inserted at positions 0 and 1, so both edits sit above the stretch and the bar.
    static_cast<QVBoxLayout*>(window_.layout())->insertWidget(0, first);
    static_cast<QVBoxLayout*>(window_.layout())->insertWidget(1, second);
    ASSERT_TRUE(bar_->Create(kOkCancel));
    window_.show();
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    first->setFocus();

    // The focus stays in the line edit, yet F1 and F2 send 1 and 2, and no text is typed into the
    // edit.
    QTest::keyClick(first, Qt::Key_F1);
    QTest::keyClick(first, Qt::Key_F2);
    ASSERT_EQ(commands_.size(), 2);
    EXPECT_EQ(commands_[0][0].toInt(), 1);
    EXPECT_EQ(commands_[1][0].toInt(), 2);
    EXPECT_TRUE(first->text().isEmpty());

    bar_->EnableLeftKey(false);
    QTest::keyClick(first, Qt::Key_F1);
    EXPECT_EQ(commands_.size(), 2) << "a disabled key is not pressed by its key either";

    // The keys are not controls to Tab to.
    QTest::keyClick(first, Qt::Key_Tab);
    // Tab moves only between the two edits and never lands on a key.
    EXPECT_EQ(QApplication::focusWidget(), second);
    QTest::keyClick(second, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), first);
}

TEST_F(SoftKeys, APopupOpensAboveTheRightKeyRightAlignedAndSendsTheChosenCommand)
{
    ASSERT_TRUE(bar_->Create(kOkCancel));
    window_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window_));
    QMenu menu;
    menu.addAction(u"First"_s)->setData(32775);
    menu.addAction(u"Second"_s)->setData(32774);
    quint8 stateWhileOpen = 0;
    QRect popupGeometry;
    // The zero-delay timer fires while the popup opened by ShowPopupMenu is showing. It reads the
    // right key's state and the popup's place, then picks an item by keys.
    QTimer::singleShot(0, [&] {
        QWidget* popup = QApplication::activePopupWidget();
        ASSERT_NE(popup, nullptr);
        stateWhileOpen = bar_->GetKeyState(false);
        popupGeometry = popup->geometry();
        // The first Down highlights First and the second highlights Second, so Return chooses
        // Second.
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Return);
    });
    bar_->ShowPopupMenu(menu, false);

    // While the popup is open, the right key is shown pressed. Afterwards it is only enabled.
    EXPECT_EQ(stateWhileOpen, SoftKeyMenuBar::KeyEnabled | SoftKeyMenuBar::KeyPressed);
    EXPECT_EQ(bar_->GetKeyState(false), SoftKeyMenuBar::KeyEnabled);
    const QPoint barTopRight = bar_->mapToGlobal(bar_->rect().topRight());
    EXPECT_EQ(popupGeometry.right(), barTopRight.x());
    // QRect::bottom is the popup's last row, so bottom + 1 equal to the bar's top means the popup
    // ends right above the bar.
    EXPECT_EQ(popupGeometry.bottom() + 1, barTopRight.y());
    ASSERT_EQ(commands_.size(), 1);
    // The command sent is the chosen action's data, 32774 for Second.
    EXPECT_EQ(commands_[0][0].toInt(), 32774);
}

} // namespace
