// The growth of a download buffer when memory is short: a buffer that cannot
// double still grows in large steps, so a long body is not copied once per piece.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/WebRequest/DownloadHandler.h"

namespace
{
/// A custom allocator that refuses any block above a size and counts the
/// bytes it copies when a block moves.
class CappedAllocator : public BaseAllocator
{
public:
    explicit CappedAllocator(size_t cap) : BaseAllocator("TEST_CAPPED"), m_Cap(cap) {}
    ~CappedAllocator() override
    {
        for (const auto& block : m_Blocks)
            std::free(block.first);
    }

    void* Allocate(size_t size, int) override
    {
        if (size > m_Cap)
            return nullptr;
        void* p = std::aligned_alloc(16, (size + 15) & ~size_t(15));
        if (p != nullptr)
            m_Blocks[p] = size;
        return p;
    }
    void* Reallocate(void* p, size_t size, int align) override
    {
        if (p == nullptr)
            return Allocate(size, align);
        void* moved = Allocate(size, align);
        if (moved == nullptr)
            return nullptr;
        const size_t old = m_Blocks[p];
        std::memcpy(moved, p, old < size ? old : size);
        copiedBytes += old;
        ++reallocations;
        Deallocate(p);
        return moved;
    }
    void Deallocate(void* p) override
    {
        if (m_Blocks.erase(p) != 0)
            std::free(p);
    }
    bool Contains(const void* p) const override { return m_Blocks.count(const_cast<void*>(p)) != 0; }
    size_t GetPtrSize(const void* p) const override
    {
        auto it = m_Blocks.find(const_cast<void*>(p));
        return it == m_Blocks.end() ? 0 : it->second;
    }

    size_t copiedBytes = 0;
    int reallocations = 0;

private:
    size_t m_Cap;
    std::map<void*, size_t> m_Blocks;
};

struct CustomLabel
{
    explicit CustomLabel(BaseAllocator* allocator) : label(GetMemoryManager().AddCustomAllocator(allocator)) {}
    ~CustomLabel() { GetMemoryManager().RemoveCustomAllocator(label); }
    MemLabelIdentifier label;
};
}

TEST(DownloadBuffer, GrowthThatCannotDoubleStaysGeometric)
{
    // Room for 2.5 MiB: doubling from 2 MiB fails, a smaller step still fits.
    const size_t kCap = 5u << 19;
    const size_t kPiece = 4096;
    CappedAllocator allocator(kCap);
    CustomLabel custom(&allocator);
    {
        DownloadBuffer buffer(custom.label);
        std::vector<uint8_t> piece(kPiece);
        uint64_t appended = 0;
        for (int i = 0; appended + kPiece <= kCap; ++i)
        {
            std::memset(piece.data(), i & 0xFF, kPiece);
            if (!buffer.Append(piece.data(), kPiece))
                break;
            appended += kPiece;
        }
        ASSERT_EQ(appended, buffer.Length());
        // Most of the room is used: only the last, smallest step may not have fitted.
        EXPECT_GE(buffer.Length(), kCap / 9 * 8);
        // Every byte landed in its place across the moves.
        for (uint64_t at = 0; at < buffer.Length(); at += kPiece)
            ASSERT_EQ((uint8_t)((at / kPiece) & 0xFF), buffer.Data()[at]) << at;
        // Geometric steps: a handful of moves, each copying what was there.
        EXPECT_LE(allocator.reallocations, 24);
        EXPECT_LE(allocator.copiedBytes, 4 * buffer.Length());
    }
}

TEST(DownloadBuffer, GrowthStepsAndRefusal)
{
    CappedAllocator allocator(1000);
    CustomLabel custom(&allocator);
    DownloadBuffer buffer(custom.label);
    const std::vector<uint8_t> bytes(1000, 7);
    struct Case
    {
        size_t append;
        bool taken;
        uint64_t capacity;
    };
    // 2x, else 1.5x, 1.25x or 1.125x of the capacity, never below the new
    // length; refused (the buffer unchanged) when none of them fits.
    const Case cases[] = {
        { 400, true, 400 },  { 100, true, 800 },  { 400, true, 1000 }, // 2x and 1.5x of 800 do not fit
        { 100, true, 1000 }, { 1, false, 1000 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.append);
        const uint64_t before = buffer.Length();
        EXPECT_EQ(c.taken, buffer.Append(bytes.data(), c.append));
        EXPECT_EQ(before + (c.taken ? c.append : 0), buffer.Length());
        EXPECT_EQ(c.capacity, buffer.Capacity());
    }
}
