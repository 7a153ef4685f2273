// The XML document object (msxml, CLSID_DOMDocument): a document loaded from
// text, its root element, single-node selection by a path of element names
// and node text. Element names match as written, prefix and all, the way
// the document object's default pattern language matches them; a query the
// stand-in does not understand fails loudly.
#include <memory>
#include <string>
#include <vector>

#include "com.h"
#include "stand_in.h"
#include "wlan_profiles.h"

#include <msxml.h>

namespace {

struct XmlNode {
    bool isText = false;
    std::u16string value;  // the element's name, or the text
    std::vector<std::unique_ptr<XmlNode>> children;

    std::u16string text() const {
        if (isText) return value;
        std::u16string out;
        for (const auto &child : children) out += child->text();
        return out;
    }
};

// A small well-formedness parser: the prolog, comments and processing
// instructions are skipped, attributes are read past, CDATA is text.
class Parser {
public:
    explicit Parser(const std::u16string &xml) : s_(xml) {}

    std::unique_ptr<XmlNode> document() {
        skipMisc();
        auto root = element();
        if (!root) return nullptr;
        skipMisc();
        return i_ == s_.size() ? std::move(root) : nullptr;
    }

private:
    bool startsWith(const char16_t *text) const { return s_.compare(i_, std::char_traits<char16_t>::length(text), text) == 0; }
    bool skipPast(const char16_t *end) {
        size_t at = s_.find(end, i_);
        if (at == std::u16string::npos) return false;
        i_ = at + std::char_traits<char16_t>::length(end);
        return true;
    }
    static bool space(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }
    void skipMisc() {
        for (;;) {
            while (i_ < s_.size() && space(s_[i_])) ++i_;
            if (startsWith(u"<?")) {
                if (!skipPast(u"?>")) return;
            } else if (startsWith(u"<!--")) {
                if (!skipPast(u"-->")) return;
            } else {
                return;
            }
        }
    }
    std::u16string name() {
        size_t start = i_;
        while (i_ < s_.size() && !space(s_[i_]) && s_[i_] != u'>' && s_[i_] != u'/' && s_[i_] != u'<') ++i_;
        return s_.substr(start, i_ - start);
    }
    std::unique_ptr<XmlNode> element() {
        if (i_ >= s_.size() || s_[i_] != u'<') return nullptr;
        ++i_;
        auto node = std::make_unique<XmlNode>();
        node->value = name();
        if (node->value.empty()) return nullptr;
        // Attributes: read past, minding quoted values.
        while (i_ < s_.size() && s_[i_] != u'>' && !startsWith(u"/>")) {
            if (s_[i_] == u'"' || s_[i_] == u'\'') {
                size_t close = s_.find(s_[i_], i_ + 1);
                if (close == std::u16string::npos) return nullptr;
                i_ = close;
            }
            ++i_;
        }
        if (i_ >= s_.size()) return nullptr;
        if (startsWith(u"/>")) {
            i_ += 2;
            return node;
        }
        ++i_;
        std::u16string run;
        auto flush = [&] {
            if (run.empty()) return;
            auto text = std::make_unique<XmlNode>();
            text->isText = true;
            text->value = win32_unescape(run);
            node->children.push_back(std::move(text));
            run.clear();
        };
        while (i_ < s_.size()) {
            if (startsWith(u"</")) {
                flush();
                i_ += 2;
                if (name() != node->value) return nullptr;
                while (i_ < s_.size() && space(s_[i_])) ++i_;
                if (i_ >= s_.size() || s_[i_] != u'>') return nullptr;
                ++i_;
                return node;
            }
            if (startsWith(u"<![CDATA[")) {
                flush();
                size_t from = i_ + 9, to = s_.find(u"]]>", from);
                if (to == std::u16string::npos) return nullptr;
                auto text = std::make_unique<XmlNode>();
                text->isText = true;
                text->value = s_.substr(from, to - from);
                node->children.push_back(std::move(text));
                i_ = to + 3;
            } else if (startsWith(u"<!--")) {
                flush();
                if (!skipPast(u"-->")) return nullptr;
            } else if (startsWith(u"<?")) {
                flush();
                if (!skipPast(u"?>")) return nullptr;
            } else if (s_[i_] == u'<') {
                flush();
                auto child = element();
                if (!child) return nullptr;
                node->children.push_back(std::move(child));
            } else {
                run += s_[i_++];
            }
        }
        return nullptr;
    }
    static std::u16string win32_unescape(const std::u16string &text) { return sim::unescapeXml(text); }

