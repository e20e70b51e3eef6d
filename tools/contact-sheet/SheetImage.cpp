/*
 * Draws a grid of shrunk screenshots on one SDL surface and writes it as a PNG. Cell turns an
 * index into a rectangle, filled row by row, and Place puts the label in the strip above it and
 * the picture inside. The surface belongs to the object and stays null when it cannot be created,
 * so Ok must be checked before Place, which reads its format.
 */
#include "tools/contact-sheet/SheetImage.h"

#include <SDL2/SDL_image.h>
#include <algorithm>

#include "engine/core/Log.h"

namespace {
constexpr int kGap = 8;    // between cells
constexpr int kStrip = 44; // label strip above each cell
constexpr int kPixel = 6;  // size of one dot of the label digits
// 3 × 5 dot digits, one row a byte, bits from the left.
constexpr unsigned char kDigits[10][5] = {{7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7},
                                          {5, 5, 7, 1, 1}, {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1},
                                          {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7}};
} // namespace

SheetImage::SheetImage(int cells, int columns, int cellWidth, int cellHeight)
    : columns_(columns), cellWidth_(cellWidth), cellHeight_(cellHeight) {
    // Rounds up: 23 cells in 10 columns give (23 + 9) / 10 = 3 rows. Fewer cells than columns make
    // the sheet narrower.
    const int rows = (cells + columns - 1) / columns;
    const int width = std::min(cells, columns) * (cellWidth + kGap) + kGap;
    const int height = rows * (cellHeight + kStrip + kGap) + kGap;
    sheet_ = SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_RGBA32);
    if (!sheet_) {
        engine::Log::Error(std::string("cannot make the sheet: ") + SDL_GetError());
        return;
    }
    SDL_FillRect(sheet_, nullptr, SDL_MapRGBA(sheet_->format, 40, 40, 48, 255));
}

SheetImage::~SheetImage() {
    if (sheet_) SDL_FreeSurface(sheet_);
}

SDL_Rect SheetImage::Cell(int index) const {
    const int col = index % columns_, row = index / columns_;
    // With 10 columns of 270 × 480, index 12 is column 2, row 1: x = 8 + 2 × 278 = 564, y = 8 +
    // 532 + 44 = 584.
    return {kGap + col * (cellWidth_ + kGap), kGap + row * (cellHeight_ + kStrip + kGap) + kStrip, cellWidth_,
            cellHeight_};
}

bool SheetImage::Place(int index, int label, const std::string& picture) {
    SDL_Rect cell = Cell(index);
    // Drawn before the picture is loaded, so a red cell still carries its number.
    Label(cell, label);
    SDL_Surface* shot = picture.empty() ? nullptr : IMG_Load(picture.c_str());
    if (!shot) {
        SDL_FillRect(sheet_, &cell, SDL_MapRGBA(sheet_->format, 160, 30, 30, 255));
        return false;
    }
    SDL_Surface* same = SDL_ConvertSurface(shot, sheet_->format, 0);
    SDL_FreeSurface(shot);
    if (!same) return false;
    const bool ok = SDL_BlitScaled(same, nullptr, sheet_, &cell) == 0;
    SDL_FreeSurface(same);
    return ok;
}

void SheetImage::Label(const SDL_Rect& cell, int label) {
    const std::string text = std::to_string(label);
    // Centres the digits: 44 - 5 × 6 leaves 14, so 7 pixels above and 7 below.
    const int y = cell.y - kStrip + (kStrip - 5 * kPixel) / 2;
    int x = cell.x;
    for (char c : text) {
        Digit(x, y, c - '0');
        // Three dots of digit and one blank dot.
        x += 4 * kPixel;
    }
}

// The digit indexes kDigits, so it must be 0 to 9. The mask 4 >> col tests the left dot first: a
// row of 6 (binary 110) lights columns 0 and 1.
void SheetImage::Digit(int x, int y, int digit) {
    const Uint32 white = SDL_MapRGBA(sheet_->format, 235, 235, 235, 255);
    for (int row = 0; row < 5; ++row)
        for (int col = 0; col < 3; ++col)
            if (kDigits[digit][row] & (4 >> col)) {
                SDL_Rect dot{x + col * kPixel, y + row * kPixel, kPixel, kPixel};
                SDL_FillRect(sheet_, &dot, white);
            }
}

bool SheetImage::Save(const std::string& path) const {
    if (IMG_SavePNG(sheet_, path.c_str()) == 0) return true;
    engine::Log::Error("cannot write " + path + ": " + IMG_GetError());
    return false;
}
