#pragma once

// Kinds of pieces, as stored in a chapter record's nType.
enum enObjType : int {
    EOT_None = 0,
    EOT_Aim = 1,
    EOT_Ball = 2,
    EOT_Wood = 3,
    EOT_Block = 4,
    EOT_Bomb = 5,
    EOT_Bonus = 6,
    EOT_Fan = 7,
    EOT_Glass = 8,
    EOT_Land = 9,
    EOT_Stone = 10,
    EOT_Teleport = 11,
    EOT_Helper = 12,
    EOT_Door = 13,
    EOT_Switch = 14,
    EOT_Spikes = 15,
    EOT_Wind = 16,
    EOT_Spring = 17,
    EOT_Max = 18,
};

// Class name of a kind ("Aim" … "Spring"); "" for EOT_None, EOT_Max and anything outside.
const char* ObjTypeClassName(int nType);
