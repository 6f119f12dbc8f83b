/*
 * Wraps a system allocator so that each block carries a header in front and one bit in a sparse
 * page tree. Allocate writes the header, then RegisterAllocation reads the size back from it,
 * updates the counters and sets the bit; Deallocate undoes this before the memory goes back.
 * AllocationPage registers, unregisters and tests with one address split: FindWindow picks the
 * tree by the upper 32 address bits, and the lower bits choose the path. Counters and trees share
 * one mutex, which nested calls lock again, so it must be recursive.
 */
#include "Runtime/Core/Allocator/OrvelDefaultAllocator.h"

#include <cstring>

#include "Runtime/Core/Allocator/AllocationHeader.h"
#include "Runtime/Core/Allocator/LowLevelDefaultAllocator.h"
#include "Runtime/Core/Logging/LogAssert.h"

// The page tree, indexed by address bits: level 1 by bits 25-31, level 2 by 18-24,
// level 3 by 13-17; a leaf word by bits 9-12 and its bit by bits 4-8.
template<class LLAllocator>
struct OrvelDefaultAllocator<LLAllocator>::Leaf
{
    // 16 words of 32 bits cover 512 granules of 16 bytes, which is 8 KiB per leaf.
    uint32_t m_Bits[16];
    uint32_t m_Count;
};

template<class LLAllocator>
struct OrvelDefaultAllocator<LLAllocator>::Level3
{
    // 32 leaves of 8 KiB cover 256 KiB; a level 2 node then covers 32 MiB and level 1 the full 4
    // GiB.
    Leaf* m_Children[32];
    // Counts the registered blocks below this node, not its non-null children; the node is freed
    // when it reaches zero.
    uint32_t m_Count;
};

template<class LLAllocator>
struct OrvelDefaultAllocator<LLAllocator>::Level2
{
    Level3* m_Children[128];
    uint32_t m_Count;
};

template<class LLAllocator>
struct OrvelDefaultAllocator<LLAllocator>::Level1
{
    Level2* m_Children[128];
    uint32_t m_Count;
};

namespace
{
// Added on registering and subtracted on unregistering, so both sides must use the same figure.
// GetOverheadSize reports the same number.
const size_t kBookKeepingPerAllocation = 23;

template<class Node>
Node* NewNode(size_t bytes, size_t& bookKeeping)
{
    // No field is set afterwards: the tree relies on zero-filled memory for null children and zero
    // counts.
    Node* node = (Node*)LowLevelCAllocate(1, bytes);
    if (node)
        bookKeeping += bytes;
    return node;
}

template<class Node>
void FreeNode(Node* node, size_t bytes, size_t& bookKeeping)
{
    LowLevelAllocator::Free(node, bytes);
    bookKeeping -= bytes;
}
}

template<class LLAllocator>
OrvelDefaultAllocator<LLAllocator>::OrvelDefaultAllocator(const char* name)
    : BaseAllocator(name)
    , m_ExtraPageAllocations(nullptr)
    , m_ExtraPageAllocationCount(0)
    , m_ExtraPageAllocationCapacity(0)
{
    // Nodes are allocated, freed and accounted by these constants rather than by sizeof, so a
    // changed struct must fail here. A leaf only has to fit in its constant.
    static_assert(sizeof(Level1) == kLevel1NodeBytes && sizeof(Level2) == kLevel2NodeBytes, "page tree node layout");
    static_assert(sizeof(Level3) == kLevel3NodeBytes && sizeof(Leaf) <= kLeafNodeBytes, "page tree node layout");
    for (PageAllocationElement& element : m_PageAllocationList)
    {
        element.m_HighBits = 0;
        element.m_PageAllocations = nullptr;
    }
}

template<class LLAllocator>
OrvelDefaultAllocator<LLAllocator>::~OrvelDefaultAllocator()
{
    Mutex::AutoLock lock(m_AllocLock);
    // Frees bottom-up, because a node's child pointers must be read before the node itself goes.
    auto freeTree = [this](PageAllocationElement& element)
    {
        Level1* l1 = element.m_PageAllocations;
        if (l1 == nullptr)
            return;
        for (Level2* l2 : l1->m_Children)
        {
            if (l2 == nullptr)
                continue;
            for (Level3* l3 : l2->m_Children)
            {
                if (l3 == nullptr)
                    continue;
                for (Leaf* leaf : l3->m_Children)
                    if (leaf)
                        FreeNode(leaf, kLeafNodeBytes, m_BookKeepingMemoryUsage);
                FreeNode(l3, kLevel3NodeBytes, m_BookKeepingMemoryUsage);
            }
            FreeNode(l2, kLevel2NodeBytes, m_BookKeepingMemoryUsage);
        }
        FreeNode(l1, kLevel1NodeBytes, m_BookKeepingMemoryUsage);
        element.m_PageAllocations = nullptr;
    };
    for (PageAllocationElement& element : m_PageAllocationList)
        freeTree(element);
    for (int i = 0; i < m_ExtraPageAllocationCount; ++i)
        freeTree(m_ExtraPageAllocations[i]);
    LLAllocator::Free(m_ExtraPageAllocations, m_ExtraPageAllocationCapacity * sizeof(PageAllocationElement));
}

