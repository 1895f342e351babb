#pragma once
// The receivables frame: the working screen on the main window's tool page. So far an empty frame
// that fills its tab; the list, the client details and the export come with the receivables list.
#include "ui/Controls.h"

class TfrmPriklad;

class TFrmSeznamPohledavek : public pelmora::ui::Frame {
public:
    // Built on parent (the tool page's sheet) and owned by the main window.
    TFrmSeznamPohledavek(TfrmPriklad& owner, pelmora::ui::Window& parent);
    ~TFrmSeznamPohledavek() override;

    TfrmPriklad& MainWindow() const { return mainWindow_; }

private:
    TfrmPriklad& mainWindow_;
};
