// Threads of the process (CreateThread, GetExitCodeThread and waiting on a
// thread handle) over std::thread. A thread runs detached, as on Windows:
// closing its handle leaves it running, and what it shares with its handle
// is the small state below, kept alive by whichever of the two ends last.
#include <windows.h>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "stand_in.h"

using win32::fail;
using win32::machine;

namespace {

struct ThreadState {
    std::mutex mutex;
    std::condition_variable ended;
    bool running = true;
    DWORD exitCode = STILL_ACTIVE;
};

struct ThreadObject : sim::KernelObject {
    std::shared_ptr<ThreadState> state = std::make_shared<ThreadState>();
};

}  // namespace

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE start, LPVOID parameter,
                           DWORD flags, LPDWORD threadId) {
    if (!start) return fail(ERROR_INVALID_PARAMETER, static_cast<HANDLE>(nullptr));
    if (flags & CREATE_SUSPENDED) win32::notImplemented("CreateThread with CREATE_SUSPENDED");
    auto object = std::make_shared<ThreadObject>();
    std::shared_ptr<ThreadState> state = object->state;
    HANDLE handle = machine().handles.add(object);
    std::thread thread([state, start, parameter] {
        DWORD code = start(parameter);
        std::lock_guard<std::mutex> lock(state->mutex);
        state->exitCode = code;
        state->running = false;
        state->ended.notify_all();
    });
    if (threadId) *threadId = static_cast<DWORD>(std::hash<std::thread::id>()(thread.get_id()));
    thread.detach();
    return handle;
}

BOOL WINAPI GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
    auto object = machine().handles.get<ThreadObject>(thread);
    if (!object) return fail(ERROR_INVALID_HANDLE, FALSE);
    if (!exitCode) return fail(ERROR_NOACCESS, FALSE);
    std::lock_guard<std::mutex> lock(object->state->mutex);
    *exitCode = object->state->exitCode;
    return TRUE;
}

DWORD WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    auto object = machine().handles.get<ThreadObject>(handle);
    if (!object) {
        if (machine().handles.get<sim::KernelObject>(handle))
            win32::notImplemented("WaitForSingleObject on an object other than a thread");
        return fail(ERROR_INVALID_HANDLE, WAIT_FAILED);
    }
    ThreadState &state = *object->state;
    std::unique_lock<std::mutex> lock(state.mutex);
    auto ended = [&state] { return !state.running; };
    if (milliseconds == INFINITE) {
        state.ended.wait(lock, ended);
        return WAIT_OBJECT_0;
    }
    return state.ended.wait_for(lock, std::chrono::milliseconds(milliseconds), ended) ? WAIT_OBJECT_0
                                                                                       : static_cast<DWORD>(WAIT_TIMEOUT);
}
