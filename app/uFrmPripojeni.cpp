#include "app/uFrmPripojeni.h"

#include "app/uFrmPriklad.h"

using namespace pelmora::ui;

TfrmPripojeni::TfrmPripojeni(TfrmPriklad& mainWindow) : mainWindow_(mainWindow) {
    FormArgs args;
    args.caption = L"Připojení";
    args.width96 = 300;
    args.height96 = 248;
    args.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    // Owned by the main window and on top of other windows; not modal.
    args.exStyle = WS_EX_DLGMODALFRAME | WS_EX_TOPMOST;
    args.owner = mainWindow.Hwnd();
    args.font = {L"Tahoma", 8};
    args.dialogKeys = true;
    args.background = GetSysColor(COLOR_GRADIENTINACTIVECAPTION);
    Create(args);
}

TfrmPripojeni::~TfrmPripojeni() {
    Destroy();
}
