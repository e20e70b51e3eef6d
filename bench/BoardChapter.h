#pragma once
// The generated 200-piece chapter the board and editor benchmarks time.
#include <memory>
#include <set>
#include <string>

#include "src/level/BaseObject.h"
#include "src/level_records/ChapterCfg.h"
#include "src/level_records/enObjType.h"

namespace benchboard {

constexpr float kLowestShelf = -7.5f;

inline ChapterData Rec(int nType, float x, float y, const std::string& params = "", float xScale = 1,
                float yScale = 1, float rotation = 0) {
    ChapterData d = BaseObject::initData(nType);
    d.fXPos = x;
    d.fYPos = y;
    d.fXScale = xScale;
    d.fYScale = yScale;
    d.fRotation = rotation;
    d.szParams = params;
    return d;
}

// 200 pieces: 40 shelves of every solid kind in 8 columns and 5 rows, each with three loose
// pieces on it (balls, bombs, small stones and wood made dynamic); five shelves ride up and down
// on movers; two fans at the left of two rows press their shelf's pieces against a stop; above
// the shelves a field of coins, three of them and two planks circling; aims, hint pictures and
// the rarer kinds (spikes, spring, a teleport pair, a door with its switch) well clear of the rest.
inline std::shared_ptr<ChapterCfg> MakeBoard() {
    auto cfg = std::make_shared<ChapterCfg>();
    cfg->id = 1;
    cfg->fWidthAdd = 16;
    cfg->fHeightAdd = 12;
    auto& set = cfg->dataSet;
    int n = 0;
    auto name = [&](const char* kind) { return std::string(kind) + "_" + std::to_string(n++); };
    auto add = [&](ChapterData d, const char* kind) {
        d.szName = name(kind);
        set.push_back(std::move(d));
    };

    constexpr int kCols = 8, kRows = 5;
    const std::set<int> movingShelves = {3, 11, 19, 27, 35};
    const std::set<int> fanRows = {1, 3};
    for (int row = 0; row < kRows; ++row) {
        for (int col = 0; col < kCols; ++col) {
            const int shelf = row * kCols + col;
            const float x = -10.5f + 3.0f * col;
            const float y = kLowestShelf + 3.5f * row;
            std::string params;
            if (movingShelves.count(shelf))
                params = "rigType:1|move_tp:2|move_len:0.6|move_time:1.5|move_dir:0,1";
            // Every shelf is about 2.4 wide and 0.4 to 0.6 thick.
            switch (shelf % 5) {
            case 0:
                add(Rec(EOT_Land, x, y, params, 0.6f, 1), "Land");
                break;
            case 1:
                add(Rec(EOT_Stone, x, y, params, 1.2f, 1), "Stone");
                break;
            case 2:
                add(Rec(EOT_Block, x, y, params, 1.2f, 1), "Block");
                break;
            case 3:
                add(Rec(EOT_Wood, x, y, params, 1.2f, 1), "Wood");
                break;
            default:
                add(Rec(EOT_Glass, x, y, params.empty() ? "gdestv:500" : params + "|gdestv:500", 1.6f, 2),
                    "Glass");
                break;
            }
            for (int k = 0; k < 3; ++k) {
                const float px = x - 0.75f + 0.75f * k;
                const float py = y + 0.75f;
                switch ((shelf * 3 + k) % 4) {
                case 0:
                    add(Rec(EOT_Ball, px, py, "ballNum:" + std::to_string(k + 1)), "Ball");
                    break;
                case 1:
                    add(Rec(EOT_Bomb, px, py), "Bomb");
                    break;
                case 2:
                    add(Rec(EOT_Stone, px, py, "rigType:0|rigMass:1", 0.25f, 1), "Pebble");
                    break;
                default:
                    add(Rec(EOT_Wood, px, py, "rigType:0|rigMass:0.5", 0.25f, 1), "Chip");
                    break;
                }
            }
            if (col == 0 && fanRows.count(row)) {
                add(Rec(EOT_Fan, x - 2.2f, y + 0.8f), "Fan");
                add(Rec(EOT_Stone, x + 1.35f, y + 0.9f, "", 0.6f, 0.5f, 90), "Stop");
            }
        }
    }
    constexpr int kCoins = 24;
    for (int i = 0; i < kCoins; ++i) {
        const float x = -11.7f + 1.8f * (i % 12);
        const float y = 10.0f + 2.0f * (i / 12);
        std::string params;
        if (i == 2 || i == 8 || i == 17)
            params = "rot_mt:1|rot_time:6|rot_cachr:" + std::to_string(x) + "," + std::to_string(y - 0.6f);
        add(Rec(EOT_Bonus, x, y, params), "Bonus");
    }
    add(Rec(EOT_Block, -6, 15, "rigType:1|rot_mt:2|rot_time:8|rot_at:1|rot_cachr:-7,15", 0.5f, 1), "Arm");
    add(Rec(EOT_Block, 6, 15, "rigType:1|rot_mt:1|rot_time:8|rot_at:1|rot_line:1|rot_cachr:7,15", 0.5f, 1),
        "Arm");
    add(Rec(EOT_Aim, -2, 15, "aimNum:1"), "Aim");
    add(Rec(EOT_Aim, 2, 15, "aimNum:2"), "Aim");
    add(Rec(EOT_Helper, -12, 17.5f), "Helper");
    add(Rec(EOT_Wind, 12, 17.5f), "Wind");
    add(Rec(EOT_Spikes, -9, 17.5f), "Spikes");
    add(Rec(EOT_Spring, -5, 17.5f), "Spring");
    add(Rec(EOT_Teleport, -1, 17.5f, "target:Teleport_far"), "Teleport");
    {
        ChapterData far = Rec(EOT_Teleport, 2, 17.5f);
        far.szName = "Teleport_far";
        set.push_back(std::move(far));
        ++n;
    }
    add(Rec(EOT_Door, 6, 17.5f), "Door");
    add(Rec(EOT_Switch, 9, 17.5f, "door:" + set.back().szName), "Switch");
    return cfg;
}

} // namespace benchboard
