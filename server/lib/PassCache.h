#pragma once
// The passes this server has stored, kept in memory so that a replay which improves nothing is
// answered without asking the store. What is stored only grows (the best stars, the union of the
// coins, the furthest chapter), so an entry can lag behind the store (another server on the same
// database) but never run ahead of it: a pass that improves on the entry still goes to the store,
// which merges it with what it holds, and the entry is brought up to date from its answer. A lagging
// entry only makes the reply, which the game does not read, show less than is stored. Every entry's
// next chapter is open, as a stored pass opens it. Bounded: a full shard starts empty again.
#include <array>
#include <cstdint>
#include <mutex>
#include <optional>
#include <unordered_map>

#include "server/lib/Storage.h"

namespace gamesvr {

class PassCache {
public:
    static constexpr std::size_t kShards = 16; // request threads rarely queue for one lock
    static constexpr std::size_t kMaxEntriesPerShard = 1 << 14; // 262 144 chapters of players in all

    // What is kept for the chapter when pass improves nothing known of it.
    std::optional<StoredPass> Unchanged(std::int32_t player, const StoredPass& pass);
    // kept is what the store answered for a pass of its chapter.
    void Put(std::int32_t player, const StoredPass& kept);
    void Clear();

private:
    struct Shard {
        std::mutex mutex;
        std::unordered_map<std::uint64_t, StoredPass> passes;
    };
    static std::uint64_t Key(std::int32_t player, std::int32_t chID);
    Shard& ShardOf(std::uint64_t key);

    std::array<Shard, kShards> shards_;
};

} // namespace gamesvr
