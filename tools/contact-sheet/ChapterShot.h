#pragma once
// One headless run of the game that plays a chapter file and photographs its first playable frame.
#include <filesystem>
#include <string>
#include <sys/types.h>

class ChapterShot {
public:
    ChapterShot(int id, std::filesystem::path chapterFile, std::filesystem::path workDir);

    // Starts the game without waiting; false (and Error()) when it cannot be started.
    bool Start(const std::string& gameExe, int frame);
    // Waits for the run to end; true when it exited cleanly and left the picture.
    bool Finish();

    int Id() const { return id_; }
    const std::filesystem::path& Picture() const { return picture_; }
    const std::string& Error() const { return error_; }

private:
    bool LoadingWasOver();

    int id_;
    int frame_ = 0;
    std::filesystem::path chapterFile_;
    std::filesystem::path workDir_;
    std::filesystem::path picture_;
    pid_t pid_ = -1;
    std::string error_;
};
