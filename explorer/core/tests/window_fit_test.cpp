/*
 * Checks how a window frame is fitted into a screen's available area. A frame too large is cut to
 * the area's size, and one sticking out is moved back inside. A frame given an empty area is left
 * as it was.
 */
#include "explorer/core/WindowFit.h"

#include <gtest/gtest.h>

#include <ostream>

// Failure messages show rectangles as "x,y wxh".
void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

namespace {

struct WindowFitCase
{
    const char* name;
    QRect frame;
    QRect available;
    QRect fitted;
};

class WindowFitCases : public testing::TestWithParam<WindowFitCase>
{
};

TEST_P(WindowFitCases, TheFrameEndsWithinTheAvailableArea)
{
    EXPECT_EQ(FitWindowFrame(GetParam().frame, GetParam().available), GetParam().fitted);
}

// Taller: 701 is cut to 450. Bottom out: 40 + 441 passes 450, so y becomes 450 - 441 = 9. Wider:
// 800 is cut to 640 and x moves to 0. Off the origin: the frame moves to the area's corner at
// 1280,30 and 700 is cut to 500.
INSTANTIATE_TEST_SUITE_P(Screens, WindowFitCases,
    testing::Values(WindowFitCase { "RoomEnough", { 440, 110, 402, 705 }, { 0, 0, 1280, 900 }, { 440, 110, 402, 705 } },
        // 1280 x 900 pixels at twice their size; a window manager's title bar of 20 and borders of 1.
        WindowFitCase { "TallerThanAScaledScreen", { 0, 0, 402, 701 }, { 0, 0, 640, 450 }, { 0, 0, 402, 450 } },
        WindowFitCase {
            "PlacedWhereItsBottomStandsOut", { 120, 40, 362, 441 }, { 0, 0, 640, 450 }, { 120, 9, 362, 441 } },
        WindowFitCase { "WiderThanTheScreen", { 100, 0, 800, 600 }, { 0, 0, 640, 900 }, { 0, 0, 640, 600 } },
        WindowFitCase { "AboveAndLeftOfTheScreen", { -30, -5, 300, 300 }, { 0, 0, 640, 450 }, { 0, 0, 300, 300 } },
        // A panel takes the top 30 pixels of a second screen to the right.
        WindowFitCase { "AreaOffTheOrigin", { 1280, 0, 400, 700 }, { 1280, 30, 1920, 500 }, { 1280, 30, 400, 500 } },
        WindowFitCase { "ExactlyTheArea", { 0, 0, 640, 450 }, { 0, 0, 640, 450 }, { 0, 0, 640, 450 } },
        WindowFitCase { "NoArea", { 5, 5, 400, 680 }, {}, { 5, 5, 400, 680 } }),
    [](const testing::TestParamInfo<WindowFitCase>& info) { return info.param.name; });

} // namespace
