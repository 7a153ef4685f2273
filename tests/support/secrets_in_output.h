// Searching the debug output for secrets: each secret in the forms it takes
// on its way through the library (its characters, and their hexadecimal
// text as a characters WEP key is stored), compared without regard to case.
#pragma once
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "machine.h"

namespace kvtest {

inline std::string lowerText(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}

inline std::string hexText(const std::string &text) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The debug lines that show one of the secrets, each with the form found.
inline std::vector<std::string> linesShowing(const sim::Machine &m, const std::vector<std::string> &secrets) {
    std::vector<std::string> found;
    for (const std::string &line : m.debug.lines()) {
        const std::string text = lowerText(line);
        for (const std::string &secret : secrets)
            for (const std::string &form : {lowerText(secret), hexText(secret)})
                if (text.find(form) != std::string::npos) found.push_back(form + " in: " + line);
    }
    return found;
}

}  // namespace kvtest
