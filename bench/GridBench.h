#pragma once
// What the benchmarks of the receivables grid under Wine share: a window holding a grid of given
// columns over the record store, the message pump, and keys and header clicks sent as the user's.
#include <windows.h>

#include <commctrl.h>

#include <string_view>
#include <utility>
#include <vector>

#include "core/ReceivableStore.h"
#include "ui/Application.h"
#include "ui/DataGrid.h"
#include "ui/Form.h"

namespace pelmora::bench {

inline void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        pelmora::ui::Application::Instance().ProcessMessage(msg);
}

inline void KeyDown(HWND hwnd, UINT key, bool control) {
    BYTE state[256];
    GetKeyboardState(state);
    state[VK_CONTROL] = control ? 0x80 : 0;
    SetKeyboardState(state);
    SendMessageW(hwnd, WM_KEYDOWN, key, 0);
    state[VK_CONTROL] = 0;
    SetKeyboardState(state);
}

inline void ClickHeader(HWND list, int column) {
    HWND header = ListView_GetHeader(list);
    RECT rc{};
    Header_GetItemRect(header, column, &rc);
    const LPARAM at = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    SendMessageW(header, WM_LBUTTONDOWN, MK_LBUTTON, at);
    SendMessageW(header, WM_LBUTTONUP, 0, at);
}

// A window that holds a grid of the frame's columns.
class GridWindow : public pelmora::ui::Form {
public:
    explicit GridWindow(std::vector<pelmora::ui::GridColumn> columns) {
        pelmora::ui::FormArgs args;
        args.caption = L"bench";
        args.width96 = 1200;
        args.height96 = 800;
        Create(args);
        grid.Create(*this, std::move(columns), pelmora::ui::Align::Client);
        ApplyFonts();
        Realign();
    }
    ~GridWindow() override { Destroy(); }
    pelmora::ui::DataGrid grid;
};

class StoreSource : public pelmora::ui::GridSource {
public:
    explicit StoreSource(pelmora::ReceivableStore& store) : store_(store) {}
    size_t RecordCount() const override { return store_.RecordCount(); }
    std::wstring_view CellText(size_t r, int c) const override { return store_.Text(r, c); }
    bool Ticked(size_t r) const override { return store_.IsTicked(r); }
    void SetTicked(size_t r, bool t) override { store_.SetTicked(r, t); }

private:
    pelmora::ReceivableStore& store_;
};

}  // namespace pelmora::bench
