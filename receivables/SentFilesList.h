#pragma once
// The receivables list and the register of its sent files ("Odeslané soubory") as each of them
// knows the other: the register asks the list for no more than this, and the list tells the
// register only that it goes. Neither includes the other.
#include <windows.h>

#include <memory>
#include <string>

#include "ui/Window.h"

class TfrmStringGrid;

// The register open over a list.
class SentFilesWindow {
public:
    // The list is going: the register closes and uses nothing of it any more.
    virtual void FrameGone() = 0;

protected:
    ~SentFilesWindow() = default;
};

// The list that a register is opened over.
class SentFilesList {
public:
    // The window that the register's boxes and the register itself belong to; none without one.
    virtual HWND SentFilesOwner() const = 0;
    // The open company's IČ field as the export files' headers hold it.
    virtual std::string ExportIcoField() const = 0;
    // The export overview of the company's export file of that name beside the program, hidden,
    // ready to show above owner. Throws Error when the file is gone, can't be read or is not the
    // company's.
    virtual std::unique_ptr<TfrmStringGrid> CreateFileOverview(pelmora::ui::Window& owner,
                                                               const std::wstring& name) = 0;
    // The export file of that name has been withdrawn: its receivables are no longer marked as
    // sent by it.
    virtual void ForgetSentFile(const std::wstring& name) = 0;
    // The register open over the list (nullptr: none); it hears when the list goes.
    virtual void SetSentFilesWindow(SentFilesWindow* window) = 0;

protected:
    ~SentFilesList() = default;
};
