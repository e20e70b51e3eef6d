#pragma once
#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

struct _TTF_Font;

namespace engine {

class Texture;

// Rendered lines of text, shared by every Text: each distinct (size, line) is rasterised once
// with SDL_ttf, white on transparent (a Text's colour tints it when drawn), and kept until the
// least recently used lines are dropped beyond `capacity`. The font is WenQuanYi Micro Hei
// (CJK and Latin): "fonts/wqy-microhei.ttc" or "wqy-microhei.ttc" in the built-in resources
// folder when present, else the system's copy. Main thread only.
class TextCache {
public:
    struct Line {
        std::shared_ptr<Texture> texture; // null for an empty line or a failure (logged)
        int width = 0;                    // pixels
        int height = 0;
    };

    static TextCache& Shared();
    ~TextCache();

    // The font file in use; "" (logged once) when none can be found.
    static std::string FontPath();

    // One line (no "\n") at a pixel size (clamped to 1–512).
    Line GetLine(const std::string& utf8, int pixelSize);
    // Distance between baselines of consecutive lines, pixels; 0 without a font.
    int LineSkip(int pixelSize);

    size_t capacity = 2048;
    size_t size() const { return lines_.size(); }
    // Lines rasterised so far (cache misses), for tests and tuning.
    size_t renderCount() const { return renders_; }
    void Clear();

private:
    _TTF_Font* FontFor(int pixelSize);

    struct Entry {
        std::string key;
        Line line;
    };
    std::list<Entry> lines_; // most recently used first
    std::unordered_map<std::string, std::list<Entry>::iterator> index_;
    std::map<int, _TTF_Font*> fonts_;
    size_t renders_ = 0;
    bool fontFailed_ = false;
};

} // namespace engine
