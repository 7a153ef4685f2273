// The tool-help process snapshot over the machine's process list.
#include <cstring>

#include <tlhelp32.h>

#include "stand_in.h"

using namespace win32;

namespace {
struct SnapshotObject : sim::KernelObject {
    std::vector<sim::Process> processes;
    size_t next = 0;
};

BOOL fill(HANDLE snapshot, LPPROCESSENTRY32 entry, bool first) {
    auto object = machine().handles.get<SnapshotObject>(snapshot);
    if (!object) return fail(ERROR_INVALID_HANDLE, FALSE);
    if (!entry || entry->dwSize < sizeof(PROCESSENTRY32)) return fail(ERROR_BAD_LENGTH_FOR_ENTRY, FALSE);
    if (first) object->next = 0;
    if (object->next >= object->processes.size()) return fail(ERROR_NO_MORE_FILES, FALSE);
    const auto &p = object->processes[object->next++];
    DWORD size = entry->dwSize;
    std::memset(entry, 0, sizeof(PROCESSENTRY32));
    entry->dwSize = size;
    entry->th32ProcessID = p.pid;
    entry->cntThreads = 1;
    entry->pcPriClassBase = 8;
    std::strncpy(entry->szExeFile, p.exeFile.c_str(), MAX_PATH - 1);
    return TRUE;
}
}  // namespace

HANDLE WINAPI CreateToolhelp32Snapshot(DWORD flags, DWORD) {
    auto &m = machine();
    if (!(flags & TH32CS_SNAPPROCESS) || m.snapshotFails) return fail(ERROR_ACCESS_DENIED, INVALID_HANDLE_VALUE);
    auto object = std::make_shared<SnapshotObject>();
    {
        auto lock = lockMachine();
        object->processes = m.processes;
    }
    return m.handles.add(object);
}

BOOL WINAPI Process32First(HANDLE snapshot, LPPROCESSENTRY32 entry) { return fill(snapshot, entry, true); }
BOOL WINAPI Process32Next(HANDLE snapshot, LPPROCESSENTRY32 entry) { return fill(snapshot, entry, false); }
