#pragma once
#include <array>
#include <string>

namespace resmgr {

// The nine kinds of resources; the value is the first number of a bundle's file name.
enum enResType : int {
    ERT_Loader = 0,
    ERT_Sound = 1,
    ERT_Image = 2,
    ERT_Prefabs = 3,
    ERT_Script = 4,
    ERT_Config = 5,
    ERT_3DPref = 6,
    ERT_Assets = 7,
    ERT_Chapter = 8,
    ERT_MAX = 9,
};

// Folder name of each kind, indexed by its value ("loader" … "chapter").
class ResTypeName {
public:
    static const std::array<std::string, ERT_MAX>& all() { return data; }
    // An index outside 0..8 is a caller error; it yields "" here rather than reading past the end.
    static const std::string& name(int i);
    const std::string& operator[](int i) const { return name(i); }

    static const std::array<std::string, ERT_MAX> data;
};

} // namespace resmgr
