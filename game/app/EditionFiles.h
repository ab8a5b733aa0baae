#pragma once
// The edition's "url_file" and "exe_file", looked at after the teardown: the
// url file is opened only when it is a regular file inside the Resources
// folder; "exe_file" is never run (a line on standard error says so).
#include <string>

void OpenEditionFiles(const std::string& urlFile, const std::string& exeFile);
