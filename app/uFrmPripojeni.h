#pragma once
// The login dialog: a modeless window that stays on top of the main window and keeps its fields
// between showings. So far only the window itself; the fields and the login come with the
// connection handling.
#include "ui/Form.h"

class TfrmPriklad;

class TfrmPripojeni : public pelmora::ui::Form {
public:
    explicit TfrmPripojeni(TfrmPriklad& mainWindow);
    ~TfrmPripojeni() override;

    TfrmPriklad& MainWindow() const { return mainWindow_; }

private:
    TfrmPriklad& mainWindow_;
};
