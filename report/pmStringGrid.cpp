#include "report/pmStringGrid.h"

using namespace pelmora::ui;

TfrmStringGrid::TfrmStringGrid() {
    FormArgs args;
    args.caption = L"Verkol software Pelmora";
    // Client size 1267 x 534 at design time; a fixed single border with the close box only.
    args.width96 = 1267 + 2 * GetSystemMetrics(SM_CXFIXEDFRAME);
    args.height96 = 534 + GetSystemMetrics(SM_CYCAPTION) + 2 * GetSystemMetrics(SM_CYFIXEDFRAME);
    args.style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU;
    args.exStyle = WS_EX_TOPMOST;
    args.font = {L"MS Sans Serif", 8};
    args.background = RGB(255, 255, 255);
    Create(args);
}

TfrmStringGrid::~TfrmStringGrid() {
    if (startupInstance_ == this)
        startupInstance_ = nullptr;
    Destroy();
}
