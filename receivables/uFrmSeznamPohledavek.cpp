#include "receivables/uFrmSeznamPohledavek.h"

#include "app/uFrmPriklad.h"

TFrmSeznamPohledavek::TFrmSeznamPohledavek(TfrmPriklad& owner, pelmora::ui::Window& parent) : mainWindow_(owner) {
    Create(parent, pelmora::ui::Align::Client);
    SetOwner(&owner);
}

// Destroy first: the window hears its last messages while the whole frame still exists.
TFrmSeznamPohledavek::~TFrmSeznamPohledavek() {
    Destroy();
}
