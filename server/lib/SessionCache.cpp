/*
 * Maps a session digest to its player through two maps under one mutex: digest to entry, and
 * player to digests, so that one player's lapsed sessions are found without a scan of the rest.
 * Lookup asks the first map, turns to the table's callbacks when the entry is absent, lapsed or
 * due a new last use, and then brings the maps into line. The mutex is held for each map operation
 * alone and not across a callback, so a slow table does not hold up other lookups.
 */
#include "server/lib/SessionCache.h"

#include <algorithm>

namespace gamesvr {

std::optional<SessionCache::Entry> SessionCache::Find(const std::string& digest) {
    std::lock_guard lock(mutex_);
    auto it = byDigest_.find(digest);
    if (it == byDigest_.end()) return std::nullopt;
    return it->second;
}

void SessionCache::Put(const std::string& digest, Entry entry) {
    std::lock_guard lock(mutex_);
    auto it = byDigest_.find(digest);
    if (it != byDigest_.end() && it->second.player == entry.player) {
        it->second = entry;
        return;
    }
    // The digest now belongs to another player: without this the old player's list would still
    // name it.
    if (it != byDigest_.end()) EraseLocked(digest);
    if (byDigest_.size() >= kMaxEntries) {
        byDigest_.clear();
        byPlayer_.clear();
    }
    byDigest_.emplace(digest, entry);
    byPlayer_[entry.player].push_back(digest);
}

void SessionCache::Clear() {
    std::lock_guard lock(mutex_);
    byDigest_.clear();
    byPlayer_.clear();
}

void SessionCache::Erase(const std::string& digest) {
    std::lock_guard lock(mutex_);
    EraseLocked(digest);
}

void SessionCache::EraseLocked(const std::string& digest) {
    auto it = byDigest_.find(digest);
    if (it == byDigest_.end()) return;
    // Looked up before the erase below, which destroys the entry that holds the player's number.
    auto player = byPlayer_.find(it->second.player);
    byDigest_.erase(it);
    if (player == byPlayer_.end()) return;
    auto& digests = player->second;
    digests.erase(std::remove(digests.begin(), digests.end(), digest), digests.end());
    if (digests.empty()) byPlayer_.erase(player);
}

void SessionCache::EraseLapsed(std::int32_t player, std::int64_t idleBefore) {
    std::lock_guard lock(mutex_);
    auto it = byPlayer_.find(player);
    if (it == byPlayer_.end()) return;
    // Collected first, because EraseLocked removes from the very list being walked and drops it
    // once empty.
    std::vector<std::string> lapsed;
    for (const auto& digest : it->second) {
        auto entry = byDigest_.find(digest);
        if (entry != byDigest_.end() && entry->second.lastSeen < idleBefore) lapsed.push_back(digest);
    }
    for (const auto& digest : lapsed)
        EraseLocked(digest);
}

bool SessionCache::Lookup(const std::string& digest, std::int64_t idleBefore, std::int64_t now,
                          const Table& table, std::optional<std::int32_t>& player) {
    player.reset();
    auto found = Find(digest);
    if (!found || found->lastSeen < idleBefore) {
        if (!table.read(found)) return false;
        if (!found) {
            Erase(digest);
            return true;
        }
        Put(digest, *found);
    }
    if (found->lastSeen < idleBefore) {
        Erase(digest);
        return table.drop();
    }
    player = found->player;
    // With lastSeen 1000, a request at 1059 writes nothing and one at 1060 touches the row.
    if (now - found->lastSeen < kTouchEverySec) return true;
    bool gone = false;
    if (!table.touch(now, gone)) return false;
    if (gone) { // dropped meanwhile as lapsed
        Erase(digest);
        player.reset();
    } else {
        Put(digest, {found->player, now});
    }
    return true;
}

void SessionCache::Created(const std::string& digest, std::int32_t player, std::int64_t now,
                           std::int64_t idleBefore) {
    EraseLapsed(player, idleBefore);
    Put(digest, {player, now});
}

} // namespace gamesvr
