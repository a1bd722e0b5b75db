#ifndef VELLORA_PLATFORM_PROGRAM_LOCATION_H
#define VELLORA_PLATFORM_PROGRAM_LOCATION_H

#include <string>

// The folder that holds the running program's own file, without a trailing
// separator; empty when the system does not tell.
std::string ProgramFolder();

// The full path of the first executable regular file called `name` in the
// folders of the PATH environment variable, or empty.
std::string FindProgramOnPath(const std::string& name);

// True when `path` names a regular file the caller may execute.
bool IsExecutableFile(const std::string& path);

#endif
