#pragma once
// The one fatal report: a loader that cannot find or parse its XML file
// shows a message box naming the file, then the process ends at once with
// exit code -1 (no shutdown, no saving).
#include <string>

// The box's text for a file name (caption = the file name).
std::string FatalLoadErrorText(const std::string& fileName);

// The same box without ending the process: for a start-up file whose loss
// fails the start instead (its caller ends the program its own way).
void ShowLoadError(const std::string& fileName);

[[noreturn]] void FatalLoadError(const std::string& fileName);
