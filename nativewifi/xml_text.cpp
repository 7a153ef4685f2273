#include "nativewifi/xml_text.h"

#include <cstring>
#include <string>

#include "platform/debug_log.h"
#include "platform/secure_wipe.h"

WideText::WideText(WCHAR *buffer, DWORD capacity) : buffer_(buffer), capacity_(capacity) {
    if (!buffer_ || capacity_ == 0) {
        buffer_ = nullptr;
        capacity_ = 0;
        overflowed_ = true;
        return;
    }
    while (length_ < capacity_ && buffer_[length_]) ++length_;
    if (length_ == capacity_) {
        // The caller's text fills the buffer: all of it is to be wiped.
        written_ = capacity_;
        length_ = 0;
        overflowed_ = true;
        return;
    }
    written_ = length_;
}

void WideText::Clear() {
    if (buffer_) WipeSecret(buffer_, written_ * sizeof(WCHAR));
    length_ = written_ = 0;
    overflowed_ = !buffer_;
}

void WideText::Grown(DWORD count) {
    length_ += count;
    buffer_[length_] = 0;
    if (written_ < length_) written_ = length_;
}

void WideText::Truncate(DWORD length) {
    if (!buffer_ || length >= length_) return;
    WipeSecret(buffer_ + length, (length_ - length) * sizeof(WCHAR));
    length_ = length;
}

void WideText::Restore(Mark mark) {
    Truncate(mark.length);
    overflowed_ = mark.overflowed || !buffer_;
}

bool WideText::Refuse() {
    overflowed_ = true;
    return false;
}

bool WideText::Append(LPCWSTR text) {
    if (overflowed_) return false;
    if (!text) return true;
    DWORD count = static_cast<DWORD>(lstrlenW(text));
    if (count > capacity_ - 1 - length_) return Refuse();
    std::memcpy(buffer_ + length_, text, count * sizeof(WCHAR));
    Grown(count);
    return true;
}

bool WideText::AppendAnsi(const CHAR *text, DWORD count) {
    if (overflowed_) return false;
    if (!text || count == 0) return true;
    // The ANSI code page may be a double-byte one: ask for the size first.
    int needed = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(count), nullptr, 0);
    if (needed <= 0 || static_cast<DWORD>(needed) > capacity_ - 1 - length_) return Refuse();
    int written = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(count), buffer_ + length_, needed);
    bool carried = written == needed && XmlCanCarry(buffer_ + length_, static_cast<DWORD>(written));
    if (!carried) {
        WipeSecret(buffer_ + length_, static_cast<DWORD>(needed) * sizeof(WCHAR));
        if (written == needed)
            DebugPrintLevel(DEBUG_LEVEL_ERROR,
                            "[Korvane] a record text holds a character that an XML document cannot carry\n");
        return Refuse();
    }
    Grown(static_cast<DWORD>(written));
    return true;
}

bool WideText::AppendHex(const BYTE *bytes, DWORD count, HexCase digits) {
    if (overflowed_) return false;
    if (count == 0) return true;
    if (!bytes || count > (capacity_ - 1 - length_) / 2) return Refuse();
    const char *set = digits == HexCase::Upper ? "0123456789ABCDEF" : "0123456789abcdef";
    WCHAR *to = buffer_ + length_;
    for (DWORD i = 0; i < count; ++i) {
        *to++ = static_cast<WCHAR>(set[bytes[i] >> 4]);
        *to++ = static_cast<WCHAR>(set[bytes[i] & 0x0F]);
    }
    Grown(2 * count);
    return true;
}

