#include "xml_parse.h"

#include <libxml/parser.h>
#include <libxml/xmlerror.h>

namespace sim {

std::string toUtf8(const std::u16string &text, bool &valid) {
    std::string out;
    valid = true;
    for (size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            valid = false;
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// libxml2 hands out well-formed UTF-8.
std::u16string fromUtf8(const xmlChar *text) {
    std::u16string out;
    if (!text) return out;
    for (const unsigned char *p = text; *p;) {
        char32_t c = *p++;
        int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        c &= extra == 3 ? 0x07 : extra == 2 ? 0x0F : extra == 1 ? 0x1F : 0x7F;
        for (int k = 0; k < extra && *p; ++k, ++p) c = (c << 6) | (*p & 0x3F);
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (c >> 10));
            out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

XmlParse parseXml(const std::u16string &text) {
    static const bool initialised = (xmlInitParser(), true);
    (void)initialised;
    XmlParse result;
    bool valid = true;
    std::string utf8 = toUtf8(text, valid);
    if (!valid) {
        result.error = XML_ERR_INVALID_CHAR;
        result.line = 1;
        return result;
    }
    xmlParserCtxtPtr context = xmlNewParserCtxt();
    if (!context) {
        result.error = XML_ERR_NO_MEMORY;
        return result;
    }
    // The first error, also those the parser recovers from (an undeclared
    // prefix), which a conforming processor must report.
    xmlSetStructuredErrorFunc(&result, [](void *data, xmlErrorPtr error) {
        auto *r = static_cast<XmlParse *>(data);
        if (r->error || !error || error->level < XML_ERR_ERROR) return;
        r->error = error->code;
        r->line = error->line;
        r->column = error->int2;
    });
    xmlDocPtr doc = xmlCtxtReadMemory(context, utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                                      XML_PARSE_NONET | XML_PARSE_IGNORE_ENC);
    xmlSetStructuredErrorFunc(nullptr, nullptr);
    bool wellFormed = doc && context->wellFormed && context->nsWellFormed && result.error == 0;
    xmlFreeParserCtxt(context);
    if (wellFormed && !xmlDocGetRootElement(doc)) {
        result.error = XML_ERR_DOCUMENT_EMPTY;
        wellFormed = false;
    }
    if (!wellFormed) {
        if (doc) xmlFreeDoc(doc);
        if (result.error == 0) result.error = XML_ERR_DOCUMENT_EMPTY;
        return result;
    }
    result.doc.reset(doc);
    return result;
}

}  // namespace sim
