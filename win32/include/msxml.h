// Host stand-in for <msxml.h>: the XML document object the library uses to
// read single nodes of a document, with the documented class and interface
// identifiers. Only the methods the library calls are declared; the
// stand-in objects (win32/src/msxml.cpp) are all a host caller ever meets.
#pragma once
#include <ole2.h>

DEFINE_GUID(CLSID_DOMDocument, 0x2933bf90, 0x7b36, 0x11d2, 0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60);
DEFINE_GUID(IID_IXMLDOMNode, 0x2933bf80, 0x7b36, 0x11d2, 0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60);
DEFINE_GUID(IID_IXMLDOMElement, 0x2933bf86, 0x7b36, 0x11d2, 0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60);
DEFINE_GUID(IID_IXMLDOMDocument, 0x2933bf81, 0x7b36, 0x11d2, 0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60);

struct IXMLDOMNode : public IDispatch {
    // The text of the node and all its descendants.
    virtual HRESULT STDMETHODCALLTYPE get_text(BSTR *text) = 0;
    // The node serialised as XML text.
    virtual HRESULT STDMETHODCALLTYPE get_xml(BSTR *xml) = 0;
    // S_OK and the first match, or S_FALSE and null when nothing matches.
    virtual HRESULT STDMETHODCALLTYPE selectSingleNode(BSTR queryString, IXMLDOMNode **resultNode) = 0;
};

struct IXMLDOMElement : public IXMLDOMNode {};

struct IXMLDOMDocument : public IXMLDOMNode {
    virtual HRESULT STDMETHODCALLTYPE get_documentElement(IXMLDOMElement **element) = 0;
    virtual HRESULT STDMETHODCALLTYPE loadXML(BSTR xml, VARIANT_BOOL *isSuccessful) = 0;
};