    const std::u16string &s_;
    size_t i_ = 0;
};

// The MSXML 2 names of the document: its version-independent class and the
// IXMLDOMDocument2 interface, which the stand-in's document also answers.
DEFINE_GUID(kClsidMsxml2DomDocument, 0xf6d90f11, 0x9c73, 0x11d3, 0xb3, 0x2e, 0x00, 0xc0, 0x4f, 0x99, 0x0b, 0xb4);
DEFINE_GUID(kIidXmlDomDocument2, 0x2933bf95, 0x7b36, 0x11d2, 0xb2, 0x0e, 0x00, 0xc0, 0x4f, 0x98, 0x3e, 0x60);

template <class Interface> class Object : public win32::DispatchObject<Interface> {
public:
    Object(std::shared_ptr<XmlNode> tree, const XmlNode *node, REFIID iid) : tree_(std::move(tree)), node_(node), iid_(iid) {}

    HRESULT STDMETHODCALLTYPE get_text(BSTR *text) override {
        if (!text) return E_INVALIDARG;
        *text = win32::allocBstr(node_ ? node_->text() : std::u16string());
        return *text ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_xml(BSTR *) override { win32::notImplemented("IXMLDOMNode::get_xml of an element"); }
    HRESULT STDMETHODCALLTYPE selectSingleNode(BSTR query, IXMLDOMNode **result) override;

protected:
    bool answers(REFIID riid) const override {
        return IsEqualIID(riid, IID_IXMLDOMNode) || IsEqualIID(riid, iid_) ||
               (IsEqualIID(iid_, IID_IXMLDOMDocument) && IsEqualIID(riid, kIidXmlDomDocument2));
    }

    std::shared_ptr<XmlNode> tree_;  // the document's root element
    const XmlNode *node_;            // null for an empty document
    IID iid_;
};

class Element : public Object<IXMLDOMElement> {
public:
    Element(std::shared_ptr<XmlNode> tree, const XmlNode *node) : Object(std::move(tree), node, IID_IXMLDOMElement) {}
};

// A path of element names: absolute ("/a/b") from the document, relative
// ("a/b") from the node.
template <class Interface>
HRESULT STDMETHODCALLTYPE Object<Interface>::selectSingleNode(BSTR queryBstr, IXMLDOMNode **result) {
    if (!result) return E_INVALIDARG;
    *result = nullptr;
    std::u16string query = win32::bstrText(queryBstr);
    if (query.empty() || query.find_first_of(u"[]@*.:()|=") != std::u16string::npos ||
        query.find(u"//") != std::u16string::npos)
        win32::notImplemented("IXMLDOMNode::selectSingleNode with this query");
    std::vector<std::u16string> steps;
    bool absolute = query[0] == u'/';
    for (size_t i = absolute ? 1 : 0; i <= query.size();) {
        size_t slash = query.find(u'/', i);
        if (slash == std::u16string::npos) slash = query.size();
        steps.push_back(query.substr(i, slash - i));
        i = slash + 1;
    }
    const XmlNode *at = nullptr;
    size_t first = 0;
    if (absolute) {
        if (!this->tree_ || this->tree_->value != steps[0]) return S_FALSE;
        at = this->tree_.get();
        first = 1;
    } else {
        at = node_;
        // A document's relative query starts above its root element.
        if (at == tree_.get() && IsEqualIID(iid_, IID_IXMLDOMDocument)) {
            if (!tree_ || tree_->value != steps[0]) return S_FALSE;
            first = 1;
        }
    }
    for (size_t k = first; at && k < steps.size(); ++k) {
        const XmlNode *next = nullptr;
        for (const auto &child : at->children)
            if (!child->isText && child->value == steps[k]) {
                next = child.get();
                break;
            }
        at = next;
    }
    if (!at) return S_FALSE;
    *result = new Element(tree_, at);
    return S_OK;
}

class Document : public Object<IXMLDOMDocument> {
public:
    Document() : Object(nullptr, nullptr, IID_IXMLDOMDocument) {}

    HRESULT STDMETHODCALLTYPE loadXML(BSTR xml, VARIANT_BOOL *ok) override {
        std::u16string text = win32::bstrText(xml);
        Parser parser(text);
        std::shared_ptr<XmlNode> root = parser.document();
        tree_ = root;
        node_ = root.get();
        source_ = root ? text : std::u16string();
        if (ok) *ok = root ? VARIANT_TRUE : VARIANT_FALSE;
        return root ? S_OK : S_FALSE;
    }
    // The text the document was loaded from, as the stand-in keeps no
    // attributes to write back; empty for a fresh document.
    HRESULT STDMETHODCALLTYPE get_xml(BSTR *xml) override {
        if (!xml) return E_INVALIDARG;
        *xml = win32::allocBstr(source_);
        return *xml ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_documentElement(IXMLDOMElement **element) override {
        if (!element) return E_INVALIDARG;
        *element = nullptr;
        if (!tree_) return S_FALSE;
        *element = new Element(tree_, tree_.get());
        return S_OK;
    }

private:
    std::u16string source_;
};

HRESULT createDocument(REFIID riid, void **ppv) {
    Document *document = new Document();
    HRESULT hr = document->QueryInterface(riid, ppv);
    document->Release();
    return hr;
}

[[maybe_unused]] const bool kRegistered = win32::registerComClass(CLSID_DOMDocument, createDocument);
[[maybe_unused]] const bool kRegistered2 = win32::registerComClass(kClsidMsxml2DomDocument, createDocument);

}  // namespace
