/*
 * Handles the two edition names independently, skipping an empty one silently; nothing is
 * returned, so the caller cannot tell whether the url file opened.
 */
#include "game/app/EditionFiles.h"

#include <cstdio>

#include "engine/core/TextUtils.h"
#include "engine/platform/ShellOpen.h"
#include "engine/resources/Paths.h"

void OpenEditionFiles(const std::string& urlFile, const std::string& exeFile) {
    if (!urlFile.empty()) {
        const KCShellOpenResult result = ShellOpenResourceFile(KCPaths::Instance().resources, urlFile);
        // Only Refused is reported here; any other result passes without a line from this
        // function.
        if (result == KCShellOpenResult::Refused)
            ErrorLine("url_file \"%s\" is not a file inside the Resources folder; not opened",
                      EscapedForLine(urlFile).c_str());
    }
    if (!exeFile.empty())
        ErrorLine("exe_file \"%s\" is ignored: the game starts no programs", EscapedForLine(exeFile).c_str());
}
