/*
 * Computes the rectangles of docked child controls and the status bar's part edges with plain
 * integer arithmetic, with no window calls.
 */
#include "core/Layout.h"

#include <algorithm>

namespace pelmora::ui {

std::vector<Rect> AlignRects(const Rect& client, const std::vector<AlignItem>& items) {
    std::vector<Rect> out(items.size());
    Rect rest = client;
    // Clamps an inverted client to zero width or height, so each later size can be limited to what
    // is left.
    rest.right = std::max(rest.right, rest.left);
    rest.bottom = std::max(rest.bottom, rest.top);
    // Edge items first, in order; the client items share what is left afterwards (like the platform's
    // alignment, where a Client control never pushes the edge controls away).
    for (size_t i = 0; i < items.size(); ++i) {
        const AlignItem& it = items[i];
        if (!it.visible || it.align == Align::None || it.align == Align::Client)
            continue;
        int size = std::max(it.size, 0);
        Rect r = rest;
        switch (it.align) {
            case Align::Top:
                // Limiting each size to what is left keeps rest from inverting. In a client 100
                // high, a Top item of 30 and then a Bottom item of 90 get 30 and 70, leaving a
                // rest 0 high.
                size = std::min(size, rest.Height());
                r.bottom = r.top + size;
                rest.top += size;
                break;
            case Align::Bottom:
                size = std::min(size, rest.Height());
                r.top = r.bottom - size;
                rest.bottom -= size;
                break;
            case Align::Left:
                size = std::min(size, rest.Width());
                r.right = r.left + size;
                rest.left += size;
                break;
            case Align::Right:
                size = std::min(size, rest.Width());
                r.left = r.right - size;
                rest.right -= size;
                break;
            default:
                break;
        }
        out[i] = r;
    }
    // Every visible Client item gets the same rest rectangle. Hidden and None items keep the empty
    // Rect that out was built with.
    for (size_t i = 0; i < items.size(); ++i) {
        if (items[i].visible && items[i].align == Align::Client)
            out[i] = rest;
    }
    return out;
}

std::vector<int> StatusPartEdges(const std::vector<StatusPanelWidth>& panels) {
    std::vector<int> edges;
    int x = 0;
    for (const StatusPanelWidth& p : panels) {
        if (!p.visible)
            continue;
        x += std::max(p.width, 0);
        edges.push_back(x);
    }
    // Widths 100, a hidden 50, 80 and 60 give the edges 100, 180, -1.
    if (!edges.empty())
        edges.back() = -1;
    return edges;
}

}  // namespace pelmora::ui
