// Bundles whose records lie about sizes and places: a read must never trust them beyond what the
// file can hold, and a lie about one entry fails that entry alone.
#include <gtest/gtest.h>
#include <libdeflate.h>
#include <sys/resource.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/bundle/Bundle.h"
#include "engine/core/Log.h"

using engine::Bundle;
using Bytes = std::vector<std::uint8_t>;
namespace fs = std::filesystem;

namespace {

class ErrorCapture {
public:
    ErrorCapture() {
        old_ = engine::Log::SetSink([this](engine::LogLevel level, const std::string& msg) {
            if (level == engine::LogLevel::Error) errors.push_back(msg);
        });
    }
    ~ErrorCapture() { engine::Log::SetSink(std::move(old_)); }
    std::vector<std::string> errors;

private:
    engine::Log::Sink old_;
};

void Put16(Bytes& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v));
    b.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(Bytes& b, std::uint32_t v) {
    Put16(b, v & 0xFFFFu);
    Put16(b, v >> 16);
}
void PutText(Bytes& b, const std::string& s) {
    b.insert(b.end(), s.begin(), s.end());
}

// One entry of a hand-made archive: its data as stored in the file and what its records declare.
struct RawEntry {
    std::string name;
    std::uint16_t method = 0; // 0 stored, 8 deflated
    Bytes data;               // as it lies in the file
    std::uint32_t crc = 0;
    std::uint32_t size = 0; // declared uncompressed size
};

RawEntry Stored(const std::string& name, const std::string& text) {
    RawEntry e{name, 0, Bytes(text.begin(), text.end())};
    e.crc = libdeflate_crc32(0, text.data(), text.size());
    e.size = static_cast<std::uint32_t>(text.size());
    return e;
}

RawEntry Deflated(const std::string& name, const std::string& text) {
    libdeflate_compressor* c = libdeflate_alloc_compressor(6);
    Bytes packed(libdeflate_deflate_compress_bound(c, text.size()));
    packed.resize(libdeflate_deflate_compress(c, text.data(), text.size(), packed.data(), packed.size()));
    libdeflate_free_compressor(c);
    RawEntry e{name, 8, packed};
    e.crc = libdeflate_crc32(0, text.data(), text.size());
    e.size = static_cast<std::uint32_t>(text.size());
    return e;
}

void PutCentral(Bytes& b, const RawEntry& e, std::uint32_t compSize, std::uint32_t headerOffset) {
    Put32(b, 0x02014b50u);
    Put16(b, 20);
    Put16(b, 20);
    Put16(b, 0);
    Put16(b, e.method);
    Put32(b, 0); // time and date
    Put32(b, e.crc);
    Put32(b, compSize);
    Put32(b, e.size);
    Put16(b, static_cast<std::uint32_t>(e.name.size()));
    Put32(b, 0); // extra and comment lengths
    Put32(b, 0); // disk, internal attributes
    Put32(b, 0); // external attributes
    Put32(b, headerOffset);
    PutText(b, e.name);
}

void PutEnd(Bytes& b, std::uint32_t count, std::uint32_t cdSize, std::uint32_t cdOffset,
            const Bytes& comment) {
    Put32(b, 0x06054b50u);
    Put32(b, 0);
    Put16(b, count);
    Put16(b, count);
    Put32(b, cdSize);
    Put32(b, cdOffset);
    Put16(b, static_cast<std::uint32_t>(comment.size()));
    b.insert(b.end(), comment.begin(), comment.end());
}

// A plain archive of the entries, as any zip writer makes it, ending in `comment`.
Bytes Archive(const std::vector<RawEntry>& entries, const Bytes& comment = {}) {
    Bytes b, cd;
    for (const RawEntry& e : entries) {
        const auto at = static_cast<std::uint32_t>(b.size());
        Put32(b, 0x04034b50u);
        Put16(b, 20);
        Put16(b, 0);
        Put16(b, e.method);
        Put32(b, 0);
        Put32(b, e.crc);
        Put32(b, static_cast<std::uint32_t>(e.data.size()));
        Put32(b, e.size);
        Put16(b, static_cast<std::uint32_t>(e.name.size()));
        Put16(b, 0);
        PutText(b, e.name);
        b.insert(b.end(), e.data.begin(), e.data.end());
        PutCentral(cd, e, static_cast<std::uint32_t>(e.data.size()), at);
    }
    const auto cdOffset = static_cast<std::uint32_t>(b.size());
    b.insert(b.end(), cd.begin(), cd.end());
    PutEnd(b, static_cast<std::uint32_t>(entries.size()), static_cast<std::uint32_t>(cd.size()), cdOffset,
           comment);
    return b;
}

