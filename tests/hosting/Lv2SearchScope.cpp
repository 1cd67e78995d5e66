// The framework's LV2 host loads the system's LV2 folders whenever it is created, whatever folders
// a program names, and its copy of lilv keeps the first of two bundles with the same plug-in URI:
// on a machine with Corvane installed, the host tests would test the installed module instead of
// this build's, and they would read every other plug-in installed there. The copy of lilv compiled
// into this program opens folders through the function below (see CMakeLists.txt), which hides the
// system's plug-in folders; the build folder and the scratch home stay visible.
#include <dirent.h>

#include <cerrno>
#include <string>

extern "C" DIR* corvaneHostTestsOpendir(const char* path)
{
    std::string folder(path != nullptr ? path : "");
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    for (const char* hidden :
         {"/usr/lib/lv2", "/usr/local/lib/lv2", "/usr/lib64/lv2", "/usr/local/lib64/lv2"})
        if (folder == hidden)
        {
            errno = ENOENT;
            return nullptr;
        }
    return opendir(path);
}
