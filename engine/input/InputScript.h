#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/Math.h"
#include "engine/input/KeyCode.h"

namespace engine {

// One line of an input script.
struct InputScriptEvent {
    enum class Kind {
        Press,      // primary pointer down at a screen point
        Release,    // primary pointer up at a screen point
        Move,       // pointer moves to a screen point
        TapWorld,   // press at a world point this frame, release there the next frame
        Key,        // key down this frame, up the next frame
        Screenshot, // picture of this frame, once it is drawn
        Quit,       // ask the application to stop after this frame
        Resize,     // the desktop window to W × H screen points (point holds them)
        Text,       // text typed this frame (path holds it)
    };
    int64_t frame = 0; // Time::frameCount() of the frame it happens in (the first frame is 1)
    Kind kind = Kind::Press;
    Vec2 point{0, 0}; // screen pixels (top-left origin), world units for TapWorld
    KeyCode key = KeyCode::Escape;
    std::string path; // Screenshot; the text of Text
    int line = 0;     // in the source text, from 1
};

// A parsed input script: one event a line,
//   F press X Y | F release X Y | F move X Y | F tapworld X Y | F key escape|lctrl|s |
//   F screenshot PATH | F quit | F resize W H | F text TEXT
// (PATH and TEXT are the rest of the line and may hold spaces, but no #; key names are those
// of KeyNames())
// F a frame number (≥ 0), X Y numbers; '#' starts a comment, blank lines are ignored. A bad line
// is logged with its source and line number and skipped. Events are kept in frame order (lines
// of one frame in the order written).
class InputScript {
public:
    // The key names of `key` lines, in KeyCode order.
    static const char* const* KeyNames();
    static InputScript Parse(const std::string& text, const std::string& source = "input script");
    // An empty script (and a logged error) when the file cannot be read; see ok().
    static InputScript LoadFile(const std::string& path);

    const std::vector<InputScriptEvent>& events() const { return events_; }
    // Lines that were logged and skipped.
    int badLines() const { return badLines_; }
    // False when the file could not be read.
    bool ok() const { return ok_; }

private:
    std::vector<InputScriptEvent> events_;
    int badLines_ = 0;
    bool ok_ = true;
};

} // namespace engine
