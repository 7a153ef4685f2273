// Reading the builders' UTF-16 texts as ASCII, for comparing documents with
// expected templates byte for byte, and reading them as XML: through the
// stand-in's document object, which refuses what is not well-formed, and
// through the WLAN service's profile check.
#pragma once
#include <gtest/gtest.h>
#include <msxml.h>
#include <windows.h>

#include <cstdio>
#include <string>

#include "platform/compat.h"
#include "wlan_profiles.h"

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

// An ASCII text as UTF-16.
inline std::u16string Widen(const std::string &text) { return std::u16string(text.begin(), text.end()); }

// True when every unit from `from` to `to` is zero.
inline bool ZeroFrom(const WCHAR *text, size_t from, size_t to) {
    for (size_t i = from; i < to; ++i)
        if (text[i]) return false;
    return true;
}

// The text loads as a well-formed XML document; the failure names MSXML's
// error code and reason.
inline testing::AssertionResult LoadsAsXml(const WCHAR *text) {
    HRESULT com = CoInitializeEx(nullptr, COINIT_MULTITHREADED);
    IXMLDOMDocument *document = nullptr;
    testing::AssertionResult result = testing::AssertionFailure() << "no document object";
    if (SUCCEEDED(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument,
                                   reinterpret_cast<void **>(&document)))) {
        BSTR xml = SysAllocString(text);
        VARIANT_BOOL loaded = VARIANT_FALSE;
        if (document->loadXML(xml, &loaded) == S_OK && loaded == VARIANT_TRUE) {
            result = testing::AssertionSuccess();
        } else {
            IXMLDOMParseError *error = nullptr;
            LONG code = 0;
            BSTR reason = nullptr;
            if (document->get_parseError(&error) == S_OK) {
                error->get_errorCode(&code);
                error->get_reason(&reason);
                error->Release();
            }
            char hex[16];
            std::snprintf(hex, sizeof(hex), "0x%08lX", static_cast<unsigned long>(code));
            result = testing::AssertionFailure() << "not well-formed (" << hex << " "
                                                 << (reason ? Narrow(reason) : std::string()) << "): " << Narrow(text);
            if (reason) SysFreeString(reason);
        }
        SysFreeString(xml);
        document->Release();
    }
    if (com == S_OK || com == S_FALSE) CoUninitialize();
    return result;
}

// The WLAN service takes the text as a profile document.
inline testing::AssertionResult AcceptedAsProfile(const WCHAR *text) {
    sim::WlanProfileCheck check = sim::WlanProfiles::check(text);
    if (check.error == ERROR_SUCCESS) return testing::AssertionSuccess();
    char reason[16];
    std::snprintf(reason, sizeof(reason), "0x%05lX", static_cast<unsigned long>(check.reason));
    return testing::AssertionFailure() << "the WLAN service refuses the profile (" << check.error << ", reason "
                                       << reason << "): " << Narrow(text);
}

// The namespaces the documents use, as attribute values.
#define KV_TEST_EAP_NS(name) "\"http://www.microsoft.com/provisioning/" name "\""

}  // namespace kvtest
