/*
 * Checks the CRC-32 identifiers of names against zlib as an independent reference, first for free
 * text and then for the reserved keyword table. The one-shot, byte-by-byte and block forms must
 * agree. The last test races eight threads on the first use of a private table slot, then reads
 * the shared table from eight more.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>
#include <zlib.h>

#include "Runtime/Animation/kinetra/Crc32.h"

using namespace kinetra;

namespace
{
uint32_t ZlibCrc(const char* text)
{
    // The leading :: selects zlib's function; unqualified, the name would clash with the
    // kinetra::crc32 type brought in by the using directive.
    return (uint32_t)::crc32(0L, reinterpret_cast<const Bytef*>(text), (uInt)std::strlen(text));
}

class KinetraIdentifiers : public ::testing::Test
{
protected:
    void SetUp() override { crc32_table::init_table(); }
};
}

TEST_F(KinetraIdentifiers, ProcessCRC32IsTheStandardCrc32OfTheWholeText)
{
    // The last text has bytes above 0x7F, which would show up a checksum that sign-extends char.
    const char* texts[] = {"", "a", "T", "LeftFoot.WeightT", "Hips/Spine/Chest", "The quick brown fox jumps over the lazy dog",
                           "\xC3\xA9\xE2\x82\xAC"};
    for (const char* text : texts)
    {
        SCOPED_TRACE(text);
        EXPECT_EQ(ZlibCrc(text), processCRC32(text));
    }
    EXPECT_EQ(0u, processCRC32(""));
    EXPECT_NE(processCRC32("LeftFootWeightT"), processCRC32("LeftFoot.WeightT"));
}

TEST_F(KinetraIdentifiers, TheRunningChecksumMatchesTheOneShotForm)
{
    const char* text = "RightFoot.WeightR";
    kinetra::crc32 running;
    EXPECT_EQ(0u, running.checksum());
    for (const char* p = text; *p != 0; ++p)
        running.process_byte((uint8_t)*p);
    EXPECT_EQ(processCRC32(text), running.checksum());
    kinetra::crc32 block;
    block.process_block(text, std::strlen(text));
    EXPECT_EQ(running.checksum(), block.checksum());
}

TEST_F(KinetraIdentifiers, EveryKeywordHasTheIdentifierOfItsText)
{
    const ReserveKeyword* table = ReserveKeywordTable();
    // One enum value indexes the texts, the table and CRCKey, so the three must keep the same
    // order.
    for (int e = 0; e < kKeywordCount; ++e)
    {
        SCOPED_TRACE(detail::kKeywordTexts[e]);
        EXPECT_EQ(ZlibCrc(detail::kKeywordTexts[e]), CRCKey((eString)e));
        EXPECT_STREQ(detail::kKeywordTexts[e], table[e].m_Keyword);
    }
    EXPECT_STREQ("T", table[eT].m_Keyword);
    EXPECT_STREQ("GravityWeight", table[eGravityWeight].m_Keyword);
    EXPECT_STREQ("LeftFoot.WeightT", table[eLeftFootWeightT].m_Keyword);
    EXPECT_STREQ("DynamicCurve", table[eDynamicCurve].m_Keyword);
    // Fixed numbers catch a keyword inserted in the middle, which would shift those after it while
    // the loop above still passed.
    EXPECT_EQ(43, eGravityWeight);
    EXPECT_EQ(102, eDynamicCurve);
}

namespace
{
std::atomic<int> gBuilds(0);
void CountingInitializer(ReserveKeyword* table)
{
    gBuilds++;
    // Give the other callers time to pile up on the guard.
    std::this_thread::yield();
    detail::InitializeKeywordTable(table);
}
}

TEST_F(KinetraIdentifiers, ConcurrentFirstCallsBuildTheTableOnce)
{
    gBuilds = 0;
    // A private slot is needed because an earlier test may already have built the shared table.
    detail::KeywordTableSlot* slot = detail::CreateKeywordTableSlot();
    std::atomic<bool> go(false);
    std::vector<const ReserveKeyword*> results(8, nullptr);
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
    {
        threads.emplace_back([&, i]() {
            // The threads spin until all eight have been started, so that their calls overlap.
            while (!go.load())
                std::this_thread::yield();
            // The vector already has its full size and each thread writes its own element, so the
            // writes need no lock.
            results[i] = detail::ReserveKeywordTableIn(*slot, CountingInitializer);
        });
    }
    go = true;
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(1, gBuilds.load());
    for (const ReserveKeyword* table : results)
    {
        // Equal pointers show that the callers which lost the race received the winner's table.
        ASSERT_EQ(results[0], table);
        EXPECT_EQ(ZlibCrc("DynamicCurve"), table[eDynamicCurve].m_ID);
    }
    detail::DestroyKeywordTableSlot(slot);

    // The real table the same way.
    std::vector<uint32_t> ids(8, 0);
    // The joined thread objects must go first, as joining them again below would throw.
    threads.clear();
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&, i]() { ids[i] = CRCKey(eStateTime); });
    for (std::thread& t : threads)
        t.join();
    for (uint32_t id : ids)
        EXPECT_EQ(ZlibCrc("StateTime"), id);
}
