/*
 * Deletes the tree depth first: each subfolder is emptied by a recursive call before
 * RemoveDirectoryW is applied to it, since that call removes only an empty folder.
 */
#pragma once
// Removes a test's temporary folder with everything in it.
#include <windows.h>

#include <string>

namespace pelmora::test {

inline void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            // The listing includes "." and ".."; recursing into them would walk the folder itself
            // or its parent.
            if (name == L"." || name == L"..")
                continue;
            const std::wstring path = folder + L"\\" + name;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveTree(path);
            else
                DeleteFileW(path.c_str());
        } while (FindNextFileW(find, &data));
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

}  // namespace pelmora::test
