/*
 * Checks which passes the cache may answer by itself. Put records a pass for a player and chapter,
 * and Unchanged returns the recorded one only when the new pass adds no coin and no star to it.
 * The second test overfills the cache to see that it stays within its limit.
 */
#include <gtest/gtest.h>

#include "server/lib/PassCache.h"
#include "server/lib/PassInfo.h"

namespace gamesvr::test {
namespace {

TEST(PassCacheTest, OnlyAPassThatImprovesNothingKnownIsAnsweredAndWithWhatIsKept) {
    PassCache cache;
    cache.Put(7, StoredPass{3, "\x05", 2});
    struct Case {
        const char* what;
        std::int32_t player, chID;
        std::string coins;
        int stars;
        bool answered;
    };
    // Coins are compared bit by bit: \x05 holds bits 0 and 2, so \x01 adds nothing, while \x02 is
    // a new coin even though it comes with fewer stars.
    const Case cases[] = {
        {"the same pass", 7, 3, "\x05", 2, true},
        {"fewer coins and stars", 7, 3, "\x01", 1, true},
        {"no coins", 7, 3, "", 0, true},
        {"one more star", 7, 3, "\x05", 3, false},
        {"a coin not kept", 7, 3, "\x02", 0, false},
        {"a coin in a later group", 7, 3, std::string("\0\x01", 2), 0, false},
        {"another chapter", 7, 4, "", 0, false},
        {"another player", 8, 3, "", 0, false},
    };
    for (const Case& c : cases) {
        auto kept = cache.Unchanged(c.player, StoredPass{c.chID, c.coins, c.stars});
        EXPECT_EQ(kept.has_value(), c.answered) << c.what;
        if (kept) {
            // The answer is the kept pass, not the weaker one that was sent.
            EXPECT_EQ(PassInfo::Format(*kept), "\x05|2") << c.what;
        }
    }
    cache.Clear();
    EXPECT_FALSE(cache.Unchanged(7, StoredPass{3, "", 0}));
}

TEST(PassCacheTest, AFullCacheForgetsRatherThanGrowsAndStillAnswersOnlyWhatItKeeps) {
    PassCache cache;
    const std::size_t total = PassCache::kShards * PassCache::kMaxEntriesPerShard;
    // Each i gives its own player and chapter, for example 2500 gives player 2 and chapter 501, so
    // total + 1 different passes go in.
    for (std::size_t i = 0; i <= total; ++i)
        cache.Put(static_cast<std::int32_t>(i / 1000), StoredPass{static_cast<std::int32_t>(i % 1000 + 1), "", 1});
    std::size_t answered = 0;
    for (std::size_t i = 0; i <= total; ++i)
        answered += cache.Unchanged(static_cast<std::int32_t>(i / 1000),
                                    StoredPass{static_cast<std::int32_t>(i % 1000 + 1), "", 1})
                        .has_value();
    EXPECT_LE(answered, total) << "one entry more than it holds: a shard started over";
    EXPECT_GT(answered, 0u);
    EXPECT_TRUE(cache.Unchanged(static_cast<std::int32_t>(total / 1000),
                                StoredPass{static_cast<std::int32_t>(total % 1000 + 1), "", 0}))
        << "the last one put is kept";
}

} // namespace
} // namespace gamesvr::test
