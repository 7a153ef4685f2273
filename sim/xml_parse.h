// XML 1.0 parsing for the stand-in and the simulated services, over
// libxml2: the MSXML document object (win32/src/msxml.cpp) and the WLAN
// service's profile check (sim/wlan_profiles.cpp) read documents through
// this one door, so both refuse the same texts.
#pragma once
#include <libxml/tree.h>

#include <memory>
#include <string>

namespace sim {

// UTF-16 to UTF-8; valid is false (and U+FFFD stands in) for a lone
// surrogate.
std::string toUtf8(const std::u16string &text, bool &valid);
std::u16string fromUtf8(const xmlChar *text);

struct XmlDocFree {
    void operator()(xmlDocPtr doc) const { xmlFreeDoc(doc); }
};
using XmlDoc = std::unique_ptr<xmlDoc, XmlDocFree>;

struct XmlParse {
    XmlDoc doc;      // null unless the text is a well-formed document
    int error = 0;   // the first libxml2 error (xmlParserErrors), 0 when none
    int line = 0;    // where it was found
    int column = 0;
};

// The text as a namespace-well-formed XML 1.0 document with one root
// element; no network and no external entities. The text is Unicode
// already, so an encoding in its declaration is not applied.
XmlParse parseXml(const std::u16string &text);

}  // namespace sim