template<class LLAllocator>
void* OrvelDefaultAllocator<LLAllocator>::AddHeaderAndFooter(void* raw, size_t size, int align) const
{
    return AllocationHeader::Write(raw, size, align);
}

template<class LLAllocator>
void* OrvelDefaultAllocator<LLAllocator>::Allocate(size_t size, int align)
{
    // Keeps size plus alignment plus header from wrapping around, which would yield a tiny raw
    // block for a huge request.
    if (size > SIZE_MAX - (size_t)align - AllocationHeader::kHeaderSize)
        return nullptr;
    void* raw = LLAllocator::Malloc(AllocationHeader::GetRawSize(size, align));
    if (raw == nullptr)
        return nullptr;
    void* p = AddHeaderAndFooter(raw, size, align);
    // Must follow the header write, since registration reads the size from the header.
    RegisterAllocation(p);
    return p;
}

template<class LLAllocator>
void OrvelDefaultAllocator<LLAllocator>::Deallocate(void* p)
{
    if (p == nullptr)
        return;
    void* raw = AllocationHeader::GetRaw(p);
    const size_t size = AllocationHeader::GetSize(p);
    // Comes before the free: the header is still readable, and once the memory is released another
    // thread could receive and register the same address.
    RegisterDeallocation(p);
    LLAllocator::Free(raw, size);
}

template<class LLAllocator>
void* OrvelDefaultAllocator<LLAllocator>::Reallocate(void* p, size_t size, int align)
{
    if (p == nullptr)
        return Allocate(size, align);
    if (size > SIZE_MAX - (size_t)align - AllocationHeader::kHeaderSize)
        return nullptr;

    const size_t oldSize = AllocationHeader::GetSize(p);
    const size_t oldOffset = AllocationHeader::GetPadding(p) + AllocationHeader::kHeaderSize;
    void* oldRaw = AllocationHeader::GetRaw(p);

    // The kept bytes must survive the system reallocation at their old offset.
    const size_t kept = oldSize < size ? oldSize : size;
    size_t rawSize = AllocationHeader::GetRawSize(size, align);
    // The system copies only what fits in the new raw size, so that must reach the end of the kept
    // bytes at their old place. With an old offset of 64 and 100 kept bytes it is at least 164,
    // even if the new layout needs less.
    if (rawSize < oldOffset + kept)
        rawSize = oldOffset + kept;

    // Done before the system call, which may release the old address and its header.
    RegisterDeallocation(p);
    char* raw = (char*)LLAllocator::Realloc(oldRaw, rawSize, oldSize);
    if (raw == nullptr)
    {
        // The system keeps the old block: so do we.
        RegisterAllocation(p);
        return nullptr;
    }

    const size_t newOffset = AllocationHeader::GetPaddingForRaw(raw, align) + AllocationHeader::kHeaderSize;
    // The new raw address or alignment can change the padding. The bytes move before the header is
    // written, as the new header could otherwise overwrite them; memmove is needed because the two
    // ranges can overlap.
    if (newOffset != oldOffset)
        memmove(raw + newOffset, raw + oldOffset, kept);
    void* q = AddHeaderAndFooter(raw, size, align);
    RegisterAllocation(q);
    return q;
}

template<class LLAllocator>
bool OrvelDefaultAllocator<LLAllocator>::Contains(const void* p) const
{
    // The cast only lets the test share AllocationPage: kTest creates no window or node and
    // changes no bit.
    return const_cast<OrvelDefaultAllocator*>(this)->template AllocationPage<kTest>(p);
}

template<class LLAllocator>
size_t OrvelDefaultAllocator<LLAllocator>::GetPtrSize(const void* p) const
{
    return AllocationHeader::GetSize(p);
}

