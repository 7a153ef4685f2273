// Host stand-in for <msxml.h>: the XML document object model with the
// documented class and interface identifiers. Only the methods that the
// library and its tests call are declared, under the names and signatures
// Windows gives them; the stand-in's objects (win32/src/msxml.cpp) are all a
// host caller ever meets.
#pragma once
#include <ole2.h>
#include <oleauto.h>

// The version-independent document of msxml3 ("Microsoft.XMLDOM").
DEFINE_GUID(CLSID_DOMDocument, 0x2933bf90, 0x7b36, 0x11d2, 0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60);
DEFINE_GUID(CLSID_DOMDocument30, 0xf5078f32, 0xc551, 0x11d3, 0x89, 0xb9, 0x00, 0x00, 0xf8, 0x1f, 0xe2, 0x21);
DEFINE_GUID(CLSID_DOMDocument60, 0x88d96a05, 0xf192, 0x11d4, 0xa6, 0x5f, 0x00, 0x40, 0x96, 0x32, 0x51, 0xe5);
DEFINE_GUID(IID_IXMLDOMNode, 0x2933bf80, 0x7b36, 0x11d2, 0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60);
DEFINE_GUID(IID_IXMLDOMDocument, 0x2933bf81, 0x7b36, 0x11d2, 0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60);
DEFINE_GUID(IID_IXMLDOMNodeList, 0x2933bf82, 0x7b36, 0x11d2, 0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60);
DEFINE_GUID(IID_IXMLDOMElement, 0x2933bf86, 0x7b36, 0x11d2, 0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60);
DEFINE_GUID(IID_IXMLDOMDocument2, 0x2933bf95, 0x7b36, 0x11d2, 0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60);
DEFINE_GUID(IID_IXMLDOMParseError, 0x3efaa426, 0x272f, 0x11d2, 0x83, 0x6f, 0x00, 0x00, 0xf8, 0x7a, 0x77, 0x82);

struct IXMLDOMNodeList;

struct IXMLDOMNode : public IDispatch {
    // The qualified name as written ("#text", "#document" for the others).
    virtual HRESULT STDMETHODCALLTYPE get_nodeName(BSTR *name) = 0;
    // The text of the node and all its descendants.
    virtual HRESULT STDMETHODCALLTYPE get_text(BSTR *text) = 0;
    // The node serialised as XML text.
    virtual HRESULT STDMETHODCALLTYPE get_xml(BSTR *xml) = 0;
    // S_OK and the matches (possibly none); E_FAIL for a query that does
    // not parse or does not give nodes.
    virtual HRESULT STDMETHODCALLTYPE selectNodes(BSTR queryString, IXMLDOMNodeList **resultList) = 0;
    // S_OK and the first match, or S_FALSE and null when nothing matches.
    virtual HRESULT STDMETHODCALLTYPE selectSingleNode(BSTR queryString, IXMLDOMNode **resultNode) = 0;
};

struct IXMLDOMNodeList : public IDispatch {
    virtual HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode **listItem) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_length(LONG *listLength) = 0;
    virtual HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode **nextItem) = 0;
    virtual HRESULT STDMETHODCALLTYPE reset() = 0;
};

struct IXMLDOMElement : public IXMLDOMNode {};

struct IXMLDOMParseError : public IDispatch {
    // S_FALSE and 0 when the last load succeeded.
    virtual HRESULT STDMETHODCALLTYPE get_errorCode(LONG *errorCode) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_reason(BSTR *reason) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_line(LONG *lineNumber) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_linepos(LONG *linePosition) = 0;
};

struct IXMLDOMDocument : public IXMLDOMNode {
    virtual HRESULT STDMETHODCALLTYPE get_documentElement(IXMLDOMElement **element) = 0;
    virtual HRESULT STDMETHODCALLTYPE get_parseError(IXMLDOMParseError **errorObj) = 0;
    virtual HRESULT STDMETHODCALLTYPE loadXML(BSTR xml, VARIANT_BOOL *isSuccessful) = 0;
};

struct IXMLDOMDocument2 : public IXMLDOMDocument {
    // "SelectionLanguage" ("XPath" or "XSLPattern") and
    // "SelectionNamespaces" (xmlns declarations separated by white space).
    virtual HRESULT STDMETHODCALLTYPE setProperty(BSTR name, VARIANT value) = 0;
    virtual HRESULT STDMETHODCALLTYPE getProperty(BSTR name, VARIANT *value) = 0;
};
