#include "window_messages.h"

namespace sim {

HWND WindowTable::create() {
    std::lock_guard<std::mutex> lock(mutex_);
    next_ += 2;
    HWND window = reinterpret_cast<HWND>(next_);
    live_.insert(window);
    return window;
}

void WindowTable::destroy(HWND window) {
    std::lock_guard<std::mutex> lock(mutex_);
    live_.erase(window);
}

bool WindowTable::exists(HWND window) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return live_.count(window) != 0;
}

bool WindowTable::post(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (window && !live_.count(window)) return false;
    posted_.push_back({window, message, wParam, lParam, std::this_thread::get_id()});
    return true;
}

std::vector<PostedMessage> WindowTable::posted(HWND window) const {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<PostedMessage> out;
    for (const PostedMessage &m : posted_)
        if (m.window == window) out.push_back(m);
    return out;
}

std::vector<PostedMessage> WindowTable::all() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return posted_;
}

}  // namespace sim
