// The game server's chapter-information reply, and the grades derived from what it set.
#include <memory>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "src/progress/GameData.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::Quiet();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto owner = std::make_shared<GameData>();
    GameData& game = *owner;
    if (!game.ParseChInfo(fuzz::Text(data, size))) return 0;
    std::vector<int> huiz;
    game.GetAttainment(huiz);
    for (int page = 0; page < game.GetPageCount() && page < 64; ++page)
        game.GetPageData(page);
    game.GetCurPage();
    game.GetSelectPage();
    return 0;
}
