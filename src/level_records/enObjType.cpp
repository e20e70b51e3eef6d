/*
 * Turns a kind number into a class name through a table whose order must match the values of
 * enObjType, index for index.
 */
#include "src/level_records/enObjType.h"

const char* ObjTypeClassName(int nType) {
    static const char* const names[EOT_Max] = {"",       "Aim",  "Ball",   "Wood",   "Block", "Bomb",
                                               "Bonus",  "Fan",  "Glass",  "Land",   "Stone", "Teleport",
                                               "Helper", "Door", "Switch", "Spikes", "Wind",  "Spring"};
    return nType > EOT_None && nType < EOT_Max ? names[nType] : "";
}
