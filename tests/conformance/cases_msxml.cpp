// The XML document object: what loadXML refuses, what a loaded document
// gives back, and how selection treats namespaces in the two selection
// languages (msxml3's document starts in XSLPattern, msxml6's in XPath).
#include <windows.h>
#include <msxml2.h>

#include <string>
#include <vector>

#include "check.h"
#include "fixture.h"

namespace {

const GUID kClsidDomDocument = {0x2933bf90, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};
const GUID kClsidDomDocument60 = {0x88d96a05, 0xf192, 0x11d4, {0xa6, 0x5f, 0x00, 0x40, 0x96, 0x32, 0x51, 0xe5}};
const GUID kIidXmlDomDocument2 = {0x2933bf95, 0x7b36, 0x11d2, {0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60}};

// A BSTR of an ASCII text (a "\x01" stays a U+0001).
BSTR Bstr(const std::string &text) {
    std::vector<WCHAR> wide;
    for (unsigned char c : text) wide.push_back(static_cast<WCHAR>(c));
    wide.push_back(0);
    return SysAllocString(wide.data());
}

std::string Ascii(BSTR text) {
    std::string out;
    for (UINT i = 0; text && i < SysStringLen(text); ++i) out += text[i] < 0x80 ? static_cast<char>(text[i]) : '?';
    return out;
}

struct Com {
    HRESULT hr = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    ~Com() {
        if (SUCCEEDED(hr)) CoUninitialize();
    }
};

IXMLDOMDocument2 *NewDocument(const GUID &clsid) {
    IXMLDOMDocument2 *document = nullptr;
    if (FAILED(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, kIidXmlDomDocument2,
                                reinterpret_cast<void **>(&document))))
        return nullptr;
    return document;
}

HRESULT Load(IXMLDOMDocument2 *document, const std::string &text, VARIANT_BOOL &ok) {
    BSTR xml = Bstr(text);
    ok = 7;
    HRESULT hr = document->loadXML(xml, &ok);
    SysFreeString(xml);
    return hr;
}

// The text of the first match, or "(none)".
std::string Select(IXMLDOMDocument2 *document, const std::string &query) {
    BSTR q = Bstr(query);
    IXMLDOMNode *node = nullptr;
    HRESULT hr = document->selectSingleNode(q, &node);
    SysFreeString(q);
    if (hr != S_OK || !node) return hr == S_FALSE && !node ? "(none)" : "(failed)";
    BSTR text = nullptr;
    node->get_text(&text);
    std::string out = Ascii(text);
    SysFreeString(text);
    node->Release();
    return out;
}

}  // namespace

KV_CASE(msxml_load_refuses_what_is_not_well_formed) {
    Com com;
    const struct {
        const char *xml;
        bool wineAccepts;  // Wine's msxml3 takes an undeclared prefix
    } rows[] = {
        {"<a>x & y</a>", false}, {"<a x=1/>", false},       {"<a x='1' x='2'/>", false},
        {"<p:a/>", true},        {"<a>\x01</a>", false},    {"<a>\x1b</a>", false},
        {"<a><b></a></b>", false}, {"<a/><b/>", false},     {"", false},
        {"<?xml version=\"1.0\"?>", false},
    };
    for (const auto &row : rows) {
        KV_ROW(row.xml);
        IXMLDOMDocument2 *document = NewDocument(kClsidDomDocument);
        REQUIRE(document != nullptr);
        VARIANT_BOOL ok;
        HRESULT loaded = Load(document, row.xml, ok);
        if (row.wineAccepts) {
            CHECK_EQ_W(loaded, S_FALSE, S_OK);
            document->Release();
            continue;
        }
        CHECK_EQ(loaded, S_FALSE);
        CHECK_EQ(ok, VARIANT_FALSE);
        IXMLDOMElement *root = reinterpret_cast<IXMLDOMElement *>(1);
        CHECK_EQ(document->get_documentElement(&root), S_FALSE);
        CHECK(root == nullptr);
        IXMLDOMParseError *error = nullptr;
        REQUIRE(document->get_parseError(&error) == S_OK);
        LONG code = 0;
        CHECK_EQ(error->get_errorCode(&code), S_OK);
        CHECK(code != 0);
        error->Release();
        document->Release();
    }
}

