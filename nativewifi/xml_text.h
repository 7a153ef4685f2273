// The pieces the WLAN profile and EAP documents are made of.
//
// The documents are joined from fixed templates and field texts into
// fixed-size, zero-filled UTF-16 buffers. A WideText takes each piece whole
// or not at all: a piece that does not fit marks the text overflowed, and an
// overflowed text refuses every later piece, so a builder writes its whole
// document and checks once at the end. Nothing is ever written past the
// buffer, and the unit after the text is always zero: every piece is
// followed by its terminator, so a buffer needs to be zero-filled only up to
// where a text was written before.
//
// Record texts are 8-bit ANSI; they are escaped in an 8-bit working buffer
// (EscapeXmlText) and converted with the ANSI code page where they enter a
// document.
#pragma once
#include <windows.h>

#include "platform/compat.h"

class WideText {
public:
    // A view of a caller's buffer of capacity units, terminator included.
    // Appends go after what the buffer already holds; a buffer with no
    // terminator in its capacity counts as overflowed.
    WideText(WCHAR *buffer, DWORD capacity);
    WideText(const WideText &) = delete;
    WideText &operator=(const WideText &) = delete;

    // Wipes what was ever written into the buffer through this view (and a
    // text the buffer held when the view was made; all of an unterminated
    // buffer), secrets included, and forgets an overflow. The rest of the
    // buffer is left as it is.
    void Clear();
    // Cuts the text back to length units (a length it had before), zeroing
    // the rest; an overflow stays.
    void Truncate(DWORD length);
    // Where the text stands, to go back there whole (overflow included) when
    // a document is refused.
    struct Mark {
        DWORD length;
        bool overflowed;
    };
    Mark GetMark() const { return {length_, overflowed_}; }
    void Restore(Mark mark);

    bool Append(LPCWSTR text);
    bool Append(const WideText &text) { return Append(text.c_str()); }
    // count bytes of ANSI text, converted with CP_ACP. Text that holds a
    // character an XML document cannot carry (see XmlCanCarry) is refused,
    // with a log line, so that no document is ever malformed.
    bool AppendAnsi(const CHAR *text, DWORD count);
    // Two digits per byte, high half first.
    enum class HexCase { Lower, Upper };
    bool AppendHex(const BYTE *bytes, DWORD count, HexCase digits);

    LPCWSTR c_str() const { return buffer_; }
    DWORD length() const { return length_; }
    DWORD capacity() const { return capacity_; }
    bool empty() const { return length_ == 0; }
    bool overflowed() const { return overflowed_; }
    // Marks the text overflowed, for a piece refused before it got here.
    bool Refuse();

private:
    // count units appended: the text's new length, its terminator, and how
    // far writing has reached.
    void Grown(DWORD count);

    WCHAR *buffer_;
    DWORD capacity_;
    DWORD length_ = 0;
    // Units from the start that may hold what was written; beyond them the
    // buffer is as the view found it.
    DWORD written_ = 0;
    bool overflowed_ = false;
};

template <DWORD Capacity> struct WideTextStorage {
    WCHAR units[Capacity] = {};
};

// A working text with its own zero-filled storage of Capacity units. It is
// wiped when it goes, as working texts carry keys and passwords.
template <DWORD Capacity> class FixedWideText : private WideTextStorage<Capacity>, public WideText {
public:
    FixedWideText() : WideText(WideTextStorage<Capacity>::units, Capacity) {}
    ~FixedWideText() { Clear(); }
};

// True when every character of the UTF-16 text can stand in an XML 1.0
// document and read back the same: no NUL or other C0 control except tab
// and line feed (a parser reads a carriage return as a line feed), no
// U+FFFE or U+FFFF, no lone surrogate.
bool XmlCanCarry(LPCWSTR text, DWORD count);
// The same for count bytes of ANSI text as they would be converted.
bool XmlCanCarryAnsi(const CHAR *text, DWORD count);

// Escapes a zero-terminated 8-bit text in place by six whole-text
// replacements in this order: "&" by "&amp;" (first, so that the ampersands
// the later ones bring in stay as they are), a space by "&#32;", "<" by
// "&lt;", ">" by "&gt;", a double quote by "&quot;" and "'" by "&apos;".
// capacity is the size of the text's buffer in bytes; when the grown text
// and its terminator would not fit, the text is left unchanged and the
// result is false.
bool EscapeXmlText(CHAR *text, DWORD capacity);

// length bytes of 8-bit text appended to out converted, with the characters
// EscapeXmlText replaces written as its entities; no working buffer limits
// the escaped length. Lead and trail bytes of a double-byte code page are
// never below 0x40, so cutting at these characters keeps every character
// whole.
void AppendEscapedText(const CHAR *text, DWORD length, WideText &out);

// A record text as it enters a document: at most fieldSize bytes of field
// (up to its terminator) copied into a zero-filled working buffer of
// workSize bytes, escaped there and appended to out converted. False, with
// out marked overflowed, when the escaped text does not fit workSize bytes
// or out. workSize is at most kMaxEscapeWorkSize.
constexpr DWORD kMaxEscapeWorkSize = 500;

// Cisco's CCX namespace: the xmlns of the CCX security section and of the
// Cisco EAP method elements, one value for both.
#define KV_CISCO_CCX_NAMESPACE "http://www.cisco.com/networking/WLAN/profile/ccx/v1"
bool AppendEscapedField(const CHAR *field, DWORD fieldSize, DWORD workSize, WideText &out);

// An XML element written in full, also when its content is empty; the
// attribute text goes inside the start tag after one space.
void AppendFullElement(LPCWSTR name, LPCWSTR attributes, LPCWSTR content, WideText &out);
void AppendOpenTag(LPCWSTR name, LPCWSTR attributes, WideText &out);
void AppendCloseTag(LPCWSTR name, WideText &out);
