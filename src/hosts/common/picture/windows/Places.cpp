/*
 * Asks the shell for the Pictures folder and falls back to the user's profile folder, then the
 * current one, when a folder is not there.
 */
#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <cstdlib>

#include "hosts/common/picture/Shots.hpp"

// Where screenshots go on Windows: the player's Pictures folder.
namespace quorevan::host {

std::filesystem::path defaultShotFolder() {
    namespace fs = std::filesystem;
    std::error_code error;
    PWSTR pictures = nullptr;
    // The shell's string must be freed whether or not the call succeeds; the path takes its own
    // copy first.
    if (::SHGetKnownFolderPath(FOLDERID_Pictures, KF_FLAG_DEFAULT, nullptr, &pictures) == S_OK) {
        const fs::path folder(pictures);
        ::CoTaskMemFree(pictures);
        if (fs::is_directory(folder, error)) return folder;
    } else {
        ::CoTaskMemFree(pictures);
    }
    if (const wchar_t* profile = ::_wgetenv(L"USERPROFILE"); profile != nullptr && fs::is_directory(profile, error)) {
        return fs::path(profile);
    }
    return fs::path(".");
}

}  // namespace quorevan::host
