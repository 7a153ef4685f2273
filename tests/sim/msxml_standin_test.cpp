// The stand-in's XML document object beyond what the conformance case
// shares with Windows: MSXML's parse error codes, node objects that outlive
// a reload, node lists, and the selection properties.
#include <gtest/gtest.h>

#include <msxml.h>
#include <windows.h>

#include <string>

namespace {

struct Bstr {
    explicit Bstr(const std::u16string &text) : value(SysAllocString(text.c_str())) {}
    ~Bstr() { SysFreeString(value); }
    BSTR value;
};

std::u16string Take(BSTR text) {
    std::u16string out = text ? std::u16string(text, SysStringLen(text)) : u"";
    SysFreeString(text);
    return out;
}

class MsxmlStandIn : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
        ASSERT_EQ(CoCreateInstance(CLSID_DOMDocument60, nullptr, CLSCTX_INPROC_SERVER, IID_IXMLDOMDocument2,
                                   reinterpret_cast<void **>(&document)),
                  S_OK);
    }
    void TearDown() override {
        if (document) document->Release();
        CoUninitialize();
    }
    HRESULT load(const std::u16string &text) {
        VARIANT_BOOL ok = 7;
        HRESULT hr = document->loadXML(Bstr(text).value, &ok);
        EXPECT_EQ(ok, hr == S_OK ? VARIANT_TRUE : VARIANT_FALSE);
        return hr;
    }
    HRESULT set(const char16_t *name, const std::u16string &value) {
        VARIANT v;
        VariantInit(&v);
        v.vt = VT_BSTR;
        v.bstrVal = SysAllocString(value.c_str());
        HRESULT hr = document->setProperty(Bstr(name).value, v);
        VariantClear(&v);
        return hr;
    }
    IXMLDOMDocument2 *document = nullptr;
};

TEST_F(MsxmlStandIn, ParseErrorsCarryMsxmlsCodeAndWhere) {
    const struct {
        std::u16string xml;
        LONG code, line;
    } rows[] = {
        {u"<a>x & y</a>", static_cast<LONG>(0xC00CE513), 1},
        {u"<a>\n\x01</a>", static_cast<LONG>(0xC00CE508), 2},
        {u"<a>\xD800</a>", static_cast<LONG>(0xC00CE508), 1},  // a lone surrogate
        {u"", static_cast<LONG>(0xC00CE558), 0},
        {u"<a/><b/>", static_cast<LONG>(0xC00CE556), 1},
        {u"<a>\n<b></a></b>", static_cast<LONG>(0xC00CE56D), 2},
        {u"<p:a/>", static_cast<LONG>(0xC00CE01D), 1},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(std::string(row.xml.begin(), row.xml.end()));
        EXPECT_EQ(load(row.xml), S_FALSE);
        IXMLDOMParseError *error = nullptr;
        ASSERT_EQ(document->get_parseError(&error), S_OK);
        LONG code = 0, line = -1;
        EXPECT_EQ(error->get_errorCode(&code), S_OK);
        EXPECT_EQ(code, row.code);
        if (row.line) {
            EXPECT_EQ(error->get_line(&line), S_OK);
            EXPECT_EQ(line, row.line);
        }
        BSTR reason = nullptr;
        EXPECT_EQ(error->get_reason(&reason), S_OK);
        EXPECT_FALSE(Take(reason).empty());
        error->Release();
        BSTR xml = nullptr;
        EXPECT_EQ(document->get_xml(&xml), S_OK);
        EXPECT_EQ(Take(xml), u"");  // a failed load leaves the document empty
    }
}

TEST_F(MsxmlStandIn, NodesAndListsOutliveAReload) {
    // The declared encoding does not apply: the text is Unicode already.
    ASSERT_EQ(load(u"<?xml version=\"1.0\" encoding=\"UTF-16\"?><a><b n=\"1\">x</b><b n=\"2\">y</b></a>"), S_OK);
    IXMLDOMNodeList *list = nullptr;
    ASSERT_EQ(document->selectNodes(Bstr(u"/a/b").value, &list), S_OK);
    IXMLDOMNode *second = nullptr;
    ASSERT_EQ(document->selectSingleNode(Bstr(u"a/b[@n='2']").value, &second), S_OK);
    ASSERT_EQ(load(u"<c/>"), S_OK);

    LONG length = 0;
    EXPECT_EQ(list->get_length(&length), S_OK);
    EXPECT_EQ(length, 2);
    IXMLDOMNode *node = nullptr;
    ASSERT_EQ(list->nextNode(&node), S_OK);
    BSTR text = nullptr;
    node->get_text(&text);
    EXPECT_EQ(Take(text), u"x");
    node->Release();
    ASSERT_EQ(list->nextNode(&node), S_OK);
    node->Release();
    EXPECT_EQ(list->nextNode(&node), S_FALSE);
    EXPECT_EQ(node, nullptr);
    list->Release();
    BSTR xml = nullptr;
    second->get_xml(&xml);
    EXPECT_EQ(Take(xml), u"<b n=\"2\">y</b>");
    second->Release();
    EXPECT_EQ(document->selectSingleNode(Bstr(u"/a").value, &node), S_FALSE);
}

TEST_F(MsxmlStandIn, SelectionPropertiesAndPatterns) {
    ASSERT_EQ(load(u"<p:a xmlns:p=\"urn:p\" q=\"1\"><p:b>  t  </p:b></p:a>"), S_OK);
    IXMLDOMNode *node = nullptr;
    // XPath: an unregistered prefix is an error, a registered one a namespace.
    EXPECT_EQ(document->selectSingleNode(Bstr(u"/p:a").value, &node), E_FAIL);
    EXPECT_EQ(set(u"SelectionNamespaces", u"xmlns:z='urn:p'"), S_OK);
    ASSERT_EQ(document->selectSingleNode(Bstr(u"/z:a/z:b").value, &node), S_OK);
    BSTR text = nullptr;
    node->get_text(&text);
    EXPECT_EQ(Take(text), u"t");  // trimmed, as white space is not preserved
    BSTR name = nullptr;
    node->get_nodeName(&name);
    EXPECT_EQ(Take(name), u"p:b");
    node->Release();
    EXPECT_EQ(set(u"SelectionNamespaces", u"z='urn:p'"), E_FAIL);

    // XSL patterns: names as written, prefixes and all.
    EXPECT_EQ(set(u"SelectionLanguage", u"XSLPattern"), S_OK);
    EXPECT_EQ(document->selectSingleNode(Bstr(u"/p:a/p:b").value, &node), S_OK);
    node->Release();
    EXPECT_EQ(document->selectSingleNode(Bstr(u"/p:a[@q='1' and p:b]").value, &node), S_OK);
    node->Release();
    EXPECT_EQ(document->selectSingleNode(Bstr(u"/child::p:a/@q").value, &node), S_OK);
    node->Release();
    EXPECT_EQ(document->selectSingleNode(Bstr(u"/z:a").value, &node), S_FALSE);
    EXPECT_EQ(set(u"SelectionLanguage", u"SQL"), E_FAIL);
    VARIANT value;
    ASSERT_EQ(document->getProperty(Bstr(u"SelectionLanguage").value, &value), S_OK);
    EXPECT_EQ(value.vt, VT_BSTR);
    EXPECT_EQ(std::u16string(value.bstrVal), u"XSLPattern");
    VariantClear(&value);
}

}  // namespace
