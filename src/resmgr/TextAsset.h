#pragma once
#include <string>

#include "engine/core/Asset.h"

namespace resmgr {

// A text resource (kind ERT_Script, a .txt entry of a bundle or a body fetched from a URL), kept
// as the bytes it was stored with (UTF-8 by convention).
class TextAsset : public engine::Asset {
public:
    BP_TYPE_NAME("TextAsset")

    TextAsset() = default;
    explicit TextAsset(std::string text) : text_(std::move(text)) {}

    const std::string& text() const { return text_; }

private:
    std::string text_;
};

} // namespace resmgr
