#include "core/Layout.h"

#include <gtest/gtest.h>

using pelmora::ui::Align;
using pelmora::ui::AlignItem;
using pelmora::ui::AlignRects;
using pelmora::ui::Rect;
using pelmora::ui::StatusPanelWidth;
using pelmora::ui::StatusPartEdges;

// The main window's docking: status bar at the bottom, a strip on top, the rest in between.
TEST(AlignRects, MainWindowRows) {
    const std::vector<AlignItem> items = {{Align::Bottom, 22}, {Align::Top, 24}, {Align::Client, 0}};
    const auto r = AlignRects({0, 0, 828, 689}, items);
    EXPECT_EQ(r[0], (Rect{0, 667, 828, 689}));
    EXPECT_EQ(r[1], (Rect{0, 0, 828, 24}));
    EXPECT_EQ(r[2], (Rect{0, 24, 828, 667}));
}

TEST(AlignRects, HiddenItemsTakeNothing) {
    const std::vector<AlignItem> items = {
        {Align::Bottom, 22, false}, {Align::Top, 24}, {Align::Client, 0}, {Align::None, 50}};
    const auto r = AlignRects({0, 0, 100, 200}, items);
    EXPECT_EQ(r[0], Rect{});
    EXPECT_EQ(r[2], (Rect{0, 24, 100, 200}));
    EXPECT_EQ(r[3], Rect{});
}

// Two bottom items stack upwards in order (the log area first, its splitter above it).
TEST(AlignRects, BottomItemsStackUpwards) {
    const std::vector<AlignItem> items = {{Align::Bottom, 105}, {Align::Bottom, 3}, {Align::Client, 0}};
    const auto r = AlignRects({0, 0, 300, 400}, items);
    EXPECT_EQ(r[0], (Rect{0, 295, 300, 400}));
    EXPECT_EQ(r[1], (Rect{0, 292, 300, 295}));
    EXPECT_EQ(r[2], (Rect{0, 0, 300, 292}));
}

// A client smaller than the edge items: earlier items keep their size, later ones get what is left,
// nothing gets a negative size.
TEST(AlignRects, SmallClientNeverGoesNegative) {
    const std::vector<AlignItem> items = {
        {Align::Top, 30}, {Align::Bottom, 30}, {Align::Right, 200}, {Align::Left, 10}, {Align::Client, 0}};
    const auto r = AlignRects({0, 0, 150, 40}, items);
    EXPECT_EQ(r[0], (Rect{0, 0, 150, 30}));
    EXPECT_EQ(r[1], (Rect{0, 30, 150, 40}));
    EXPECT_EQ(r[2], (Rect{0, 30, 150, 30}));
    EXPECT_EQ(r[3], (Rect{0, 30, 0, 30}));
    EXPECT_EQ(r[4], (Rect{0, 30, 0, 30}));
    for (const Rect& x : r) {
        EXPECT_GE(x.Width(), 0);
        EXPECT_GE(x.Height(), 0);
    }
}

TEST(StatusPartEdges, HiddenPanelsAreLeftOutAndTheLastTakesTheRest) {
    struct Case {
        std::vector<StatusPanelWidth> panels;
        std::vector<int> edges;
    };
    const Case cases[] = {
        {{{100, false}, {100, false}, {150, false}, {150, true}, {0, true}}, {150, -1}},
        {{{100, true}, {100, true}, {150, false}, {150, true}, {0, true}}, {100, 200, 350, -1}},
        {{{100, true}, {100, true}, {150, true}, {150, true}, {0, true}}, {100, 200, 350, 500, -1}},
        {{{100, true}, {100, false}, {150, true}, {150, false}, {0, false}}, {100, -1}},
        {{{100, false}}, {}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(StatusPartEdges(c.panels), c.edges);
}
