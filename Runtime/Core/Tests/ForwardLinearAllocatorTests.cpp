#include <gtest/gtest.h>

#include "Runtime/Core/Allocator/ForwardLinearAllocator.h"

#include <cstring>
#include <vector>

namespace
{
struct ForwardRequest
{
    size_t size;
    size_t alignment;
    size_t blocksAfter;
};

struct ForwardPiece
{
    unsigned char* data;
    size_t size;
    unsigned char fill;
};

/// Serves the requests, checks each address and block count, fills every
/// piece with its own byte and checks afterwards that no piece overwrote another.
void ServeAndCheck(ForwardLinearAllocator& arena, const std::vector<ForwardRequest>& requests)
{
    std::vector<ForwardPiece> pieces;
    for (size_t i = 0; i < requests.size(); ++i)
    {
        const ForwardRequest& request = requests[i];
        SCOPED_TRACE(i);
        unsigned char* data = static_cast<unsigned char*>(arena.allocate(request.size, request.alignment));
        ASSERT_NE(nullptr, data);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(data) % (request.alignment == 0 ? 1 : request.alignment));
        EXPECT_EQ(request.blocksAfter, arena.GetBlockCount());
        const unsigned char fill = (unsigned char)(i + 1);
        std::memset(data, fill, request.size);
        pieces.push_back({ data, request.size, fill });
    }
    for (const ForwardPiece& piece : pieces)
        for (size_t b = 0; b < piece.size; ++b)
            ASSERT_EQ(piece.fill, piece.data[b]) << "piece " << (int)piece.fill << " byte " << b;
}
}

TEST(ForwardLinearAllocator, ServesAlignedRequestsAndChainsBlocksWhenFull)
{
    struct Case
    {
        const char* name;
        size_t blockSize;
        std::vector<ForwardRequest> requests;
    };
    const Case cases[] = {
        { "packed in one block", 64, { { 16, 4, 1 }, { 16, 4, 1 }, { 32, 4, 1 } } },
        { "the next request chains a block", 64, { { 60, 4, 1 }, { 8, 4, 2 }, { 56, 1, 2 }, { 1, 1, 3 } } },
        { "alignment moves the position up", 64, { { 1, 1, 1 }, { 8, 8, 1 }, { 1, 1, 1 }, { 16, 16, 1 }, { 32, 32, 2 } } },
        { "larger than a block gets its own", 64, { { 8, 4, 1 }, { 200, 4, 2 }, { 8, 4, 3 } } },
        { "an alignment above the block's own", 256, { { 3, 1, 1 }, { 10, 128, 1 }, { 200, 256, 2 } } },
        { "zero sizes and alignment zero as one", 16, { { 0, 0, 1 }, { 16, 0, 1 }, { 0, 1, 1 }, { 1, 1, 2 } } },
        { "the tree renderers' blocks", 8192, { { 100, 4, 1 }, { 8000, 4, 1 }, { 100, 4, 2 } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ForwardLinearAllocator arena(c.blockSize, kMemTempAlloc);
        ServeAndCheck(arena, c.requests);
    }
}

TEST(ForwardLinearAllocator, ResetFreesEveryBlockAndLeavesItReusable)
{
    ForwardLinearAllocator arena(128, kMemTerrain);
    EXPECT_EQ(128u, arena.GetBlockSize());
    EXPECT_EQ((MemLabelIdentifier)kMemTerrain, arena.GetLabel());
    EXPECT_EQ(0u, arena.GetBlockCount());
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE(round);
        ServeAndCheck(arena, { { 100, 4, 1 }, { 100, 4, 2 }, { 300, 8, 3 } });
        EXPECT_EQ(128u + 128u + 300u, arena.GetReservedBytes());
        arena.reset();
        EXPECT_EQ(0u, arena.GetBlockCount());
        EXPECT_EQ(0u, arena.GetReservedBytes());
    }
    arena.reset();
    EXPECT_EQ(0u, arena.GetBlockCount());
}

TEST(ForwardLinearAllocator, RefusesBadAlignmentsAndImpossibleSizes)
{
    ForwardLinearAllocator arena(64, kMemTempAlloc);
    const size_t alignments[] = { 3, 6, 12, 100 };
    for (size_t alignment : alignments)
        EXPECT_EQ(nullptr, arena.allocate(8, alignment)) << alignment;
    EXPECT_EQ(nullptr, arena.allocate((size_t)-1, 4));
    EXPECT_EQ(nullptr, arena.allocate((size_t)-1 - 8, 64));
    EXPECT_EQ(0u, arena.GetBlockCount());
    // A refused request leaves the arena serving the next one.
    EXPECT_NE(nullptr, arena.allocate(8, 4));
    EXPECT_EQ(1u, arena.GetBlockCount());
}
