#include "debug_log.h"

#include <cstdarg>

#include "api/gvar.h"
#include "platform/settings.h"

namespace {
// The log threshold, or 0 while no settings object exists (early in the
// library's load, and after unload).
int debugMode() { return gVar.pSettings ? gVar.pSettings->GetDebugMode() : 0; }
}  // namespace

// Both return before formatting when the line would not be written: with
// the log off a call costs one settings read.
void DebugPrint(LPCSTR format, ...) {
    if (debugMode() == 0) return;
    char line[1024];
    va_list args;
    va_start(args, format);
    wvsprintfA(line, format, args);
    va_end(args);
    OutputDebugStringA(line);
}

void DebugPrintLevel(int level, LPCSTR format, ...) {
    if (debugMode() < level) return;
    // wvsprintfA writes up to 1024 bytes, so it formats into a buffer of that
    // size and the line is cut to its 512-byte limit afterwards.
    char line[1024];
    va_list args;
    va_start(args, format);
    wvsprintfA(line, format, args);
    va_end(args);
    line[511] = '\0';
    OutputDebugStringA(line);
}
