// The XML document object (msxml) over libxml2.
//
// loadXML parses the text as XML 1.0 with namespaces and refuses anything
// that is not well-formed: S_FALSE, VARIANT_FALSE, an empty document and a
// parseError carrying MSXML's error code, reason, line and position. As with
// MSXML's default (preserveWhiteSpace false), text nodes of white space only
// are dropped when loading, the text property trims the white space at both
// ends, and the xml property lays the markup out one element a line.
//
// Selection follows the document's SelectionLanguage. The msxml3 classes
// (CLSID_DOMDocument, Msxml2.DOMDocument, DOMDocument30) start in
// XSLPattern, which matches names as written, prefix and all, without
// looking at namespaces; DOMDocument60 starts in XPath 1.0, where a prefix
// means the namespace that SelectionNamespaces gives it and an unprefixed
// name means no namespace. Patterns are run as XPath with every name test
// turned into a test of the written name.
#include <libxml/tree.h>
#include <libxml/xmlerror.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "com.h"
#include "stand_in.h"
#include "xml_parse.h"

#include <msxml.h>

namespace {

using sim::fromUtf8;
using sim::toUtf8;

// The MSXML 2 version-independent document class.
DEFINE_GUID(kClsidMsxml2DomDocument, 0xf6d90f11, 0x9c73, 0x11d3, 0xb3, 0x2e, 0x00, 0xc0, 0x4f, 0x99, 0x0b, 0xb4);

HRESULT returnBstr(const std::u16string &text, BSTR *out) {
    if (!out) return E_INVALIDARG;
    *out = win32::allocBstr(text);
    return *out ? S_OK : E_OUTOFMEMORY;
}

bool isXmlSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

// ---- parse errors

// MSXML's code and message for a libxml2 error.
struct ErrorText {
    LONG code;
    const char16_t *reason;
};

ErrorText msxmlError(int libxmlCode) {
    switch (libxmlCode) {
    case XML_ERR_DOCUMENT_EMPTY:
    case XML_ERR_DOCUMENT_END:
        return libxmlCode == XML_ERR_DOCUMENT_EMPTY
                   ? ErrorText{static_cast<LONG>(0xC00CE558), u"XML document must have a top level element.\r\n"}
                   : ErrorText{static_cast<LONG>(0xC00CE556),
                               u"Only one top level element is allowed in an XML document.\r\n"};
    case XML_ERR_INVALID_CHAR:
    case XML_ERR_INVALID_CHARREF:
    case XML_ERR_INVALID_DEC_CHARREF:
    case XML_ERR_INVALID_HEX_CHARREF:
        return {static_cast<LONG>(0xC00CE508), u"An invalid character was found in text content.\r\n"};
    case XML_ERR_NAME_REQUIRED:
    case XML_ERR_ENTITYREF_NO_NAME:
        return {static_cast<LONG>(0xC00CE513), u"Whitespace is not allowed at this location.\r\n"};
    case XML_ERR_ENTITYREF_SEMICOL_MISSING:
        return {static_cast<LONG>(0xC00CE50D), u"A semi colon character was expected.\r\n"};
    case XML_ERR_UNDECLARED_ENTITY:
    case XML_WAR_UNDECLARED_ENTITY:
        return {static_cast<LONG>(0xC00CE002), u"Reference to undefined entity.\r\n"};
    case XML_ERR_ATTRIBUTE_WITHOUT_VALUE:
    case XML_ERR_ATTRIBUTE_NOT_STARTED:
        return {static_cast<LONG>(0xC00CE501), u"Missing equals sign between attribute and attribute value.\r\n"};
    case XML_ERR_STRING_NOT_STARTED:
        return {static_cast<LONG>(0xC00CE502),
                u"A string literal was expected, but no opening quotation mark was found.\r\n"};
    case XML_ERR_LT_IN_ATTRIBUTE:
        return {static_cast<LONG>(0xC00CE506), u"The character '<' cannot be used in an attribute value.\r\n"};
    case XML_ERR_COMMENT_NOT_FINISHED:
        return {static_cast<LONG>(0xC00CE503), u"Incorrect syntax was used in a comment.\r\n"};
    case XML_ERR_ATTRIBUTE_REDEFINED:
        return {static_cast<LONG>(0xC00CE578), u"Duplicate attribute.\r\n"};
    case XML_ERR_TAG_NAME_MISMATCH:
        return {static_cast<LONG>(0xC00CE56D), u"End tag does not match the start tag.\r\n"};
    case XML_ERR_GT_REQUIRED:
        return {static_cast<LONG>(0xC00CE50A), u"Expecting '>'.\r\n"};
    case XML_ERR_SPACE_REQUIRED:
        return {static_cast<LONG>(0xC00CE509), u"Required white space was missing.\r\n"};
    case XML_ERR_XMLDECL_NOT_FINISHED:
    case XML_ERR_VERSION_MISSING:
    case XML_ERR_RESERVED_XML_NAME:
        return {static_cast<LONG>(0xC00CE507), u"Invalid syntax for an xml declaration.\r\n"};
    case XML_NS_ERR_UNDEFINED_NAMESPACE:
    case XML_NS_ERR_QNAME:
        return {static_cast<LONG>(0xC00CE01D), u"Reference to undeclared namespace prefix.\r\n"};
    case XML_ERR_TAG_NOT_FINISHED:
        return {static_cast<LONG>(0xC00CE55F), u"The following tags were not closed.\r\n"};
    default:
        return {static_cast<LONG>(0xC00CE504), u"A name was started with an invalid character.\r\n"};
    }
}

struct ParseFailure {
    bool failed = false;
    LONG code = 0;
    std::u16string reason;
    LONG line = 0;
    LONG linepos = 0;
};

class ParseError : public win32::DispatchObject<IXMLDOMParseError> {
public:
    explicit ParseError(ParseFailure failure) : f_(std::move(failure)) {}
    HRESULT STDMETHODCALLTYPE get_errorCode(LONG *code) override {
        if (!code) return E_INVALIDARG;
        *code = f_.code;
        return f_.failed ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_reason(BSTR *reason) override {
        if (!reason) return E_INVALIDARG;
        *reason = nullptr;
        return f_.failed ? returnBstr(f_.reason, reason) : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_line(LONG *line) override {
        if (!line) return E_INVALIDARG;
        *line = f_.line;
        return f_.failed ? S_OK : S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_linepos(LONG *linepos) override {
        if (!linepos) return E_INVALIDARG;
        *linepos = f_.linepos;
        return f_.failed ? S_OK : S_FALSE;
    }

protected:
    bool answers(REFIID riid) const override { return IsEqualIID(riid, IID_IXMLDOMParseError); }

private:
    ParseFailure f_;
};

// ---- the tree

// A loaded document, shared by the document object and every node object
// taken from it, so that a node outlives a later loadXML of its document.
struct Tree {
    xmlDocPtr doc = nullptr;
    std::u16string declaration;  // the XML declaration as MSXML writes it back, or empty
    Tree() = default;
    Tree(const Tree &) = delete;
    Tree &operator=(const Tree &) = delete;
    ~Tree() {
        if (doc) xmlFreeDoc(doc);
    }
};

struct Selection {
    bool xpath = false;
    std::vector<std::pair<std::string, std::string>> namespaces;  // prefix, URI
};

// The white-space-only text nodes go, as MSXML does not keep them.
void dropBlankText(xmlNodePtr node) {
    for (xmlNodePtr child = node->children; child;) {
        xmlNodePtr next = child->next;
        if (child->type == XML_TEXT_NODE) {
            bool blank = true;
            for (const xmlChar *p = child->content; p && *p && blank; ++p)
                blank = *p == ' ' || *p == '\t' || *p == '\r' || *p == '\n';
            if (blank) {
                xmlUnlinkNode(child);
                xmlFreeNode(child);
            }
        } else if (child->type == XML_ELEMENT_NODE) {
            dropBlankText(child);
        }
        child = next;
    }
}

std::u16string textOf(xmlNodePtr node) {
    xmlChar *content = xmlNodeGetContent(node);
    std::u16string text = fromUtf8(content);
    if (content) xmlFree(content);
    size_t from = 0, to = text.size();
    while (from < to && isXmlSpace(text[from])) ++from;
    while (to > from && isXmlSpace(text[to - 1])) --to;
    return text.substr(from, to - from);
}

std::u16string xmlOf(const Tree &tree, xmlNodePtr node) {
    // Laid out as MSXML writes a document that does not preserve white
    // space: element-only content one child a line, indented by tabs,
    // lines ending in CR LF.
    auto dump = [&](xmlNodePtr n) {
        xmlBufferPtr buffer = xmlBufferCreate();
        const char *indent = xmlTreeIndentString;
        xmlTreeIndentString = "\t";
        xmlNodeDump(buffer, tree.doc, n, 0, 1);
        xmlTreeIndentString = indent;
        std::u16string text;
        for (char16_t c : fromUtf8(xmlBufferContent(buffer))) {
            if (c == u'\n') text += u'\r';
            text += c;
        }
        xmlBufferFree(buffer);
        return text;
    };
    if (node->type != XML_DOCUMENT_NODE) return dump(node);
    // A document: its top-level nodes, each on a line of its own.
    std::u16string out;
    if (!tree.declaration.empty()) out += tree.declaration + u"\r\n";
    for (xmlNodePtr child = node->children; child; child = child->next)
        if (child->type != XML_DTD_NODE) out += dump(child) + u"\r\n";
    return out;
}

std::u16string nameOf(xmlNodePtr node) {
    switch (node->type) {
    case XML_DOCUMENT_NODE: return u"#document";
    case XML_TEXT_NODE: return u"#text";
    case XML_CDATA_SECTION_NODE: return u"#cdata-section";
    case XML_COMMENT_NODE: return u"#comment";
    default: break;
    }
    std::u16string name;
    if (node->ns && node->ns->prefix && (node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE))
        name = fromUtf8(node->ns->prefix) + u":";
    return name + fromUtf8(node->name);
}

// An XSL pattern as XPath: each name test becomes a test of the written
// name, so that "a/p:b" matches <a><p:b/></a> whatever the namespaces.
// Names before "(" (functions) or "::" (axes) stay as they are.
std::string patternToXPath(const std::string &pattern) {
    auto nameStart = [](unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; };
    auto nameChar = [&](unsigned char c) {
        return nameStart(c) || std::isdigit(c) || c == '-' || c == '.' || c == ':';
    };
    std::string out;
    for (size_t i = 0; i < pattern.size();) {
        char c = pattern[i];
        if (c == '\'' || c == '"') {
            size_t close = pattern.find(c, i + 1);
            size_t end = close == std::string::npos ? pattern.size() : close + 1;
            out.append(pattern, i, end - i);
            i = end;
            continue;
        }
        if (!nameStart(static_cast<unsigned char>(c))) {
            out += c;
            ++i;
            continue;
        }
        size_t end = i;
        while (end < pattern.size() && nameChar(static_cast<unsigned char>(pattern[end])) &&
               pattern.compare(end, 2, "::") != 0)
            ++end;
        std::string name = pattern.substr(i, end - i);
        size_t after = end;
        while (after < pattern.size() && pattern[after] == ' ') ++after;
        bool function = after < pattern.size() && pattern[after] == '(';
        // After an operand, "and", "or", "div" and "mod" are operators.
        size_t last = out.find_last_not_of(' ');
        bool afterOperand = last != std::string::npos && (std::strchr("])'\"*.", out[last]) ||
                                                          nameChar(static_cast<unsigned char>(out[last])));
        bool operatorName = afterOperand && (name == "and" || name == "or" || name == "div" || name == "mod");
        if (function || operatorName || pattern.compare(end, 2, "::") == 0) out += name;
        else out += "*[name()='" + name + "']";
        i = end;
    }
    return out;
}

class NodeList;

// Every node object: the node and the tree it belongs to.
template <class Interface> class NodeObject : public win32::DispatchObject<Interface> {
public:
    NodeObject(std::shared_ptr<Tree> tree, xmlNodePtr node, std::shared_ptr<Selection> selection)
        : tree_(std::move(tree)), node_(node), selection_(std::move(selection)) {}

    HRESULT STDMETHODCALLTYPE get_nodeName(BSTR *name) override {
        return returnBstr(node_ ? nameOf(node_) : std::u16string(u"#document"), name);
    }
    HRESULT STDMETHODCALLTYPE get_text(BSTR *text) override {
        return returnBstr(node_ ? textOf(node_) : std::u16string(), text);
    }
    HRESULT STDMETHODCALLTYPE get_xml(BSTR *xml) override {
        return returnBstr(node_ ? xmlOf(*tree_, node_) : std::u16string(), xml);
    }
    HRESULT STDMETHODCALLTYPE selectNodes(BSTR query, IXMLDOMNodeList **result) override;
    HRESULT STDMETHODCALLTYPE selectSingleNode(BSTR query, IXMLDOMNode **result) override;

protected:
    // The matches in document order; false for a query that fails.
    bool select(BSTR query, std::vector<xmlNodePtr> &matches) const;

    std::shared_ptr<Tree> tree_;
    xmlNodePtr node_;  // null for a document with nothing loaded
    std::shared_ptr<Selection> selection_;
};

class Node : public NodeObject<IXMLDOMElement> {
public:
    using NodeObject::NodeObject;

protected:
    bool answers(REFIID riid) const override {
        return IsEqualIID(riid, IID_IXMLDOMNode) ||
               (node_ && node_->type == XML_ELEMENT_NODE && IsEqualIID(riid, IID_IXMLDOMElement));
    }
};

class NodeList : public win32::DispatchObject<IXMLDOMNodeList> {
public:
    NodeList(std::shared_ptr<Tree> tree, std::vector<xmlNodePtr> nodes, std::shared_ptr<Selection> selection)
        : tree_(std::move(tree)), nodes_(std::move(nodes)), selection_(std::move(selection)) {}

    HRESULT STDMETHODCALLTYPE get_item(LONG index, IXMLDOMNode **item) override {
        if (!item) return E_INVALIDARG;
        *item = nullptr;
        if (index < 0 || static_cast<size_t>(index) >= nodes_.size()) return S_FALSE;
        *item = new Node(tree_, nodes_[index], selection_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_length(LONG *length) override {
        if (!length) return E_INVALIDARG;
        *length = static_cast<LONG>(nodes_.size());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE nextNode(IXMLDOMNode **item) override {
        if (!item) return E_INVALIDARG;
        HRESULT hr = get_item(static_cast<LONG>(next_), item);
        if (hr == S_OK) ++next_;
        return hr;
    }
    HRESULT STDMETHODCALLTYPE reset() override {
        next_ = 0;
        return S_OK;
    }

protected:
    bool answers(REFIID riid) const override { return IsEqualIID(riid, IID_IXMLDOMNodeList); }

private:
    std::shared_ptr<Tree> tree_;
    std::vector<xmlNodePtr> nodes_;
    std::shared_ptr<Selection> selection_;
    size_t next_ = 0;
};

template <class Interface> bool NodeObject<Interface>::select(BSTR queryBstr, std::vector<xmlNodePtr> &matches) const {
    matches.clear();
    bool valid = true;
    std::string query = toUtf8(win32::bstrText(queryBstr), valid);
    if (!valid || query.empty()) return false;
    if (!node_) return true;  // nothing loaded: nothing matches
    if (!selection_->xpath) query = patternToXPath(query);
    xmlXPathContextPtr context = xmlXPathNewContext(tree_->doc);
    if (!context) return false;
    context->node = node_;
    for (const auto &[prefix, uri] : selection_->namespaces)
        xmlXPathRegisterNs(context, reinterpret_cast<const xmlChar *>(prefix.c_str()),
                           reinterpret_cast<const xmlChar *>(uri.c_str()));
    xmlSetStructuredErrorFunc(nullptr, [](void *, xmlErrorPtr) {});
    xmlXPathObjectPtr result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar *>(query.c_str()), context);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    bool ok = result && result->type == XPATH_NODESET;
    if (ok && result->nodesetval)
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlNodePtr n = result->nodesetval->nodeTab[i];
            if (n->type != XML_NAMESPACE_DECL) matches.push_back(n);
        }
    if (result) xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    return ok;
}

template <class Interface>
HRESULT STDMETHODCALLTYPE NodeObject<Interface>::selectNodes(BSTR query, IXMLDOMNodeList **result) {
    if (!result) return E_INVALIDARG;
    *result = nullptr;
    std::vector<xmlNodePtr> matches;
    if (!select(query, matches)) return E_FAIL;
    *result = new NodeList(tree_, std::move(matches), selection_);
    return S_OK;
}

template <class Interface>
HRESULT STDMETHODCALLTYPE NodeObject<Interface>::selectSingleNode(BSTR query, IXMLDOMNode **result) {
    if (!result) return E_INVALIDARG;
    *result = nullptr;
    std::vector<xmlNodePtr> matches;
    if (!select(query, matches)) return E_FAIL;
    if (matches.empty()) return S_FALSE;
    *result = new Node(tree_, matches.front(), selection_);
    return S_OK;
}

// "xmlns:a='uri' xmlns:b="uri"", as SelectionNamespaces takes them; false
// for anything else.
bool parseNamespaces(const std::u16string &text, std::vector<std::pair<std::string, std::string>> &out) {
    out.clear();
    bool valid = true;
    std::string s = toUtf8(text, valid);
    size_t i = 0;
    auto skipSpace = [&] {
        while (i < s.size() && (s[i] == ' ' || s[i] == '\t' || s[i] == '\r' || s[i] == '\n')) ++i;
    };
    for (skipSpace(); i < s.size(); skipSpace()) {
        if (s.compare(i, 5, "xmlns") != 0) return false;
        i += 5;
        std::string prefix;
        if (i < s.size() && s[i] == ':') {
            size_t eq = s.find('=', ++i);
            if (eq == std::string::npos) return false;
            prefix = s.substr(i, eq - i);
            i = eq;
        }
        if (i >= s.size() || s[i] != '=' || i + 1 >= s.size() || (s[i + 1] != '\'' && s[i + 1] != '"')) return false;
        size_t close = s.find(s[i + 1], i + 2);
        if (close == std::string::npos) return false;
        // A default namespace declaration cannot be used by XPath names and
        // is accepted and left aside.
        if (!prefix.empty()) out.emplace_back(prefix, s.substr(i + 2, close - i - 2));
        i = close + 1;
    }
    return valid;
}

bool sameName(BSTR name, const char16_t *expected) { return win32::bstrText(name) == expected; }

class Document : public NodeObject<IXMLDOMDocument2> {
public:
    explicit Document(bool xpath) : NodeObject(std::make_shared<Tree>(), nullptr, std::make_shared<Selection>()) {
        selection_->xpath = xpath;
    }

    HRESULT STDMETHODCALLTYPE loadXML(BSTR xml, VARIANT_BOOL *ok) override {
        // The result pointer is required; the document is left as it was.
        if (!ok) return E_INVALIDARG;
        ParseFailure failure;
        auto tree = std::make_shared<Tree>();
        parse(win32::bstrText(xml), *tree, failure);
        failure_ = failure;
        // A failed load leaves an empty document, as MSXML's does.
        tree_ = failure.failed ? std::make_shared<Tree>() : tree;
        node_ = tree_->doc ? reinterpret_cast<xmlNodePtr>(tree_->doc) : nullptr;
        *ok = failure.failed ? VARIANT_FALSE : VARIANT_TRUE;
        return failure.failed ? S_FALSE : S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_parseError(IXMLDOMParseError **error) override {
        if (!error) return E_INVALIDARG;
        *error = new ParseError(failure_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_documentElement(IXMLDOMElement **element) override {
        if (!element) return E_INVALIDARG;
        *element = nullptr;
        xmlNodePtr root = tree_->doc ? xmlDocGetRootElement(tree_->doc) : nullptr;
        if (!root) return S_FALSE;
        *element = new Node(tree_, root, selection_);
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE setProperty(BSTR name, VARIANT value) override {
        if (value.vt != VT_BSTR) return E_INVALIDARG;
        std::u16string text = win32::bstrText(value.bstrVal);
        if (sameName(name, u"SelectionLanguage")) {
            if (text == u"XPath") selection_->xpath = true;
            else if (text == u"XSLPattern") selection_->xpath = false;
            else return E_FAIL;
            return S_OK;
        }
        if (sameName(name, u"SelectionNamespaces")) {
            std::vector<std::pair<std::string, std::string>> parsed;
            if (!parseNamespaces(text, parsed)) return E_FAIL;
            selection_->namespaces = std::move(parsed);
            namespacesText_ = text;
            return S_OK;
        }
        return E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE getProperty(BSTR name, VARIANT *value) override {
        if (!value) return E_INVALIDARG;
        VariantInit(value);
        std::u16string text;
        if (sameName(name, u"SelectionLanguage")) text = selection_->xpath ? u"XPath" : u"XSLPattern";
        else if (sameName(name, u"SelectionNamespaces")) text = namespacesText_;
        else return E_INVALIDARG;
        value->vt = VT_BSTR;
        value->bstrVal = win32::allocBstr(text);
        return value->bstrVal ? S_OK : E_OUTOFMEMORY;
    }

protected:
    bool answers(REFIID riid) const override {
        return IsEqualIID(riid, IID_IXMLDOMNode) || IsEqualIID(riid, IID_IXMLDOMDocument) ||
               IsEqualIID(riid, IID_IXMLDOMDocument2);
    }

private:
    static void parse(const std::u16string &text, Tree &tree, ParseFailure &failure) {
        sim::XmlParse parsed = sim::parseXml(text);
        if (!parsed.doc) {
            ErrorText e = msxmlError(parsed.error);
            failure = {true, e.code, e.reason, parsed.line, parsed.column};
            return;
        }
        xmlDocPtr doc = parsed.doc.release();
        dropBlankText(reinterpret_cast<xmlNodePtr>(doc));
        tree.doc = doc;
        // The declaration comes back with its version and standalone
        // values; the text is Unicode, so its encoding is not repeated.
        if (doc->version && text.compare(0, 5, u"<?xml") == 0) {
            tree.declaration = u"<?xml version=\"" + fromUtf8(doc->version) + u"\"";
            if (doc->standalone == 1) tree.declaration += u" standalone=\"yes\"";
            else if (doc->standalone == 0) tree.declaration += u" standalone=\"no\"";
            tree.declaration += u"?>";
        }
    }

    ParseFailure failure_;
    std::u16string namespacesText_;
};

template <bool XPath> HRESULT createDocument(REFIID riid, void **ppv) {
    Document *document = new Document(XPath);
    HRESULT hr = document->QueryInterface(riid, ppv);
    document->Release();
    return hr;
}

[[maybe_unused]] const bool kRegistered = win32::registerComClass(CLSID_DOMDocument, createDocument<false>) &&
                                          win32::registerComClass(kClsidMsxml2DomDocument, createDocument<false>) &&
                                          win32::registerComClass(CLSID_DOMDocument30, createDocument<false>) &&
                                          win32::registerComClass(CLSID_DOMDocument60, createDocument<true>);

}  // namespace
