// Starting programs (WinExec). A program file present on the machine's
// drives "starts": its command line and show mode are recorded on the
// machine for tests to read; nothing runs.
#include <windows.h>

#include <string>

#include "stand_in.h"

using win32::lockMachine;
using win32::machine;

namespace {

// The program part of a command line: the quoted text when it starts with
// a quote, else everything up to the first space.
bool programOf(const std::string &commandLine, std::string &program) {
    if (!commandLine.empty() && commandLine[0] == '"') {
        auto end = commandLine.find('"', 1);
        if (end == std::string::npos) return false;
        program = commandLine.substr(1, end - 1);
    } else {
        program = commandLine.substr(0, commandLine.find(' '));
    }
    return !program.empty();
}

// A bare name is looked for where Windows looks first: the program's own
// directory, the system directory and the Windows directory.
bool locate(const sim::Machine &m, const std::string &program, std::string &path) {
    if (program.find(':') != std::string::npos || program.find('\\') != std::string::npos) {
        path = program;
        return m.files.exists(path);
    }
    for (const std::string &dir : {m.programDirectory(), m.files.systemDirectory + "\\", m.files.windowsDirectory + "\\"}) {
        path = dir + program;
        if (m.files.exists(path)) return true;
    }
    return false;
}

}  // namespace

UINT WINAPI WinExec(LPCSTR commandLine, UINT show) {
    if (!commandLine) return ERROR_FILE_NOT_FOUND;
    std::string line = commandLine, program, path;
    if (!programOf(line, program)) return ERROR_FILE_NOT_FOUND;
    auto lock = lockMachine();
    sim::Machine &m = machine();
    if (!locate(m, program, path)) return ERROR_FILE_NOT_FOUND;
    m.programsStarted.emplace_back(line, show);
    return 33;
}
