#pragma once
// The grid picture: every chapter's start shrunk into a cell, its number in the strip above it.
#include <SDL2/SDL.h>
#include <string>

class SheetImage {
public:
    // The grid the tool writes: one home page of chapters a row, each at a quarter of the
    // 1080 × 1920 screen, which is about the size the game shows on a small phone.
    static constexpr int kColumns = 10, kCellWidth = 270, kCellHeight = 480;

    // cellWidth × cellHeight is the size of one shrunk frame.
    SheetImage(int cells, int columns, int cellWidth, int cellHeight);
    ~SheetImage();
    SheetImage(const SheetImage&) = delete;
    SheetImage& operator=(const SheetImage&) = delete;

    bool Ok() const { return sheet_ != nullptr; }
    // Shrinks the picture into cell `index`; a picture that cannot be read leaves a red cell.
    bool Place(int index, int label, const std::string& picture);
    bool Save(const std::string& path) const;
    // Where cell `index` lies in the sheet (without its label strip above it).
    SDL_Rect Cell(int index) const;

private:
    void Label(const SDL_Rect& cell, int label);
    void Digit(int x, int y, int digit);

    int columns_, cellWidth_, cellHeight_;
    SDL_Surface* sheet_ = nullptr;
};
