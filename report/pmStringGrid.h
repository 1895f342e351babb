#pragma once
// The export overview window. So far the window itself; the grid, its filling and printing come
// with the export overview.
#include "ui/Form.h"

class TfrmStringGrid : public pelmora::ui::Form {
public:
    // Created hidden.
    TfrmStringGrid();
    ~TfrmStringGrid() override;

    // The instance that the program block creates at start-up; the owner of print dialogs.
    static TfrmStringGrid* StartupInstance() { return startupInstance_; }
    static void SetStartupInstance(TfrmStringGrid* form) { startupInstance_ = form; }

private:
    static inline TfrmStringGrid* startupInstance_ = nullptr;
};
