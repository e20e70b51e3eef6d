/*
 * Scans an XML text once from left to right and reports the first fault together with the ids and
 * local references it met. Run looks at each '<' and sends it to Skip, EndTag or StartTag, which
 * all move the shared position pos_ forward. StartTag hands each complete tag to Opened, which
 * records its attributes and pushes the name on stack_; EndTag pops it. Any call to Fail sets the
 * error, and that ends the loop in Run.
 */
#include "tests/content_art/XmlCheck.h"

#include <cctype>
#include <regex>

namespace {

bool IsNameStart(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) || c == '_' || c == ':';
}
bool IsNameChar(char c) {
    return IsNameStart(c) || std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.';
}

// Good for one Run, since the position, stack and report are not reset. It keeps only a reference
// to the text, which must outlive it.
class Parser {
public:
    explicit Parser(const std::string& text) : s_(text) {}

    XmlReport Run() {
        while (pos_ < s_.size() && report_.error.empty()) {
            if (s_[pos_] != '<') {
                if (stack_.empty() && !std::isspace(static_cast<unsigned char>(s_[pos_])))
                    Fail("text outside the root element");
                ++pos_;
            } else if (s_.compare(pos_, 4, "<!--") == 0) {
                Skip("-->", "unclosed comment");
            } else if (s_.compare(pos_, 2, "<?") == 0) {
                Skip("?>", "unclosed processing instruction");
            } else if (s_.compare(pos_, 9, "<![CDATA[") == 0) {
                Skip("]]>", "unclosed CDATA section");
            } else if (s_.compare(pos_, 2, "<!") == 0) {
                Skip(">", "unclosed declaration");
            } else if (s_.compare(pos_, 2, "</") == 0) {
                EndTag();
            } else {
                StartTag();
            }
        }
        if (report_.error.empty() && !stack_.empty()) Fail("element <" + stack_.back() + "> is not closed");
        // An empty text gets here with nothing on the stack and fails with "no root element at
        // byte 0".
        if (report_.error.empty() && report_.rootName.empty()) Fail("no root element");
        report_.ok = report_.error.empty();
        return report_;
    }

private:
    void Fail(const std::string& what) {
        // Later faults do not replace the first one. The offset is where the scan stands now,
        // which may be past the start of the faulty construct.
        if (report_.error.empty()) report_.error = what + " at byte " + std::to_string(pos_);
    }

    void Skip(const char* end, const char* error) {
        size_t at = s_.find(end, pos_);
        if (at == std::string::npos) return Fail(error);
        pos_ = at + std::char_traits<char>::length(end);
    }

    // Returns an empty string, without moving, when no name starts here; the callers use that to
    // detect a bad name.
    std::string Name() {
        size_t start = pos_;
        if (pos_ >= s_.size() || !IsNameStart(s_[pos_])) return {};
        while (pos_ < s_.size() && IsNameChar(s_[pos_]))
            ++pos_;
        return s_.substr(start, pos_ - start);
    }

    void Spaces() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_])))
            ++pos_;
    }

    void EndTag() {
        pos_ += 2;
        std::string name = Name();
        Spaces();
        if (pos_ >= s_.size() || s_[pos_] != '>') return Fail("bad end tag");
        ++pos_;
        // For "<a><b></a>" the top of the stack is b, so the end tag a is refused. Names on the
        // stack are never empty, so "</>" fails here too.
        if (stack_.empty() || stack_.back() != name)
            return Fail("end tag </" + name + "> does not match " +
                        (stack_.empty() ? "anything" : "<" + stack_.back() + ">"));
        stack_.pop_back();
    }

    void StartTag() {
        ++pos_;
        std::string name = Name();
        if (name.empty()) return Fail("bad element name");
        // An empty stack with a root name already recorded means that the root has been closed.
        if (stack_.empty() && !report_.rootName.empty()) return Fail("second root element <" + name + ">");
        std::map<std::string, std::string> attributes;
        for (;;) {
            size_t before = pos_;
            Spaces();
            if (pos_ >= s_.size()) return Fail("unclosed tag <" + name + ">");
            if (s_.compare(pos_, 2, "/>") == 0) {
                pos_ += 2;
                Opened(name, attributes, true);
                return;
            }
            if (s_[pos_] == '>') {
                ++pos_;
                Opened(name, attributes, false);
                return;
            }
            // No space was skipped and the tag did not end, as in a="1"b="2". The two tag endings
            // are tested first because they need no space before them.
            if (pos_ == before) return Fail("attributes of <" + name + "> must be separated by space");
            std::string key = Name();
            if (key.empty()) return Fail("bad attribute in <" + name + ">");
            Spaces();
            if (pos_ >= s_.size() || s_[pos_] != '=') return Fail("attribute " + key + " has no value");
            ++pos_;
            Spaces();
            if (pos_ >= s_.size() || (s_[pos_] != '"' && s_[pos_] != '\''))
                return Fail("attribute " + key + " is not quoted");
            char quote = s_[pos_++];
            // Searching for the same quote that opened the value lets the other kind appear inside
            // it.
            size_t end = s_.find(quote, pos_);
            if (end == std::string::npos) return Fail("attribute " + key + " is not closed");
            std::string value = s_.substr(pos_, end - pos_);
            if (value.find('<') != std::string::npos) return Fail("'<' in attribute " + key);
            pos_ = end + 1;
            // emplace keeps the first value and reports false when the key is already there.
            if (!attributes.emplace(key, value).second) return Fail("attribute " + key + " given twice");
        }
    }

    void Opened(const std::string& name, const std::map<std::string, std::string>& attributes, bool empty) {
        if (report_.rootName.empty()) {
            report_.rootName = name;
            report_.rootAttributes = attributes;
        }
        // Built once and shared by all calls. The capture stops at a space or ')', so "url( #g1 )"
        // yields "g1".
        static const std::regex url(R"(url\(\s*#([^)\s]+)\s*\))");
        for (const auto& [key, value] : attributes) {
            // A repeated id sets the error but does not leave the loop, so the remaining
            // attributes are still gathered.
            if (key == "id" && !report_.ids.insert(value).second) Fail("id " + value + " given twice");
            // The size test leaves out a bare "#", which names no target.
            if ((key == "href" || key == "xlink:href") && value.size() > 1 && value[0] == '#')
                report_.references.push_back(value.substr(1));
            for (std::sregex_iterator it(value.begin(), value.end(), url), end; it != end; ++it)
                report_.references.push_back((*it)[1]);
        }
        // A self-closing element gets no end tag, so pushing it would leave it open for good.
        if (!empty) stack_.push_back(name);
    }

    const std::string& s_;
    size_t pos_ = 0;
    std::vector<std::string> stack_;
    XmlReport report_;
};

} // namespace

XmlReport XmlCheck::Parse(const std::string& text) {
    return Parser(text).Run();
}
