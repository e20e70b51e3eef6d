#include <gtest/gtest.h>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/io/FileIO.h"
#include "engine/prefs/Prefs.h"
#include "engine/runtime/Runtime.h"
#include "tests/support/TempDir.h"

using namespace engine;

namespace {
// Changes two preferences in one Update, the way a settings window does.
class Setter : public Behaviour {
public:
    BP_TYPE_NAME("Setter")
    int frames = 0;
    void Update() override {
        if (++frames != 1) return;
        Prefs::SetFloat("volume", 0.25f);
        Prefs::SetInt("mute", 1);
        seenInFrame = FileIO::Exists(Prefs::FilePath());
    }
    bool seenInFrame = true;
};

ino_t Inode(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}
} // namespace

// Without waiting for the exit: a frame's changes are on disk when that frame ends, in one write,
// and a frame without changes writes nothing.
TEST(PrefsSaving, AFramesChangesAreWrittenOnceAtItsEnd) {
    TempDir dir;
    Prefs::SetFolder(dir.path());
    {
        Runtime runtime(RuntimeOptions{});
        auto setter = GameObject::Create("setter")->AddComponent<Setter>();
        runtime.app().Frame();
        EXPECT_FALSE(setter->seenInFrame) << "written before the frame ended";
        auto text = FileIO::ReadAllText(Prefs::FilePath());
        ASSERT_TRUE(text) << "not written at the end of the frame";
        auto doc = nlohmann::json::parse(*text);
        EXPECT_EQ(doc["int"]["mute"], 1);
        EXPECT_FLOAT_EQ(doc["float"]["volume"].get<float>(), 0.25f);

        const ino_t first = Inode(Prefs::FilePath());
        runtime.app().Frame();
        runtime.app().Frame();
        EXPECT_EQ(Inode(Prefs::FilePath()), first) << "rewritten without a change";
        Prefs::SetInt("mute", 0);
        runtime.app().Frame();
        EXPECT_NE(Inode(Prefs::FilePath()), first) << "a later change was not written";
    }
    Prefs::SetFolder(dir.path());
    EXPECT_EQ(Prefs::GetInt("mute", -1), 0);
    Prefs::SetFolder("");
}