template<class LLAllocator>
void OrvelDefaultAllocator<LLAllocator>::RegisterAllocation(const void* p)
{
    Mutex::AutoLock lock(m_AllocLock);
    const size_t size = AllocationHeader::GetSize(p);
    m_TotalAllocatedBytes += size;
    m_BookKeepingMemoryUsage += kBookKeepingPerAllocation;
    if (m_TotalAllocatedBytes > m_PeakAllocatedBytes)
        m_PeakAllocatedBytes = m_TotalAllocatedBytes;
    m_NumAllocations++;
    m_TotalReservedBytes += size + kBookKeepingPerAllocation;
    AllocationPage<kRegister>(p);
}

template<class LLAllocator>
void OrvelDefaultAllocator<LLAllocator>::RegisterDeallocation(const void* p)
{
    Mutex::AutoLock lock(m_AllocLock);
    const size_t size = AllocationHeader::GetSize(p);
    m_TotalAllocatedBytes -= size;
    m_BookKeepingMemoryUsage -= kBookKeepingPerAllocation;
    m_NumAllocations--;
    m_TotalReservedBytes -= size + kBookKeepingPerAllocation;
    AllocationPage<kUnregister>(p);
}

// A slot whose tree is null counts as free, whatever its upper half says. The returned pointer may
// point into the growable array, so it holds only while the mutex is held and no window is added.
template<class LLAllocator>
typename OrvelDefaultAllocator<LLAllocator>::PageAllocationElement*
OrvelDefaultAllocator<LLAllocator>::FindWindow(uint32_t highBits, bool create)
{
    // Every window, including the one of addresses below 4 GiB, is matched by its upper
    // half, so that two windows never share a tree.
    for (PageAllocationElement& element : m_PageAllocationList)
        if (element.m_PageAllocations && element.m_HighBits == highBits)
            return &element;
    for (int i = 0; i < m_ExtraPageAllocationCount; ++i)
        if (m_ExtraPageAllocations[i].m_PageAllocations && m_ExtraPageAllocations[i].m_HighBits == highBits)
            return &m_ExtraPageAllocations[i];
    if (!create)
        return nullptr;

    // Slots emptied by earlier unregistering are reused before the extra array is touched.
    for (PageAllocationElement& element : m_PageAllocationList)
        if (element.m_PageAllocations == nullptr)
        {
            element.m_HighBits = highBits;
            return &element;
        }

    DebugStringToFile("Using memoryadresses from more that 16GB of memory", 0, "", 121, 1);
    for (int i = 0; i < m_ExtraPageAllocationCount; ++i)
        if (m_ExtraPageAllocations[i].m_PageAllocations == nullptr)
        {
            m_ExtraPageAllocations[i].m_HighBits = highBits;
            return &m_ExtraPageAllocations[i];
        }
    if (m_ExtraPageAllocationCount == m_ExtraPageAllocationCapacity)
    {
        // Capacity goes 0, 8, 16, 32 and so on; if growing fails, the old array and its capacity
        // stay in force.
        const int capacity = m_ExtraPageAllocationCapacity ? m_ExtraPageAllocationCapacity * 2 : 8;
        void* grown = LLAllocator::Realloc(m_ExtraPageAllocations, capacity * sizeof(PageAllocationElement),
                                           m_ExtraPageAllocationCapacity * sizeof(PageAllocationElement));
        if (grown == nullptr)
            return nullptr;
        m_ExtraPageAllocations = (PageAllocationElement*)grown;
        m_ExtraPageAllocationCapacity = capacity;
    }
    PageAllocationElement& element = m_ExtraPageAllocations[m_ExtraPageAllocationCount++];
    element.m_HighBits = highBits;
    element.m_PageAllocations = nullptr;
    return &element;
}

