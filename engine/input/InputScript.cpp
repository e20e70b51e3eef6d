/*
 * Turns script text into a list of events sorted by frame. LoadFile reads the file and hands its
 * text to Parse, which strips comments and blanks, passes each remaining line to ParseLine, and
 * logs and counts the lines that fail. Nothing is played here: an event only carries its frame,
 * its kind and the fields that kind uses.
 */
#include "engine/input/InputScript.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>

#include "engine/core/Log.h"

namespace engine {
namespace {
std::string Lower(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return "";
    size_t b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}

bool ParseFrame(const std::string& text, int64_t& out) {
    // The whole text must be consumed, so "12x" fails, as do an empty text and a number too large
    // for int64_t; "-1" parses but is turned down by the range check.
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size() && out >= 0;
}

bool ParseNumber(const std::string& text, float& out) {
    if (text.empty()) return false;
    std::istringstream in(text);
    // The classic locale keeps the decimal point a '.', whatever locale the process has set.
    in.imbue(std::locale::classic());
    in >> out;
    // Peeking for the end rejects trailing characters: "1.5" passes, "1.5px" does not.
    return in && in.peek() == std::char_traits<char>::eof() && std::isfinite(out);
}

// Parses one non-empty line without its comment; returns an error text, empty when fine.
std::string ParseLine(const std::string& line, InputScriptEvent& ev) {
    std::istringstream in(line);
    std::string frameText, verb;
    in >> frameText >> verb;
    // The frame is checked before the verb, so a line such as "press 10 20" is reported for its
    // first word.
    if (!ParseFrame(frameText, ev.frame)) return "'" + frameText + "' is not a frame number";
    verb = Lower(verb);
    std::string rest;
    // What follows the verb is kept twice: whole in rest, for paths and typed text with inner
    // spaces, and split into words in args, for verbs with a fixed number of arguments.
    std::getline(in, rest);
    rest = Trim(rest);
    std::vector<std::string> args;
    std::istringstream words(rest);
    for (std::string a; words >> a;)
        args.push_back(a);

    using K = InputScriptEvent::Kind;
    if (verb == "press" || verb == "release" || verb == "move" || verb == "tapworld") {
        ev.kind = verb == "press"     ? K::Press
                  : verb == "release" ? K::Release
                  : verb == "move"    ? K::Move
                                      : K::TapWorld;
        if (args.size() != 2) return verb + " takes X Y";
        if (!ParseNumber(args[0], ev.point.x) || !ParseNumber(args[1], ev.point.y))
            return verb + ": X and Y must be numbers";
        return "";
    }
    if (verb == "key") {
        ev.kind = K::Key;
        std::string names;
        // Builds the list for the error messages from KeyNames, so they name exactly the keys
        // accepted below.
        for (int i = 0; i < kKeyCodeCount; ++i)
            names += std::string(i ? ", " : "") + InputScript::KeyNames()[i];
        if (args.size() != 1) return "key takes one of " + names;
        const std::string k = Lower(args[0]);
        for (int i = 0; i < kKeyCodeCount; ++i)
            if (k == InputScript::KeyNames()[i]) {
                // The position in KeyNames is the enum value, so the table and KeyCode must stay
                // in the same order.
                ev.key = static_cast<KeyCode>(i);
                return "";
            }
        return "unknown key '" + args[0] + "' (" + names + ")";
    }
    if (verb == "text") {
        ev.kind = K::Text;
        ev.path = rest;
        if (ev.path.empty()) return "text takes the text typed";
        return "";
    }
    if (verb == "resize") {
        ev.kind = K::Resize;
        if (args.size() != 2) return "resize takes W H";
        // The bounds also keep the later cast to int in range. Fractions are accepted here and cut
        // off when the event is applied: 800.7 becomes 800.
        if (!ParseNumber(args[0], ev.point.x) || !ParseNumber(args[1], ev.point.y) || ev.point.x < 1 ||
            ev.point.y < 1 || ev.point.x > 16384 || ev.point.y > 16384)
            return "resize: W and H must be sizes from 1 to 16384";
        return "";
    }
    if (verb == "screenshot") {
        ev.kind = K::Screenshot;
        ev.path = rest; // the rest of the line, so a path may hold spaces
        if (ev.path.empty()) return "screenshot takes a file path";
        return "";
    }
    if (verb == "quit") {
        ev.kind = K::Quit;
        if (!args.empty()) return "quit takes nothing";
        return "";
    }
    // With only a frame number on the line, the verb was never read and is still empty.
    if (verb.empty()) return "an event is missing after the frame number";
    return "unknown event '" + verb + "'";
}
} // namespace

const char* const* InputScript::KeyNames() {
    // Lower case throughout, because ParseLine lowers the word before comparing. A new KeyCode
    // needs its name at the same position: a missing one leaves a null pointer at the end, which
    // ParseLine would turn into a string.
    static const char* const names[kKeyCodeCount] = {
        "escape", "lctrl", "s", "r", "f11", "z", "y", "p", "q", "e",
        "minus", "equals", "delete", "backspace", "return", "left", "right", "up", "down"};
    return names;
}

InputScript InputScript::Parse(const std::string& text, const std::string& source) {
    InputScript script;
    std::istringstream in(text);
    std::string raw;
    for (int number = 1; std::getline(in, raw); ++number) {
        // Without a '#', find returns npos and substr takes the whole line. Trim also removes the
        // '\r' that files with Windows line ends leave behind.
        std::string line = Trim(raw.substr(0, raw.find('#')));
        if (line.empty()) continue;
        InputScriptEvent ev;
        ev.line = number;
        std::string error = ParseLine(line, ev);
        if (!error.empty()) {
            Log::Error(source + ":" + std::to_string(number) + ": " + error + "; line skipped");
            ++script.badLines_;
            continue;
        }
        script.events_.push_back(std::move(ev));
    }
    // Sorted because InputSystem walks the list once, front to back; stable so that a press and a
    // release written for the same frame keep their order.
    std::stable_sort(script.events_.begin(), script.events_.end(),
                     [](const InputScriptEvent& a, const InputScriptEvent& b) { return a.frame < b.frame; });
    return script;
}

InputScript InputScript::LoadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        Log::Error("input script '" + path + "' cannot be read");
        InputScript empty;
        // Only an unreadable file clears ok_. A file that is empty or full of bad lines still
        // gives ok() true, with badLines() telling the difference.
        empty.ok_ = false;
        return empty;
    }
    std::ostringstream text;
    text << file.rdbuf();
    return Parse(text.str(), path);
}

} // namespace engine
