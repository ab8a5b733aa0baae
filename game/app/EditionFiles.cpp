#include "game/app/EditionFiles.h"

#include <cstdio>

#include "engine/core/TextUtils.h"
#include "engine/platform/ShellOpen.h"
#include "engine/resources/Paths.h"

void OpenEditionFiles(const std::string& urlFile, const std::string& exeFile) {
    if (!urlFile.empty()) {
        const KCShellOpenResult result = ShellOpenResourceFile(KCPaths::Instance().resources, urlFile);
        if (result == KCShellOpenResult::Refused)
            std::fprintf(stderr, "url_file \"%s\" is not a file inside the Resources folder; not opened\n",
                         EscapedForLine(urlFile).c_str());
    }
    if (!exeFile.empty())
        std::fprintf(stderr, "exe_file \"%s\" is ignored: the game starts no programs\n", EscapedForLine(exeFile).c_str());
}
