#pragma once
#include <cstdint>
#include <string>

#include "src/level_records/ChapterCfg.h"

// The frame at which a chapter finishes loading in the play mode (--play-chapter), found by
// playing it once: the game program itself runs headless, without drawing, on the packaged
// content with the chapter written to a file (--chapter-file, which reads the record two frames
// sooner than --play-chapter), and its event log tells the frame. A recorded solution counts
// its frames from that moment.
class LoadFrameProbe {
public:
    // -1 (logged) when the program could not be run or reported no load within kTimeoutMs.
    static int64_t PlayLoadedFrame(const ChapterCfg& cfg);

    static constexpr int kFramesRun = 400; // a large chapter takes a frame or two per kind
    static constexpr int kTimeoutMs = 120000;
    // --play-chapter reads the chapter record through the loader, --chapter-file from the file.
    static constexpr int64_t kRecordReadFrames = 2;
};
