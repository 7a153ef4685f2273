// Reading the builders' UTF-16 texts as ASCII, for comparing documents with
// expected templates byte for byte.
#pragma once
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/compat.h"

namespace kvtest {

// Units up to the terminator; a unit outside ASCII shows as \u{XXXX}.
inline std::string Narrow(const WCHAR *text, size_t capacity = static_cast<size_t>(-1)) {
    std::string out;
    for (size_t i = 0; i < capacity && text[i]; ++i) {
        if (text[i] < 0x80) {
            out += static_cast<char>(text[i]);
            continue;
        }
        char escape[16];
        std::snprintf(escape, sizeof(escape), "\\u{%04X}", static_cast<unsigned>(text[i]));
        out += escape;
    }
    return out;
}

// True when every unit from `from` to `to` is zero.
inline bool ZeroFrom(const WCHAR *text, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
        if (text[i]) return false;
    return true;
}

// The namespaces the documents use, as attribute values.
#define KV_TEST_EAP_NS(name) "\"http://www.microsoft.com/provisioning/" name "\""

}  // namespace kvtest
