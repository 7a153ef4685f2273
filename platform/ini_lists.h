// Reading a list that a profile function copies into the caller's buffer
// (the section names of a file, a section's entries), each string
// NUL-terminated. A list that does not fit comes back cut, as size - 2,
// which a list that just fits gives too: it is read again into twice the
// room until it fits with room to spare. The room given up is wiped first,
// since a section's entries can hold secrets.
#pragma once
#include <windows.h>

#include <vector>

#include "platform/secure_wipe.h"

constexpr DWORD kFirstIniListSize = 32768;
constexpr DWORD kLargestIniListSize = 1u << 27;

// read(buffer, size) answers as the profile functions do. True when the list
// was read whole; false when it is still cut in the largest buffer tried
// (then its last string may be a cut one).
template <class Read> bool ReadIniList(Read &&read, std::vector<CHAR> &buffer, DWORD &length) {
    buffer.assign(kFirstIniListSize, '\0');
    for (;;) {
        length = read(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (length + 2 < buffer.size()) return true;
        if (buffer.size() >= kLargestIniListSize) return false;
        WipeSecret(buffer.data(), static_cast<DWORD>(buffer.size()));
        buffer.assign(buffer.size() * 2, '\0');
    }
}
