#pragma once
// The one owner of Win32 handles: UniqueHandle frees its handle when it goes, once, whatever the
// way out. Most handles are null when there is none; those of files and file searches are
// INVALID_HANDLE_VALUE, and their owners are told so. Handles that are only passed on or looked
// up (an image list given to a control, the accelerators of a window) stay plain values.
#include <windows.h>

#include <commctrl.h>
#include <uxtheme.h>

#include <cstddef>
#include <utility>

namespace pelmora::ui {

// What a handle holds when it owns nothing.
struct NullIsNone {
    static constexpr std::nullptr_t Value() { return nullptr; }
};
struct InvalidHandleValueIsNone {
    static HANDLE Value() { return INVALID_HANDLE_VALUE; }
};

// Close frees a handle; it is never called for the value None names.
template <class H, class Close, class None = NullIsNone>
class UniqueHandle {
public:
    UniqueHandle() = default;
    explicit UniqueHandle(H handle) : handle_(handle) {}
    ~UniqueHandle() { Reset(); }
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        if (this != &other)
            Reset(other.Release());
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    static H NoHandle() { return None::Value(); }
    H Get() const { return handle_; }
    explicit operator bool() const { return handle_ != NoHandle(); }
    // Frees the handle held (unless it is the one given) and takes the one given.
    void Reset(H handle = NoHandle()) {
        if (handle_ != NoHandle() && handle_ != handle)
            Close()(handle_);
        handle_ = handle;
    }
    // Gives the handle up without freeing it.
    H Release() { return std::exchange(handle_, NoHandle()); }

private:
    H handle_ = NoHandle();
};

// The close function of an owner: calls the system's function that frees the handle.
template <auto free>
struct CloseWith {
    template <class H>
    auto operator()(H handle) const {
        return free(handle);
    }
};
// CloseHandle's answer: FALSE when the system refused; GetLastError says why.
using CloseKernelHandle = CloseWith<CloseHandle>;

// From CreateFileW.
using FileHandle = UniqueHandle<HANDLE, CloseKernelHandle, InvalidHandleValueIsNone>;
// From FindFirstFileW or FindFirstFileExW.
using FindHandle = UniqueHandle<HANDLE, CloseWith<FindClose>, InvalidHandleValueIsNone>;
// From GlobalAlloc, or handed over by a common dialog (DEVMODE, DEVNAMES).
using GlobalHandle = UniqueHandle<HGLOBAL, CloseWith<GlobalFree>>;
using ImageListHandle = UniqueHandle<HIMAGELIST, CloseWith<ImageList_Destroy>>;
using AcceleratorHandle = UniqueHandle<HACCEL, CloseWith<DestroyAcceleratorTable>>;
using ThemeHandle = UniqueHandle<HTHEME, CloseWith<CloseThemeData>>;

}  // namespace pelmora::ui
