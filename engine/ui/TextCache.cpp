/*
 * Turns lines of text into textures with SDL_ttf and keeps them in a least-recently-used cache.
 * GetLine looks up size and text in index_, which points into the list lines_; on a miss it opens
 * the font for that size if needed, renders, stores the result and drops the oldest entries. The
 * list and the index must change together. SDL_ttf, the font path and each size's font are set up
 * on first use.
 */
#include "engine/ui/TextCache.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/io/FileIO.h"
#include "engine/io/Paths.h"
#include "engine/render/Texture.h"

namespace engine {
namespace {
constexpr const char* kSystemFont = "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc";

bool g_weStartedTtf = false;

bool TtfReady() {
    // Runs once, so a failed start is logged once and not tried again.
    static bool ok = [] {
        if (TTF_WasInit()) return true;
        if (TTF_Init() == 0) {
            g_weStartedTtf = true;
            return true;
        }
        Log::Error(std::string("SDL_ttf cannot start: ") + TTF_GetError() + "; texts are not drawn");
        return false;
    }();
    return ok;
}
} // namespace

TextCache& TextCache::Shared() {
    static TextCache cache;
    return cache;
}

TextCache::~TextCache() {
    // Fonts must be closed before TTF_Quit, and SDL_ttf is shut down only if it was started here.
    lines_.clear();
    index_.clear();
    if (!TTF_WasInit()) return; // someone shut SDL_ttf down already, and the fonts with it
    for (auto& [size, font] : fonts_)
        TTF_CloseFont(font);
    fonts_.clear();
    if (g_weStartedTtf) TTF_Quit();
}

std::string TextCache::FontPath() {
    static const std::string path = [] {
        std::string res = Paths::ResourcesFolder();
        for (const char* rel : {"/fonts/wqy-microhei.ttc", "/wqy-microhei.ttc"})
            if (!res.empty() && FileIO::Exists(res + rel)) return res + rel;
        if (FileIO::Exists(kSystemFont)) return std::string(kSystemFont);
        Log::Error(std::string("no font: neither the resources folder nor ") + kSystemFont +
                   " has wqy-microhei.ttc (package fonts-wqy-microhei); texts are not drawn");
        return std::string();
    }();
    return path;
}

_TTF_Font* TextCache::FontFor(int size) {
    if (auto it = fonts_.find(size); it != fonts_.end()) return it->second;
    // One failure stops further attempts at every size not yet open, which keeps the log from
    // filling each frame.
    if (fontFailed_ || !TtfReady()) return nullptr;
    std::string path = FontPath();
    if (path.empty()) {
        fontFailed_ = true;
        return nullptr;
    }
    TTF_Font* font = TTF_OpenFontIndex(path.c_str(), size, 0);
    if (!font) {
        Log::Error("cannot open font '" + path + "': " + TTF_GetError() + "; texts are not drawn");
        fontFailed_ = true;
        return nullptr;
    }
    fonts_[size] = font;
    return font;
}

int TextCache::LineSkip(int size) {
    TTF_Font* font = FontFor(std::clamp(size, 1, 512));
    return font ? TTF_FontLineSkip(font) : 0;
}

TextCache::Line TextCache::GetLine(const std::string& utf8, int size) {
    size = std::clamp(size, 1, 512);
    Line out;
    if (utf8.empty()) return out;
    std::string key = std::to_string(size);
    // The separator keeps keys distinct: without it, size 1 with "4x" and size 14 with "x" would
    // both be "14x".
    key += '\x1f';
    key += utf8;
    if (auto it = index_.find(key); it != index_.end()) {
        // Moves the entry to the front without copying; splice leaves list iterators valid, so
        // index_ needs no update.
        lines_.splice(lines_.begin(), lines_, it->second);
        return it->second->line;
    }
    TTF_Font* font = FontFor(size);
    if (!font) return out;
    ++renders_;
    SDL_Surface* s = TTF_RenderUTF8_Blended(font, utf8.c_str(), SDL_Color{255, 255, 255, 255});
    if (!s) {
        Log::Error("cannot draw the text '" + utf8.substr(0, 40) + "': " + TTF_GetError());
    } else {
        out.texture = Texture::FromSurface(s, "text");
        out.width = s->w;
        out.height = s->h;
        SDL_FreeSurface(s);
    }
    // Failures are kept too, so a bad string is not retried (and logged) every frame.
    lines_.push_front({key, out});
    index_[key] = lines_.begin();
    // The limit is at least 1, so the line just added at the front survives. A Text holding a
    // dropped line keeps its texture through the shared_ptr.
    while (lines_.size() > std::max<size_t>(capacity, 1)) {
        // The key is read from the last entry, so this comes before pop_back.
        index_.erase(lines_.back().key);
        lines_.pop_back();
    }
    return out;
}

// Open fonts and the render count are kept.
void TextCache::Clear() {
    lines_.clear();
    index_.clear();
}

} // namespace engine
