// The caller's windows on the simulated machine and the messages posted to
// them. A test opens a window, hands its handle to the library and reads
// afterwards what was posted, in order, with the thread that posted it:
//
//   HWND w = machine.windows.create();
//   ... run the library ...
//   auto posted = machine.windows.posted(w);
//   EXPECT_EQ(posted[0].message, WM_USER + 1u);
//   machine.windows.destroy(w);   // later posts fail as on Windows
//
// Posting may come from any thread (the WLAN service calls the library on
// its own threads), so the table has its own lock and never takes the
// machine's.
#pragma once
#include <windows.h>

#include <cstdint>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace sim {

struct PostedMessage {
    HWND window = nullptr;  // null: posted to the posting thread's own queue
    UINT message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    std::thread::id thread;  // who posted it
};

class WindowTable {
public:
    // A new window that exists until destroy.
    HWND create();
    void destroy(HWND window);
    bool exists(HWND window) const;

    // ---- the stand-in's bodies (win32/src/window.cpp)
    // Queues the message on an existing window, or on the calling thread's
    // queue when window is null; false for a window that does not exist.
    bool post(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

    // ---- what happened
    std::vector<PostedMessage> posted(HWND window) const;  // to that window (null: thread queues)
    std::vector<PostedMessage> all() const;                // every accepted post, in order

private:
    mutable std::mutex mutex_;
    std::set<HWND> live_;
    std::vector<PostedMessage> posted_;
    // Window handles are even numbers well above zero, as Windows gives them.
    std::uintptr_t next_ = 0x10010;
};

}  // namespace sim
