#include "src/editor/ChapterWriter.h"
#include "tests/editor/EditorFixture.h"

namespace editortest {
namespace {

class RoundTrip : public EditorFixture {};

// Every chapter in the content, as the editor opens and saves it: the saved file loads as the
// same records, and saving that again gives the same text.
TEST_F(RoundTrip, EveryShippedChapterSavesAsTheRecordsItWasLoadedFrom) {
    std::vector<fs::path> files;
    for (const auto& e : fs::directory_iterator(ChapterDir()))
        if (e.path().extension() == ".asset") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        auto original = ReadChapter(file);
        ASSERT_TRUE(original);
        ASSERT_TRUE(Build(*original));
        ASSERT_EQ(board->Pieces().size(), original->dataSet.size());
        const std::string text = ChapterWriter::ToText(*board->Collect());
        auto reloaded = engine::DataAsset::ParseAs<ChapterCfg>(text, "saved " + file.filename().string());
        ASSERT_TRUE(reloaded) << text;
        ExpectSameRecords(*original, *reloaded, file.filename().string());

        ASSERT_TRUE(Build(*reloaded));
        EXPECT_EQ(ChapterWriter::ToText(*board->Collect()), text);
    }
    EXPECT_TRUE(errors.empty()) << errors.front();
}

} // namespace
} // namespace editortest
