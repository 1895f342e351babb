#pragma once
// Rectangle arithmetic of our control layer, kept free of <windows.h> so that it is tested natively:
// the docking of aligned children (top, bottom, left, right, the rest) and the status bar's part edges.
#include <vector>

namespace pelmora::ui {

struct Rect {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool operator==(const Rect&) const = default;
};

enum class Align { None, Top, Bottom, Left, Right, Client };

struct AlignItem {
    Align align = Align::None;
    int size = 0;  // height for Top/Bottom, width for Left/Right; unused for Client and None
    bool visible = true;
};

// Docks the items in order: each Top/Bottom/Left/Right item takes its size from the edge of what is
// left, then every Client item gets the rest. Hidden and None items get an empty rectangle and take
// nothing. Sizes never exceed what is left, so a small client gives the earlier items priority.
std::vector<Rect> AlignRects(const Rect& client, const std::vector<AlignItem>& items);

struct StatusPanelWidth {
    int width = 0;  // pixels
    bool visible = true;
};

// Right edges of the visible panels, for SB_SETPARTS: each visible panel but the last ends at the
// sum of the widths so far; the last visible panel takes the rest (-1). No visible panel: no parts.
std::vector<int> StatusPartEdges(const std::vector<StatusPanelWidth>& panels);

}  // namespace pelmora::ui
