/*
 * Splits a string into lines, gets a picture for each from the shared TextCache and draws them as
 * tinted quads aligned in the element's rectangle. Changing the text or font size only marks the
 * lines dirty; EnsureLines rebuilds them when a size or a draw next needs them. Alignment and line
 * spacing are applied while measuring or drawing, so changing them needs no rebuild. Draw reads
 * the rectangle of the last layout sync and does not sync itself.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/FieldVisitor.h"
#include "engine/core/Log.h"
#include "engine/render/Renderer.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/TextCache.h"

namespace engine {
namespace {
// Indexed by the Alignment value, so the order must match the enum.
constexpr const char* kAlignmentNames[9] = {"UpperLeft",  "UpperCenter",  "UpperRight",
                                            "MiddleLeft", "MiddleCenter", "MiddleRight",
                                            "LowerLeft",  "LowerCenter",  "LowerRight"};
}

void Text::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    dirty_ = true;
}

void Text::setFontSize(int size) {
    size = std::clamp(size, 1, 512);
    if (size == fontSize_) return;
    fontSize_ = size;
    dirty_ = true;
}

void Text::setLineSpacing(float s) {
    if (!std::isfinite(s)) {
        Log::Error("Text: lineSpacing must be a number; kept");
        return;
    }
    lineSpacing_ = s;
}

void Text::EnsureLines() {
    if (!dirty_) return;
    dirty_ = false;
    lines_.clear();
    TextCache& cache = TextCache::Shared();
    lineSkip_ = cache.LineSkip(fontSize_);
    size_t start = 0;
    while (true) {
        // Empty parts are kept as lines: "a\n\nb" gives three and "a\n" two, the empty ones having
        // no texture but still taking up a line's height. An empty text gives one empty line.
        size_t end = text_.find('\n', start);
        std::string part = text_.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // Drops the carriage return of "\r\n" line ends, which would otherwise be rendered as a
        // character.
        if (!part.empty() && part.back() == '\r') part.pop_back();
        TextCache::Line l = cache.GetLine(part, fontSize_);
        lines_.push_back({l.texture, l.width, l.height});
        if (end == std::string::npos) break;
        start = end + 1;
    }
}

Vec2 Text::preferredSize() {
    EnsureLines();
    int widest = 0;
    for (auto& l : lines_)
        widest = std::max(widest, l.width);
    float skip = static_cast<float>(lineSkip_) * lineSpacing_;
    return {static_cast<float>(widest), lines_.empty() ? 0.0f : skip * static_cast<float>(lines_.size())};
}

void Text::Draw(Renderer& renderer, const Mat4& m, float opacity) {
    RectTransform* rt = rectTransform();
    if (!rt || text_.empty()) return;
    Color c = DrawColor(opacity);
    // Leaving before EnsureLines means an invisible text does not rasterise anything.
    if (c.a <= 0.0f) return;
    EnsureLines();
    const Rect rc = rt->layoutRect();
    const float skip = static_cast<float>(lineSkip_) * lineSpacing_;
    const float total = skip * static_cast<float>(lines_.size());
    // The enum runs row by row, three columns each: MiddleRight is 5, giving column 2 and row 1.
    const int column = static_cast<int>(alignment_) % 3, row = static_cast<int>(alignment_) / 3;
    float top = row == 0 ? rc.yMax() : row == 1 ? rc.center().y + total * 0.5f : rc.y + total;
    auto at = [&](float x, float y) { return Vec2(m * Vec4(x, y, 0.0f, 1.0f)); };
    for (size_t i = 0; i < lines_.size(); ++i) {
        const Line& l = lines_[i];
        if (!l.texture) continue;
        float w = static_cast<float>(l.width), h = static_cast<float>(l.height);
        float x = column == 0 ? rc.x : column == 1 ? rc.center().x - w * 0.5f : rc.xMax() - w;
        float y = top - skip * static_cast<float>(i);
        std::array<Vec2, 4> q{at(x, y), at(x + w, y), at(x + w, y - h), at(x, y - h)};
        // Whole pixels keep unscaled glyphs sharp.
        Vec2 snap = glm::round(q[0]) - q[0];
        for (auto& p : q)
            p += snap;
        renderer.DrawQuad(l.texture.get(), q, c);
    }
}

void Text::Reflect(FieldVisitor& v) {
    Graphic::Reflect(v);
    std::string text = text_;
    int size = fontSize_;
    float spacing = lineSpacing_;
    // Held as JSON because templates may give a number or a name; it is written out as a number.
    nlohmann::json align = static_cast<int>(alignment_);
    v("text", text);
    v("fontSize", size);
    v("alignment", align);
    v("lineSpacing", spacing);
    if (!v.reading()) return;
    // Going through the setters marks the lines dirty when something changed, clamps the size and
    // rejects a non-finite spacing.
    setText(std::move(text));
    setFontSize(size);
    setLineSpacing(spacing);
    bool known = false;
    if (auto n = Json::ToInt<int>(align); n && *n >= 0 && *n < 9) {
        alignment_ = static_cast<Alignment>(*n);
        known = true;
    } else if (align.is_string()) {
        for (int i = 0; i < 9; ++i)
            if (align.get<std::string>() == kAlignmentNames[i]) {
                alignment_ = static_cast<Alignment>(i);
                known = true;
            }
    }
    if (!known) Log::Error("Text: unknown alignment " + align.dump() + "; UpperLeft used");
    if (!known) alignment_ = Alignment::UpperLeft;
}

} // namespace engine
