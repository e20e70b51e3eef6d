/*
 * Keeps stored passes in sharded hash maps, each under its own mutex: a lookup and a store both
 * derive one 64-bit key from player and chapter, pick the shard from it and lock only that one.
 */
#include "server/lib/PassCache.h"

#include "server/lib/PassInfo.h"

namespace gamesvr {

std::uint64_t PassCache::Key(std::int32_t player, std::int32_t chID) {
    // Going through unsigned 32 bits keeps a negative chapter from spilling into the player's
    // half: player 1, chapter 2 gives 0x100000002.
    return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(player)) << 32) |
           static_cast<std::uint32_t>(chID);
}

PassCache::Shard& PassCache::ShardOf(std::uint64_t key) {
    // a player's chapters spread over the shards as much as different players do
    return shards_[(key ^ (key >> 32)) % kShards];
}

std::optional<StoredPass> PassCache::Unchanged(std::int32_t player, const StoredPass& pass) {
    std::uint64_t key = Key(player, pass.chID);
    Shard& shard = ShardOf(key);
    std::lock_guard lock(shard.mutex);
    auto it = shard.passes.find(key);
    if (it == shard.passes.end() || PassInfo::Improves(it->second, pass)) return std::nullopt;
    return it->second;
}

void PassCache::Put(std::int32_t player, const StoredPass& kept) {
    std::uint64_t key = Key(player, kept.chID);
    Shard& shard = ShardOf(key);
    std::lock_guard lock(shard.mutex);
    // Replacing a known key adds no entry, so a full shard is emptied only for a new one.
    if (shard.passes.size() >= kMaxEntriesPerShard && !shard.passes.count(key)) shard.passes.clear();
    shard.passes[key] = kept;
}

void PassCache::Clear() {
    for (Shard& shard : shards_) {
        std::lock_guard lock(shard.mutex);
        shard.passes.clear();
    }
}

} // namespace gamesvr
