#pragma once
#include <map>
#include <set>
#include <string>
#include <vector>

// A small well-formedness check of an XML document, enough for hand-written SVG: balanced and
// properly nested elements, quoted attributes without duplicates, comments, processing
// instructions and a single root. It also gathers what SVG cross-references need: every `id`
// and every local reference (`href="#x"`, `xlink:href="#x"`, `url(#x)` in any attribute).
struct XmlReport {
    bool ok = false;
    std::string error; // first problem found, with its byte offset; empty when ok
    std::string rootName;
    std::map<std::string, std::string> rootAttributes;
    std::set<std::string> ids;
    std::vector<std::string> references;
};

class XmlCheck {
public:
    static XmlReport Parse(const std::string& text);
};
