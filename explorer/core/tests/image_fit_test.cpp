/*
 * Checks FitImageRect, which places an image in an area: it scales the image down to fit while
 * keeping its aspect ratio, never enlarges it, and centres it. For example, 400x200 in 200x200
 * halves to 200x100 at y = (200 - 100) / 2 = 50. A 1x1 image or any zero size gives an empty
 * QRect.
 */
#include "explorer/core/ImageFit.h"

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print a failing QRect as "x,y wxh" rather than as raw bytes.
void PrintTo(const QRect& rect, std::ostream* out)
{
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

namespace {

struct FitCase
{
    const char* name;
    QSize image;
    QSize area;
    QRect drawn;
};

class FitCases : public testing::TestWithParam<FitCase>
{
};

TEST_P(FitCases, ScalesDownNeverUpAndCentres)
{
    EXPECT_EQ(FitImageRect(GetParam().image, GetParam().area), GetParam().drawn);
}

INSTANTIATE_TEST_SUITE_P(Pictures, FitCases,
    testing::Values(FitCase { "WiderThanTheArea", { 400, 200 }, { 200, 200 }, { 0, 50, 200, 100 } },
        FitCase { "HigherThanTheArea", { 100, 600 }, { 300, 300 }, { 125, 0, 50, 300 } },
        FitCase { "SmallerIsNotEnlarged", { 40, 20 }, { 200, 100 }, { 80, 40, 40, 20 } },
        FitCase { "ExactFit", { 200, 100 }, { 200, 100 }, { 0, 0, 200, 100 } },
        FitCase { "TinyBesideTheArea", { 1, 1 }, { 200, 200 }, {} },
        FitCase { "NoPicture", { 0, 0 }, { 200, 200 }, {} }, FitCase { "NoArea", { 40, 20 }, { 0, 100 }, {} }),
    [](const testing::TestParamInfo<FitCase>& info) { return info.param.name; });

} // namespace