const std::string kText(40, 'a');

// 193 bytes: one deflated entry, and an archive comment that holds a second directory and end
// record of its own. The fake directory repeats the entry's name, sizes and CRC but declares
// 4 GiB of compressed data. libzip takes the true directory, whose data is sound.
Bytes FakeEndRecordBundle() {
    const RawEntry entry = Deflated("a.txt", kText);
    const std::size_t fileSize = 193;
    const std::size_t plain = 30 + 5 + entry.data.size() + 46 + 5 + 22;
    const std::size_t fakeAt = fileSize - 22 - 51; // fake directory, then fake end record
    Bytes comment(fakeAt - plain, ' ');
    Bytes fakeDirectory;
    PutCentral(fakeDirectory, entry, 0xFFFFFFF0u, 0);
    comment.insert(comment.end(), fakeDirectory.begin(), fakeDirectory.end());
    Bytes fakeEnd;
    PutEnd(fakeEnd, 1, static_cast<std::uint32_t>(fakeDirectory.size()), static_cast<std::uint32_t>(fakeAt),
           {});
    comment.insert(comment.end(), fakeEnd.begin(), fakeEnd.end());
    return Archive({entry}, comment);
}

// A small bundle whose deflated text declares 256 MiB (in both its records), next to a sound one.
Bytes HugeDeclaredEntryBundle() {
    RawEntry huge = Deflated("assets/resfile/script/huge.txt", kText);
    huge.size = static_cast<std::uint32_t>(Bundle::kMaxAssetBytes);
    return Archive({huge, Stored("assets/resfile/script/ok.txt", "fine")});
}

fs::path WriteTemp(const Bytes& bytes, const std::string& file) {
    const auto* info = testing::UnitTest::GetInstance()->current_test_info();
    const fs::path dir = fs::path(BP_BUILD_DIR) / "test-tmp" / "engine_bundle" /
                         (std::string(info->name()) + "-" + std::to_string(getpid()));
    fs::create_directories(dir);
    const fs::path path = dir / file;
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return path;
}

// Peak resident memory of the process so far, in bytes.
long long PeakResident() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<long long>(usage.ru_maxrss) * 1024;
}

std::shared_ptr<Bundle> Open(const Bytes& bytes, bool fromFile, const std::string& name) {
    return fromFile ? Bundle::OpenFile(WriteTemp(bytes, name).string()) : Bundle::OpenMemory(bytes, name);
}

} // namespace

TEST(BundleSizes, AFakeEndRecordInTheCommentIsNotBelieved) {
    const Bytes bytes = FakeEndRecordBundle();
    ASSERT_EQ(bytes.size(), 193u);
    for (bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "file" : "memory");
        ErrorCapture log;
        auto bundle = Open(bytes, fromFile, "fake-end.ab");
        ASSERT_TRUE(bundle);
        ASSERT_EQ(bundle->AssetNames(), std::vector<std::string>{"a.txt"});
        std::string text;
        EXPECT_TRUE(bundle->ReadText("a.txt", text));
        EXPECT_EQ(text, kText);
        EXPECT_TRUE(log.errors.empty()) << log.errors.front();
    }
}

TEST(BundleSizes, AnEntryDeclaringMoreThanItsFileCanHoldFailsAloneWithoutTheMemory) {
    const Bytes bytes = HugeDeclaredEntryBundle();
    ASSERT_LT(bytes.size(), 400u);
    for (bool fromFile : {true, false}) {
        SCOPED_TRACE(fromFile ? "file" : "memory");
        auto bundle = Open(bytes, fromFile, "huge.ab");
        ASSERT_TRUE(bundle);
        const long long before = PeakResident();
        for (int i = 0; i < 2; ++i) {
            ErrorCapture log;
            Bytes got{1};
            std::string text = "x";
            EXPECT_FALSE(bundle->Read("assets/resfile/script/huge.txt", got));
            EXPECT_FALSE(bundle->ReadText("assets/resfile/script/huge.txt", text));
            EXPECT_TRUE(got.empty());
            EXPECT_TRUE(text.empty());
            ASSERT_EQ(log.errors.size(), 2u);
            EXPECT_NE(log.errors[0].find("huge.txt"), std::string::npos) << log.errors[0];
        }
        EXPECT_LT(PeakResident() - before, 64ll << 20) << "a read allocated what the entry declared";
        std::string text;
        EXPECT_TRUE(bundle->ReadText("assets/resfile/script/ok.txt", text));
        EXPECT_EQ(text, "fine");
    }
}