template<class LLAllocator>
template<typename OrvelDefaultAllocator<LLAllocator>::RequestType requestType>
bool OrvelDefaultAllocator<LLAllocator>::AllocationPage(const void* p)
{
    Mutex::AutoLock lock(m_AllocLock);
    // For address 0x106144E90 the upper half is 1, i1 is 3, i2 is 5, i3 is 2, the word is 7 and
    // the bit is 1 << 9.
    const uint64_t address = (uint64_t)(uintptr_t)p;
    const uint32_t highBits = (uint32_t)(address >> 32);
    const uint32_t i1 = (uint32_t)(address >> 25) & 127;
    const uint32_t i2 = (uint32_t)(address >> 18) & 127;
    const uint32_t i3 = (uint32_t)(address >> 13) & 31;
    const uint32_t word = (uint32_t)(address >> 9) & 15;
    const uint32_t bit = 1u << ((address >> 4) & 31);

    // Only registering may claim a window; testing or unregistering an address in an unknown
    // window returns false.
    PageAllocationElement* window = FindWindow(highBits, requestType == kRegister);
    if (window == nullptr)
        return false;

    if (requestType == kRegister)
    {
        size_t& bookKeeping = m_BookKeepingMemoryUsage;
        // References to the parent's slots, so that assigning a new node also links it into the
        // tree.
        Level1*& l1 = window->m_PageAllocations;
        if (l1 == nullptr && (l1 = NewNode<Level1>(kLevel1NodeBytes, bookKeeping)) == nullptr)
            return false;
        Level2*& l2 = l1->m_Children[i1];
        if (l2 == nullptr && (l2 = NewNode<Level2>(kLevel2NodeBytes, bookKeeping)) == nullptr)
            return false;
        Level3*& l3 = l2->m_Children[i2];
        if (l3 == nullptr && (l3 = NewNode<Level3>(kLevel3NodeBytes, bookKeeping)) == nullptr)
            return false;
        Leaf*& leaf = l3->m_Children[i3];
        if (leaf == nullptr && (leaf = NewNode<Leaf>(kLeafNodeBytes, bookKeeping)) == nullptr)
            return false;
        // The counts stay as they are, so a granule registered twice still needs just one
        // unregister.
        if (leaf->m_Bits[word] & bit)
            return true; // already registered
        leaf->m_Bits[word] |= bit;
        // The counts rise only after the whole path exists, so a failed node allocation leaves
        // them unchanged.
        leaf->m_Count++;
        l3->m_Count++;
        l2->m_Count++;
        l1->m_Count++;
        return true;
    }

    Level1* l1 = window->m_PageAllocations;
    Level2* l2 = l1 ? l1->m_Children[i1] : nullptr;
    Level3* l3 = l2 ? l2->m_Children[i2] : nullptr;
    Leaf* leaf = l3 ? l3->m_Children[i3] : nullptr;
    if (leaf == nullptr || (leaf->m_Bits[word] & bit) == 0)
        return false;
    if (requestType == kTest)
        return true;

    // Unregister: clear the bit and free every node of the path that becomes empty, leaf first.
    leaf->m_Bits[word] &= ~bit;
    if (--leaf->m_Count == 0)
    {
        FreeNode(leaf, kLeafNodeBytes, m_BookKeepingMemoryUsage);
        l3->m_Children[i3] = nullptr;
    }
    // Each block counts once on every level, so a parent can reach zero only when its child just
    // did and has been freed.
    if (--l3->m_Count == 0)
    {
        FreeNode(l3, kLevel3NodeBytes, m_BookKeepingMemoryUsage);
        l2->m_Children[i2] = nullptr;
    }
    if (--l2->m_Count == 0)
    {
        FreeNode(l2, kLevel2NodeBytes, m_BookKeepingMemoryUsage);
        l1->m_Children[i1] = nullptr;
    }
    if (--l1->m_Count == 0)
    {
        FreeNode(l1, kLevel1NodeBytes, m_BookKeepingMemoryUsage);
        // A null tree makes the slot free for FindWindow to give to another window.
        window->m_PageAllocations = nullptr;
    }
    return true;
}

template<class LLAllocator>
int OrvelDefaultAllocator<LLAllocator>::GetPageWindowCount() const
{
    Mutex::AutoLock lock(m_AllocLock);
    int count = 0;
    // Counts trees rather than slots, because emptied slots stay in the extra array.
    for (const PageAllocationElement& element : m_PageAllocationList)
        if (element.m_PageAllocations)
            ++count;
    for (int i = 0; i < m_ExtraPageAllocationCount; ++i)
        if (m_ExtraPageAllocations[i].m_PageAllocations)
            ++count;
    return count;
}

template class OrvelDefaultAllocator<LowLevelAllocator>;
// Instantiating the class does not instantiate its member templates, so each request type is named
// here.
template bool OrvelDefaultAllocator<LowLevelAllocator>::AllocationPage<OrvelDefaultAllocator<LowLevelAllocator>::kRegister>(const void*);
template bool OrvelDefaultAllocator<LowLevelAllocator>::AllocationPage<OrvelDefaultAllocator<LowLevelAllocator>::kUnregister>(const void*);
template bool OrvelDefaultAllocator<LowLevelAllocator>::AllocationPage<OrvelDefaultAllocator<LowLevelAllocator>::kTest>(const void*);