KV_CASE(msxml_load_needs_its_result_pointer) {
    Com com;
    IXMLDOMDocument2 *document = NewDocument(kClsidDomDocument);
    REQUIRE(document != nullptr);
    // MSXML's reference: E_INVALIDARG when isSuccessful is NULL. Wine's
    // msxml3 answers S_FALSE instead.
    for (const char *text : {"<a/>", "<a>"}) {
        KV_ROW(text);
        BSTR xml = Bstr(text);
        CHECK_EQ_W(document->loadXML(xml, nullptr), E_INVALIDARG, S_FALSE);
        SysFreeString(xml);
    }
    document->Release();
}

KV_CASE(msxml_loaded_document_gives_back_its_text) {
    Com com;
    IXMLDOMDocument2 *document = NewDocument(kClsidDomDocument);
    REQUIRE(document != nullptr);
    VARIANT_BOOL ok;
    const char *text = "<?xml version=\"1.0\"?><a x=\"1\"><b>t&amp;u&#32;v</b> <c/><d><![CDATA[<e>]]></d></a>";
    CHECK_EQ(Load(document, text, ok), S_OK);
    CHECK_EQ(ok, VARIANT_TRUE);
    IXMLDOMParseError *error = nullptr;
    REQUIRE(document->get_parseError(&error) == S_OK);
    LONG code = 5;
    CHECK_EQ(error->get_errorCode(&code), S_FALSE);
    CHECK_EQ(code, 0);
    error->Release();
    BSTR xml = nullptr;
    CHECK_EQ(document->get_xml(&xml), S_OK);
    // Without preserveWhiteSpace the text comes back laid out: element-only
    // content one child a line, indented by tabs, lines ending in CR LF.
    CHECK_EQ(Ascii(xml), std::string("<?xml version=\"1.0\"?>\r\n<a x=\"1\">\r\n\t<b>t&amp;u v</b>\r\n\t<c/>\r\n\t"
                                     "<d><![CDATA[<e>]]></d>\r\n</a>\r\n"));
    SysFreeString(xml);
    CHECK_EQ(Select(document, "/a/b"), std::string("t&u v"));
    CHECK_EQ(Select(document, "/a/d"), std::string("<e>"));
    CHECK_EQ(Select(document, "/a/x"), std::string("(none)"));
    document->Release();
}

KV_CASE(msxml_selection_and_namespaces) {
    Com com;
    const std::string text = "<a xmlns=\"urn:one\"><b>t</b><q:c xmlns:q=\"urn:two\">u</q:c></a>";
    // msxml3: patterns match names as written.
    IXMLDOMDocument2 *three = NewDocument(kClsidDomDocument);
    REQUIRE(three != nullptr);
    VARIANT_BOOL ok;
    CHECK_EQ(Load(three, text, ok), S_OK);
    CHECK_EQ(Select(three, "/a/b"), std::string("t"));
    CHECK_EQ(Select(three, "/a/q:c"), std::string("u"));
    three->Release();

    // msxml6: XPath, where a name without a prefix means no namespace, and a
    // prefix the one SelectionNamespaces gives it.
    IXMLDOMDocument2 *six = NewDocument(kClsidDomDocument60);
    REQUIRE(six != nullptr);
    CHECK_EQ(Load(six, text, ok), S_OK);
    CHECK_EQ(Select(six, "/a/b"), std::string("(none)"));
    BSTR name = Bstr("SelectionNamespaces");
    VARIANT value;
    VariantInit(&value);
    value.vt = VT_BSTR;
    value.bstrVal = Bstr("xmlns:x='urn:one' xmlns:y='urn:two'");
    CHECK_EQ(six->setProperty(name, value), S_OK);
    VariantClear(&value);
    SysFreeString(name);
    CHECK_EQ(Select(six, "/x:a/x:b"), std::string("t"));
    CHECK_EQ(Select(six, "/x:a/y:c"), std::string("u"));
    CHECK_EQ(Select(six, "count(/x:a)"), std::string("(failed)"));
    six->Release();
}
