#pragma once
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace engine {
class Texture;
}

namespace libCommon {

// Where MySeqanima gets its image folders. The resource manager installs its loader's folder
// read when it is created, so this library needs nothing of the resource layer above it.
class SeqImageSource {
public:
    using OnImages = std::function<void(std::vector<std::shared_ptr<engine::Texture>>)>;
    // Starts reading folder szDir and answers true, or answers false (onFinish never called)
    // when it has no loader.
    using LoadFunc = std::function<bool(const std::string& szDir, OnImages onFinish)>;

    // Replaces the installed source; an empty function removes it.
    static void Install(LoadFunc load);
    // False, with onFinish not called, when no source is installed or it has no loader.
    static bool Load(const std::string& szDir, OnImages onFinish);

private:
    static LoadFunc& Installed();
};

} // namespace libCommon
