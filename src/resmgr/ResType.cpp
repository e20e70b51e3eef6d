/*
 * Turns a resource kind's number into its folder name, with an empty string for a number outside
 * the table.
 */
#include "src/resmgr/ResType.h"

namespace resmgr {

const std::array<std::string, ERT_MAX> ResTypeName::data = {"loader", "sound",  "image",  "prefabs", "script",
                                                            "config", "3dpref", "assets", "chapter"};

const std::string& ResTypeName::name(int i) {
    static const std::string none;
    return i >= 0 && i < ERT_MAX ? data[i] : none;
}

} // namespace resmgr
