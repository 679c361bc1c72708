/*
 * Checks the translation cache at two levels: a bounded store that drops the least recently used
 * text when full, and CMTResultCaches, which keeps language directions apart and is used from
 * several threads. A successful find counts as use, so the order of calls in these tests decides
 * which text goes next.
 */
#include "mt/mt_result_cache.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace qelt::mt {
namespace {

std::string text_of(std::size_t i) { return "text " + std::to_string(i); }

TEST(MtResultCacheTest, TheLeastRecentlyUsedTextMakesRoom) {
    MT_RESULT_CACHE cache;
    // Fills the cache exactly, so nothing is dropped yet and the next new text pushes one out.
    for (std::size_t i = 0; i < MT_RESULT_CACHE::capacity; ++i) cache.put(text_of(i), "t" + std::to_string(i));
    ASSERT_TRUE(cache.find(text_of(0)));  // refreshed: text 1 is now the oldest
    cache.put("one more", "new");
    EXPECT_TRUE(cache.find(text_of(0)));
    EXPECT_FALSE(cache.find(text_of(1)));
    EXPECT_EQ(*cache.find("one more"), "new");
    // Text 0 was refreshed and text 1 is gone, so text 2 is now the oldest.
    cache.put("another", "x");
    EXPECT_FALSE(cache.find(text_of(2)));
    for (std::size_t i = 3; i < MT_RESULT_CACHE::capacity; ++i) {
        const std::string* found = cache.find(text_of(i));
        ASSERT_TRUE(found) << i;
        EXPECT_EQ(*found, "t" + std::to_string(i));
    }
}

TEST(MtResultCacheTest, StoringAgainReplacesAndRefreshes) {
    MT_RESULT_CACHE cache;
    cache.put("a", "1");
    // Together with "a" this fills the cache exactly.
    for (std::size_t i = 0; i < MT_RESULT_CACHE::capacity - 1; ++i) cache.put(text_of(i), "t");
    cache.put("a", "2");  // now the newest, so text 0 goes next
    cache.put("b", "3");
    EXPECT_EQ(*cache.find("a"), "2");
    EXPECT_FALSE(cache.find(text_of(0)));
}

TEST(MtResultCacheTest, TextsAreComparedByteForByteAndDirectionsApart) {
    CMTResultCaches caches;
    caches.store_mt_result("en", "zh", "Hello", "你好");
    caches.store_mt_result("en", "ja", "Hello", "こんにちは");
    EXPECT_EQ(caches.find_cached_translation("en", "zh", "Hello"), "你好");
    EXPECT_EQ(caches.find_cached_translation("en", "ja", "Hello"), "こんにちは");
    for (const char* other : {"hello", "Hello ", "Hell", ""}) {
        SCOPED_TRACE(other);
        EXPECT_FALSE(caches.find_cached_translation("en", "zh", other));
    }
    EXPECT_FALSE(caches.find_cached_translation("zh", "en", "Hello"));
    caches.clear();
    EXPECT_FALSE(caches.find_cached_translation("en", "zh", "Hello"));
}

TEST(MtResultCacheTest, ReadersOnOtherThreadsSeeWholeEntries) {
    CMTResultCaches caches;
    std::atomic<bool> done = false;
    std::thread writer([&] {
        // Round numbers wrap at 4000, so each text is written five times, always with the same
        // translation. A mixed-up entry would show as a differing number.
        for (int round = 0; round < 20000; ++round)
            caches.store_mt_result("en", "zh", "text " + std::to_string(round % 4000), "translation " + std::to_string(round % 4000));
        done = true;
    });
    while (!done) {
        for (int i = 0; i < 4000; i += 97) {
            const auto found = caches.find_cached_translation("en", "zh", "text " + std::to_string(i));
            // A miss is allowed: the text may not have been written yet or may have been dropped.
            if (!found) continue;
            ASSERT_EQ(*found, "translation " + std::to_string(i));
        }
    }
    writer.join();
    // The last round is 19999, and 19999 % 4000 = 3999, so this is the newest entry and cannot
    // have been dropped.
    EXPECT_EQ(caches.find_cached_translation("en", "zh", "text 3999"), "translation 3999");
}

}  // namespace
}  // namespace qelt::mt
