#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Ref.h"
#include "src/editor/PlayTestApp.h"
#include "src/level/Chapter.h"
#include "src/level_records/ChapterCfg.h"

// Plays the layout being edited with physics and input, on a chapter of its own, and can record
// the player's pointer as a solution script in the form the play mode replays
// (tests/play/solutions): "F press X Y", "F move X Y", "F release X Y", screen pixels of the
// reference screen.
//
// The frames of a recording are counted from the moment the chapter has loaded and written as
// they fall in the play mode, where the frame of that moment is found by playing the chapter
// once (LoadFrameProbe; kFallbackLoadedFrame when that fails). Input is not taken (nor
// recorded) for the first kReadyFrames after the load, the time the play mode's loading screen
// still covers the board.
class PlayTest {
public:
    static constexpr int64_t kFallbackLoadedFrame = 41;
    static constexpr int64_t kReadyFrames = 56;
    static constexpr float kPlayViewSize = 9.6f; // the play scene camera's orthographic size

    // Builds the chapter under a new application object; the camera goes to the board's centre.
    void Start(const ChapterCfg& cfg, bool record);
    // Takes the chapter and everything it made away at once.
    void Stop();
    bool running() const { return static_cast<bool>(_app); }
    // Once a frame while running: records the pointer.
    void Update();
    bool loaded() const { return _loadedFrame >= 0; }
    // Input reaches the board (loaded, and past the ready time).
    bool ready() const;
    bool recording() const { return _record; }
    // "won", "lost" or "".
    std::string outcome() const { return _app ? _app->outcome() : _lastOutcome; }
    // The script recorded by the last play-test; false with `error` when it cannot be written.
    bool SaveSolution(const std::string& path, std::string& error) const;
    // One pointer event: frames after the load, verb, screen point.
    struct Step {
        int64_t frame;
        const char* verb;
        engine::Vec2 at;
    };
    const std::vector<Step>& steps() const { return _steps; }
    // The script for a play mode in which the chapter finishes loading at `loadedFrame`.
    std::string Script(int64_t loadedFrame) const;

private:
    engine::Ref<engine::GameObject> _root;
    engine::Ref<PlayTestApp> _app;
    engine::Ref<Chapter> _chapter;
    int64_t _loadedFrame = -1;
    bool _record = false;
    bool _held = false;
    engine::Vec2 _last{-1, -1};
    std::vector<Step> _steps;
    std::shared_ptr<ChapterCfg> _cfg;
    std::string _lastOutcome;
    int _chapterId = 0;
};
