#pragma once
// The sessions a store has read or written, kept in memory so that the check every request makes
// needs no database read. The table stays the truth: a session missing here is looked up there,
// and one that looks lapsed here is read again before it is dropped (another server on the same
// database may have used it since). Bounded: when full it starts empty again and refills from
// the table.
#include <cstdint>
#include <functional>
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
    // A minute's precision of last use is plenty, and a write on every request would cost more
    // than the request.
    static constexpr std::int64_t kTouchEverySec = 60;

    // The sessions table of a store, for Lookup.
    struct Table {
        std::function<bool(std::optional<Entry>&)> read; // the digest's row, if there is one
        std::function<bool()> drop;                      // deletes the digest's row
        std::function<bool(std::int64_t now, bool& gone)> touch; // sets its last use; gone: no row
    };
    // The player of a session used since idleBefore, from memory or else from the table; a lapsed
    // session is dropped from both. False only when the table failed.
    bool Lookup(const std::string& digest, std::int64_t idleBefore, std::int64_t now, const Table& table,
                std::optional<std::int32_t>& player);
    // A session the table has just stored, having dropped the player's lapsed ones.
    void Created(const std::string& digest, std::int32_t player, std::int64_t now, std::int64_t idleBefore);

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
