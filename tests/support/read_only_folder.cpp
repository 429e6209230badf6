// Read-only folders through a private mount namespace or the folder's mode.
#include "tests/support/read_only_folder.h"

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// Takes away write access in one of two ways, chosen by the effective user, then lets access()
// confirm that writing is refused.
bool MakeFolderReadOnlyHere(const std::string& folder) {
    if (geteuid() != 0)
        return chmod(folder.c_str(), 0555) == 0 && access(folder.c_str(), W_OK) != 0;
    // Going private first keeps these mounts out of the parent namespace; a plain bind ignores
    // MS_RDONLY, hence the remount.
    return unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           mount(folder.c_str(), folder.c_str(), nullptr, MS_BIND, nullptr) == 0 &&
           mount(nullptr, folder.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) ==
               0 &&
           access(folder.c_str(), W_OK) != 0;
}