bool XmlCanCarry(LPCWSTR text, DWORD count) {
    if (!text) return count == 0;
    for (DWORD i = 0; i < count; ++i) {
        WCHAR c = text[i];
        if (c < 0x20 && c != '\t' && c != '\n') return false;
        if (c == 0xFFFE || c == 0xFFFF) return false;
        if (c >= 0xD800 && c <= 0xDBFF) {
            if (i + 1 == count || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (c >= 0xDC00 && c <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

bool XmlCanCarryAnsi(const CHAR *text, DWORD count) {
    if (count == 0) return true;
    if (!text) return false;
    int needed = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(count), nullptr, 0);
    if (needed <= 0) return false;
    std::basic_string<WCHAR> wide(static_cast<size_t>(needed), 0);
    int written = MultiByteToWideChar(CP_ACP, 0, text, static_cast<int>(count), wide.data(), needed);
    bool ok = written == needed && XmlCanCarry(wide.c_str(), static_cast<DWORD>(written));
    WipeSecret(wide.data(), static_cast<DWORD>(wide.size() * sizeof(WCHAR)));
    return ok;
}

namespace {

struct XmlReplacement {
    CHAR character;
    const CHAR *entity;
};
// The order matters: see EscapeXmlText in the header.
constexpr XmlReplacement kXmlReplacements[] = {
    {'&', "&amp;"}, {' ', "&#32;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&apos;"},
};

// One whole-text replacement, in place; the caller has made sure it fits.
void ReplaceAll(CHAR *text, DWORD length, const XmlReplacement &r) {
    DWORD entityLength = static_cast<DWORD>(std::strlen(r.entity));
    DWORD hits = 0;
    for (DWORD i = 0; i < length; ++i) hits += text[i] == r.character;
    if (hits == 0) return;
    // Back to front, so that every byte moves once.
    DWORD to = length + hits * (entityLength - 1);
    text[to] = 0;
    for (DWORD from = length; from-- > 0;) {
        if (text[from] != r.character) {
            text[--to] = text[from];
            continue;
        }
        to -= entityLength;
        std::memcpy(text + to, r.entity, entityLength);
    }
}

}  // namespace

bool EscapeXmlText(CHAR *text, DWORD capacity) {
    if (!text || capacity == 0) return false;
    DWORD length = 0;
    while (length < capacity && text[length]) ++length;
    if (length == capacity) return false;
    // The replacements bring in no character that a later one replaces, so
    // the grown length is known before anything moves.
    DWORD grown = length;
    for (DWORD i = 0; i < length; ++i)
        for (const XmlReplacement &r : kXmlReplacements)
            if (text[i] == r.character) grown += static_cast<DWORD>(std::strlen(r.entity)) - 1;
    if (grown >= capacity) return false;
    for (const XmlReplacement &r : kXmlReplacements) {
        ReplaceAll(text, length, r);
        length = static_cast<DWORD>(std::strlen(text));
    }
    return true;
}

void AppendEscapedText(const CHAR *text, DWORD length, WideText &out) {
    // No entity holds a character that a later replacement replaces, so one
    // pass gives what the whole-text replacements give.
    DWORD from = 0;
    for (DWORD i = 0; i < length; ++i) {
        for (const XmlReplacement &r : kXmlReplacements) {
            if (text[i] != r.character) continue;
            out.AppendAnsi(text + from, i - from);
            out.AppendAnsi(r.entity, static_cast<DWORD>(std::strlen(r.entity)));
            from = i + 1;
            break;
        }
    }
    out.AppendAnsi(text + from, length - from);
}

bool AppendEscapedField(const CHAR *field, DWORD fieldSize, DWORD workSize, WideText &out) {
    if (workSize > kMaxEscapeWorkSize) return out.Refuse();
    CHAR work[kMaxEscapeWorkSize] = {};
    DWORD length = 0;
    if (field)
        while (length < fieldSize && length < workSize && field[length]) ++length;
    if (length == workSize) return out.Refuse();
    if (length) std::memcpy(work, field, length);
    bool ok = EscapeXmlText(work, workSize) && out.AppendAnsi(work, static_cast<DWORD>(std::strlen(work)));
    WipeSecret(work, sizeof(work));
    return ok ? true : out.Refuse();
}

void AppendOpenTag(LPCWSTR name, LPCWSTR attributes, WideText &out) {
    out.Append(KV_W("<"));
    out.Append(name);
    if (attributes && attributes[0]) {
        out.Append(KV_W(" "));
        out.Append(attributes);
    }
    out.Append(KV_W(">"));
}

void AppendCloseTag(LPCWSTR name, WideText &out) {
    out.Append(KV_W("</"));
    out.Append(name);
    out.Append(KV_W(">"));
}

void AppendFullElement(LPCWSTR name, LPCWSTR attributes, LPCWSTR content, WideText &out) {
    AppendOpenTag(name, attributes, out);
    out.Append(content);
    AppendCloseTag(name, out);
}
