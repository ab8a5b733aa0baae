#pragma once
// Opening a file of the game's data with the desktop's own handler. The
// name comes from data, so it is held to the Resources folder: only a
// regular file whose real path (every link resolved) lies inside the folder
// is opened, through `xdg-open` started with an argument vector (never a
// shell, so no character of the name is interpreted).
#include <string>

enum class KCShellOpenResult {
    Started,      // xdg-open was started for the file
    Refused,      // empty, not a regular file, or outside the folder
    SpawnFailed,  // the file was fine but xdg-open could not be started
};

// Sets name=value in this process unless the user set the name already. A
// value set here is the game's own: the programs ShellOpenResourceFile
// starts do not inherit it (while it is still the value set here), so a
// setting meant for the game does not reach the user's browser.
void SetGameOnlyEnvironment(const char* name, const char* value);

// Opens folder + "/" + relative. The program is looked up on PATH
// (posix_spawnp); `program` replaces "xdg-open" (tests give a stand-in).
// The child is not waited for; its environment is the game's without what
// SetGameOnlyEnvironment set.
KCShellOpenResult ShellOpenResourceFile(const std::string& folder, const std::string& relative,
                                        const std::string& program = "xdg-open");
