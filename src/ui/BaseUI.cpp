/*
 * Reaches the chapter through the application object and words a chapter id of 0, or absent game
 * data, as chapter 1.
 */
#include "src/ui/BaseUI.h"

#include "src/level/Chapter.h"
#include "src/progress/GameData.h"

Chapter* BaseUI::GetChapter() const {
    AppObject* app = _app();
    return app ? app->Get<Chapter>().Get() : nullptr;
}

std::string BaseUI::ChapterText() {
    GameData* gd = GameData::Instance();
    int id = gd ? gd->SelChID() : 0;
    return "第 " + std::to_string(id == 0 ? 1 : id) + " 关";
}
