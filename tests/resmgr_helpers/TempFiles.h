#pragma once
#include <filesystem>
#include <string>

// Files written by the tests of this process, in one folder that is removed when they end.
class TempFiles {
public:
    static std::filesystem::path Dir();
    static std::filesystem::path Write(const std::string& name, const std::string& bytes);
};
