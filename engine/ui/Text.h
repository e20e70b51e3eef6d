#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/ui/Graphic.h"

namespace engine {

class Texture;

// A UTF-8 text (Chinese included) drawn in the element's rectangle with the built-in font.
// "\n" starts a new line; lines are not wrapped and may run outside the rectangle. fontSize is
// in canvas units (reference pixels); alignment places the block of lines in the rectangle:
// upper / middle / lower × left / center / right. Line pictures come from the shared TextCache,
// and each Text keeps its own until its text or size changes, so unchanged texts cost no
// lookups from frame to frame.
//
// In templates: "text", "fontSize", "color", "alignment" (0–8 or "UpperLeft" … "LowerRight"),
// "lineSpacing".
class Text : public Graphic {
public:
    BP_TYPE_NAME("Text")

    enum class Alignment {
        UpperLeft = 0,
        UpperCenter,
        UpperRight,
        MiddleLeft,
        MiddleCenter,
        MiddleRight,
        LowerLeft,
        LowerCenter,
        LowerRight,
    };

    const std::string& text() const { return text_; }
    void setText(std::string text);
    int fontSize() const { return fontSize_; }
    // Clamped to 1–512.
    void setFontSize(int size);
    Alignment alignment() const { return alignment_; }
    void setAlignment(Alignment a) { alignment_ = a; }
    float lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(float s);

    // Size of the laid-out lines (widest line × lines), canvas units.
    Vec2 preferredSize();

    void Draw(Renderer& renderer, const Mat4& toScreen, float opacity) override;
    void Reflect(FieldVisitor& v) override;

private:
    struct Line {
        std::shared_ptr<Texture> texture;
        int width = 0, height = 0;
    };
    void EnsureLines();

    std::string text_;
    int fontSize_ = 14;
    Alignment alignment_ = Alignment::UpperLeft;
    float lineSpacing_ = 1.0f;
    std::vector<Line> lines_;
    int lineSkip_ = 0;
    bool dirty_ = true;
};

} // namespace engine
