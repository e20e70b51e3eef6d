#pragma once
// The sessions a store has read or written, kept in memory so that the check every request makes
// needs no database read. The table stays the truth: a session missing here is looked up there,
// and one that looks lapsed here is read again before it is dropped (another server on the same
// database may have used it since). Bounded: when full it starts empty again and refills from
// the table.
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace gamesvr {

class SessionCache {
public:
    struct Entry {
        std::int32_t player = 0;
        std::int64_t lastSeen = 0;
    };
    static constexpr std::size_t kMaxEntries = 100000;

    std::optional<Entry> Find(const std::string& digest);
    void Put(const std::string& digest, Entry entry);
    void Erase(const std::string& digest);
    // Forgets the player's sessions unused since before idleBefore, as the table drops them.
    void EraseLapsed(std::int32_t player, std::int64_t idleBefore);
    void Clear();

private:
    void EraseLocked(const std::string& digest);

    std::mutex mutex_;
    std::unordered_map<std::string, Entry> byDigest_;
    std::unordered_map<std::int32_t, std::vector<std::string>> byPlayer_;
};

} // namespace gamesvr
