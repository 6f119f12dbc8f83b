/*
 * Checks the core containers and string: how capacity grows, which allocator holds the memory, who
 * owns it and how elements are constructed and destroyed. Memory labels tie the cases together: a
 * container is made with a label, and the test asks that label's allocator whether it holds the
 * container's data. Helper element types count live objects or detect assignment to raw storage,
 * so that mistakes show up as numbers. The cases for sorted_vector and vector_map cover order,
 * duplicates and return values, and the last one covers where string memory comes from on
 * different threads.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Allocator/TLSAllocator.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Containers/sorted_vector.h"
#include "Runtime/Core/Containers/vector_map.h"
#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Core/Tests/FailingAllocator.h"
#include "Runtime/Core/Tests/SystemHeapTestSupport.h"

#include <cstdint>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace
{
// The allocator behind a label, for asking through HeldBy whether a pointer came from it.
BaseAllocator* AllocatorOf(MemLabelIdentifier label) { return GetMemoryManager().GetAllocator(label); }

// Copies the contents into a std::vector, which can be compared with a literal list and is printed
// when a check fails.
template<class T>
std::vector<T> Elements(const dynamic_array<T>& array)
{
    return std::vector<T>(array.begin(), array.end());
}
}

TEST(DynamicArray, PushBackDoublesFromOne)
{
    dynamic_array<int> array(kMemTexture);
    EXPECT_EQ(array.capacity(), 0u);
    EXPECT_EQ(array.data(), nullptr);
    // Entry i is the capacity after i + 1 elements: the third doubles 2 to 4, the fourth still
    // fits, and the ninth doubles 8 to 16.
    const size_t expected[] = { 1, 2, 4, 4, 8, 8, 8, 8, 16 };
    for (int i = 0; i < 9; ++i)
    {
        array.push_back(i);
        EXPECT_EQ(array.capacity(), expected[i]) << "after " << i + 1 << " elements";
    }
    EXPECT_TRUE(HeldBy(AllocatorOf(kMemTexture), array.data()));
    EXPECT_EQ(array.get_memory_label(), kMemTexture);
    EXPECT_EQ(array.back(), 8);

    array.push_back_construct() = 42;
    EXPECT_EQ(array.size(), 10u);
    EXPECT_EQ(array[9], 42);

    array.push_back(array[0]); // an element of the array itself, across a reallocation
    // The array has 11 elements here and reaches 17, so the last push outgrows the capacity of 16.
    // Its argument still refers to the old buffer, so the value must be taken before that buffer
    // is released.
    for (int i = 0; i < 6; ++i)
        array.push_back(array[0]);
    EXPECT_EQ(array.back(), 0);
}

TEST(DynamicArray, InsertGrowsToTheLargerOfDoubleAndTheNewSize)
{
    dynamic_array<int> array;
    array.reserve(4);
    const int start[] = { 1, 2, 3 };
    array.insert(array.begin(), start, start + 3);
    ASSERT_EQ(array.capacity(), 4u);

    const int five[] = { 10, 11, 12, 13, 14 };
    // Three elements and five new ones need 8, which is also double the capacity of 4. The buffer
    // moves, so the old iterators are invalid and the returned one must point to the first new
    // element in the new buffer.
    int* first = array.insert(array.begin() + 1, five, five + 5);
    EXPECT_EQ(array.capacity(), 8u);
    EXPECT_EQ(first, array.begin() + 1);
    EXPECT_EQ(Elements(array), (std::vector<int>{ 1, 10, 11, 12, 13, 14, 2, 3 }));

    const int many[] = { 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
    array.insert(array.end(), many, many + 20); // 28 elements: more than double
    EXPECT_EQ(array.capacity(), 28u);

    // The array is full at 28, so this insert reallocates while its argument lies inside the old
    // buffer. The value 11 must survive that. The front then reads 11, 1, 10, 11, which the two
    // erases below take apart.
    array.insert(array.begin(), array[2]);
    EXPECT_EQ(array[0], 11);
    array.erase(array.begin(), array.begin() + 2);
    EXPECT_EQ(array[0], 10);
    array.erase(array.begin());
    EXPECT_EQ(array[0], 11);
}

TEST(DynamicArray, ResizeInitializedGrowsExactlyOrByDoubling)
{
    struct Case { size_t capacity; bool grow; size_t n; size_t expectedCapacity; };
    // In turn: without grow the capacity becomes exactly 10; doubling 8 gives 16; doubling 4 gives
    // only 8, too few, so the size wins; and 6 elements fit into 8, so nothing changes.
    const Case cases[] = { { 4, false, 10, 10 }, { 8, true, 10, 16 }, { 4, true, 10, 10 }, { 8, true, 6, 8 } };
    for (const Case& c : cases)
    {
        dynamic_array<short> array;
        array.reserve(c.capacity);
        array.push_back(7);
        array.resize_initialized(c.n, 3, c.grow);
        EXPECT_EQ(array.capacity(), c.expectedCapacity);
        ASSERT_EQ(array.size(), c.n);
        EXPECT_EQ(array[0], 7);
        for (size_t i = 1; i < c.n; ++i)
            ASSERT_EQ(array[i], 3);
    }
    // Five elements of value 9. Making the array smaller drops elements but keeps the capacity.
    dynamic_array<short> array(5, 9);
    array.resize_initialized(2);
    EXPECT_EQ(array.size(), 2u);
    EXPECT_EQ(array.capacity(), 5u);
    array.reserve(3); // never shrinks
    EXPECT_EQ(array.capacity(), 5u);
}

// An element that notices being assigned to while never constructed (its
// release of the old value would read garbage, as a counted string's does).
struct ConstructionWitness
{
    static constexpr uint32_t kAlive = 0x600DF00Du;
    static int s_AssignedUnconstructed;
    uint32_t alive;
    int value;

    ConstructionWitness(int v = 0) : alive(kAlive), value(v) {}
    ConstructionWitness(const ConstructionWitness& other) : alive(kAlive), value(other.value) {}
    ConstructionWitness& operator=(const ConstructionWitness& other)
    {
        // Raw storage does not hold the mark, so an assignment to it is counted. The mark is then
        // set, so that one mistake is not counted again on the next assignment.
        if (alive != kAlive)
            ++s_AssignedUnconstructed;
        alive = kAlive;
        value = other.value;
        return *this;
    }
};
int ConstructionWitness::s_AssignedUnconstructed = 0;

TEST(DynamicArray, NewElementsAreConstructedInTheirRawStorage)
{
    ConstructionWitness::s_AssignedUnconstructed = 0;
    dynamic_array<ConstructionWitness> array(kMemDefault);
    array.reserve(8);
    std::memset((void*)array.data(), 0xAB, 8 * sizeof(ConstructionWitness)); // spare capacity is raw storage
    // All five elements fit into the reserved 8, so no reallocation replaces the filled buffer. A
    // slot that was assigned instead of constructed would read 0xABABABAB as its mark and be
    // counted.
    array.push_back(ConstructionWitness(7));
    array.resize_initialized(5, ConstructionWitness(3));
    EXPECT_EQ(0, ConstructionWitness::s_AssignedUnconstructed);
    ASSERT_EQ(5u, array.size());
    EXPECT_EQ(7, array[0].value);
    EXPECT_EQ(3, array[4].value);
    EXPECT_EQ(ConstructionWitness::kAlive, array[4].alive);
}

namespace
{
// An element owning a heap block, as a counted string does: every element
// made must be destroyed exactly once, and copies must own copies.
struct OwningElement
{
    // Objects that exist now: every constructor adds one and the destructor takes one away, so a
    // leak or a double destruction shifts the count.
    static int s_Live;
    explicit OwningElement(int v = 0) : value(new int(v)) { ++s_Live; }
    OwningElement(const OwningElement& other) : value(new int(*other.value)) { ++s_Live; }
    // The source gives up its block but still counts as live, because its destructor has yet to
    // run; deleting the null pointer there does nothing.
    OwningElement(OwningElement&& other) noexcept : value(other.value)
    {
        other.value = nullptr;
        ++s_Live;
    }
    // Writes into the block already held, so both sides must still own one. An element that was
    // moved from has none.
    OwningElement& operator=(const OwningElement& other)
    {
        *value = *other.value;
        return *this;
    }
    // The old block passes to the source, whose destructor frees it. No object is made or
    // destroyed, so the count stays.
    OwningElement& operator=(OwningElement&& other) noexcept
    {
        std::swap(value, other.value);
        return *this;
    }
    ~OwningElement()
    {
        delete value;
        --s_Live;
    }
    int* value;
};
int OwningElement::s_Live = 0;

std::vector<int> Values(const dynamic_array<OwningElement>& array)
{
    std::vector<int> values;
    for (const OwningElement& element : array)
        values.push_back(*element.value);
    return values;
}
}

TEST(DynamicArray, ElementsThatOwnMemoryAreCopiedMovedAndDestroyed)
{
    OwningElement::s_Live = 0;
    {
        dynamic_array<OwningElement> array(kMemDefault);
        for (int i = 0; i < 5; ++i)
            array.push_back(OwningElement(i)); // grows 1, 2, 4, 8: moved each time
        // The temporaries and the moved-from elements of each outgrown buffer must all be
        // destroyed by now, which leaves five.
        EXPECT_EQ(5, OwningElement::s_Live);
        const OwningElement inserted[] = {OwningElement(10), OwningElement(11)};
        // Seven elements fit into the capacity of 8, so the tail is shifted inside the same buffer
        // instead of being moved to a new one.
        array.insert(array.begin() + 1, inserted, inserted + 2);
        EXPECT_EQ((std::vector<int>{0, 10, 11, 1, 2, 3, 4}), Values(array));
        // Removes positions 2 and 3, the values 11 and 1, and closes the gap.
        array.erase(array.begin() + 2, array.begin() + 4);
        EXPECT_EQ((std::vector<int>{0, 10, 2, 3, 4}), Values(array));
        array.pop_back();
        // Four elements are left after pop_back; shrinking to two has to destroy the other two.
        array.resize_initialized(2);
        EXPECT_EQ(2 + 2, OwningElement::s_Live) << "the array's two and the two inserted";

        dynamic_array<OwningElement> copy(array);
        *copy[0].value = 99;
        EXPECT_EQ((std::vector<int>{0, 10}), Values(array)) << "a copy owns copies";
        copy.assign(inserted, inserted + 2);
        EXPECT_EQ((std::vector<int>{10, 11}), Values(copy));
        EXPECT_EQ(2 + 2 + 2, OwningElement::s_Live);
        copy.clear();
        EXPECT_EQ(2 + 2, OwningElement::s_Live);
        // The count stays at four: two inserted and two now in copy, so no live element remains in
        // the source.
        copy = std::move(array);
        EXPECT_EQ((std::vector<int>{0, 10}), Values(copy));
        EXPECT_EQ(2 + 2, OwningElement::s_Live);
    }
    EXPECT_EQ(0, OwningElement::s_Live) << "the destructor destroys the elements";
}

TEST(DynamicArray, LentMemoryIsCopiedOnGrowthAndNeverFreed)
{
    int lent[4] = { 1, 2, 3, 4 };
    BaseAllocator* gfx = AllocatorOf(kMemTexture);
    // Compared again after the scope, to show that the block allocated on growth went back to the
    // allocator.
    const size_t before = gfx->GetAllocatedMemorySize();
    {
        dynamic_array<int> array(kMemTexture);
        // The capacity equals the number of lent elements, so the very next push has to grow, from
        // 4 to 8.
        array.assign_external(lent, 4);
        EXPECT_FALSE(array.owns_data());
        EXPECT_EQ(array.capacity(), 4u);
        array[0] = 10; // lent memory is written in place until the array grows
        EXPECT_EQ(lent[0], 10);

        array.push_back(5);
        EXPECT_TRUE(array.owns_data());
        EXPECT_EQ(array.capacity(), 8u);
        EXPECT_NE(array.data(), lent);
        EXPECT_EQ(Elements(array), (std::vector<int>{ 10, 2, 3, 4, 5 }));
        EXPECT_TRUE(HeldBy(gfx, array.data()));
        // The array now has a block of its own, so writes no longer reach the lent memory.
        array[1] = 99;
        EXPECT_EQ(lent[1], 2);
    }
    EXPECT_EQ(gfx->GetAllocatedMemorySize(), before);

    dynamic_array<int> untouched(kMemTexture);
    untouched.assign_external(lent, 4);
    // Destroying an array that never grew leaves the lent memory alone.
}

TEST(DynamicArray, CopiesAndMovesKeepTheLabel)
{
    dynamic_array<int> a(kMemTypeTree);
    for (int i = 0; i < 5; ++i)
        a.push_back(i);
    dynamic_array<int> copy(a);
    EXPECT_EQ(copy.get_memory_label(), kMemTypeTree);
    EXPECT_EQ(Elements(copy), Elements(a));
    EXPECT_NE(copy.data(), a.data());
    EXPECT_TRUE(HeldBy(AllocatorOf(kMemTypeTree), copy.data()));

    dynamic_array<int> moved(std::move(copy));
    // The move takes over the buffer and leaves the source with none.
    EXPECT_EQ(copy.data(), nullptr);
    EXPECT_EQ(moved.size(), 5u);
    dynamic_array<int> assigned;
    assigned = moved;
    assigned = std::move(moved);
    EXPECT_EQ(Elements(assigned), Elements(a));
    // Gives up the buffer along with the elements, so the capacity falls to zero.
    assigned.clear_dealloc();
    EXPECT_EQ(assigned.capacity(), 0u);
}

// dynamic_array<T>(n) reads as n elements, but took n for a label and made an
// empty array: a count no longer converts to a label. A label constant is one,
// a label held in an integer is one when written MemLabel(label).
TEST(DynamicArray, ACountIsNoLabel)
{
    // is_constructible turns a declaration that must not compile into a check at run time. The
    // extra parentheses keep the comma between the template arguments from splitting the macro's
    // argument.
    EXPECT_FALSE((std::is_constructible<dynamic_array<int>, int>::value));
    EXPECT_FALSE((std::is_constructible<dynamic_array<int>, size_t>::value));
    EXPECT_FALSE((std::is_constructible<dynamic_array<float>, unsigned>::value));
    EXPECT_TRUE((std::is_constructible<dynamic_array<int>, MemLabelConstant>::value));
    EXPECT_TRUE((std::is_constructible<dynamic_array<int>, MemLabel>::value));

    const MemLabelIdentifier held = kMemFirstCustomLabel + 3;
    // The braces matter: with parentheses around held, this line would declare a function. The
    // array stays empty, so only the stored label is tested and nothing is allocated under it.
    dynamic_array<int> custom(MemLabel{held});
    EXPECT_EQ(held, custom.get_memory_label());
    dynamic_array<int> sized(4, 7, kMemTypeTree);
    EXPECT_EQ((std::vector<int>{ 7, 7, 7, 7 }), Elements(sized));
    EXPECT_EQ(kMemTypeTree, sized.get_memory_label());
}

TEST(DynamicArray, FailedGrowthLeavesTheArrayAsItWas)
{
    FailingAllocator failing;
    // The allocator must outlive the array using its label, so the array lives in an inner scope
    // and the label is removed after that.
    const MemLabelIdentifier label = GetMemoryManager().AddCustomAllocator(&failing);
    int lent[2] = { 1, 2 };
    {
        dynamic_array<int> array(MemLabel{ label });
        // The two lent elements fill the capacity, so each of the three calls below has to
        // allocate and fails.
        array.assign_external(lent, 2);
        ::testing::internal::CaptureStdout();
        array.push_back(3);
        const int more[] = { 4, 5 };
        // Insert reports the failure by returning null. The other two calls give no result, so the
        // unchanged size, data and ownership checked below are what shows it.
        EXPECT_EQ(array.insert(array.begin(), more, more + 2), nullptr);
        array.resize_initialized(10, 0);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(array.size(), 2u);
        EXPECT_EQ(array.data(), lent);
        EXPECT_FALSE(array.owns_data());
    }
    GetMemoryManager().RemoveCustomAllocator(label);
}

TEST(SortedVector, InsertFindEraseKeepTheOrder)
{
    sorted_vector<int, std::less<int>, stl_allocator<int, kMemSTL, 16> > values;
    // The second 1 is dropped, as each value is kept once.
    for (int v : { 5, 1, 4, 1, 3 })
        values.insert_one(v);
    EXPECT_EQ(std::vector<int>(values.begin(), values.end()), (std::vector<int>{ 1, 3, 4, 5 }));
    // The second member of the result tells whether the value was new; the first points to the
    // element either way.
    EXPECT_FALSE(values.insert_one(4).second);
    EXPECT_EQ(*values.insert_one(2).first, 2);
    EXPECT_NE(values.find(3), values.end());
    EXPECT_EQ(values.find(6), values.end());
    EXPECT_EQ(values.find_or_insert(0), 0);
    // Returns the number of elements removed, so erasing the same value again gives 0.
    EXPECT_EQ(values.erase_one(4), 1u);
    EXPECT_EQ(values.erase_one(4), 0u);
    EXPECT_EQ(std::vector<int>(values.begin(), values.end()), (std::vector<int>{ 0, 1, 2, 3, 5 }));
    EXPECT_TRUE(HeldBy(AllocatorOf(kMemSTL), &*values.begin()));
}

TEST(VectorMap, FindOrInsertAndInsertOneKeepExistingValues)
{
    vector_map<int, std::string> map;
    // Adds a default value under the key and returns a reference to it for the assignment. When
    // the key exists, as in the later call, the stored value comes back unchanged.
    map.find_or_insert(3) = "three";
    map[1] = "one";
    EXPECT_EQ(map.size(), 2u);
    EXPECT_EQ(map.find_or_insert(3), "three");
    EXPECT_EQ(map.size(), 2u);

    // An existing key wins: the new value is discarded and the result points to the old entry.
    auto result = map.insert_one(std::make_pair(3, std::string("other")));
    EXPECT_FALSE(result.second);
    EXPECT_EQ(result.first->second, "three");
    result = map.insert_one(std::make_pair(2, std::string("two")));
    EXPECT_TRUE(result.second);
    EXPECT_EQ(result.first->first, 2);

    std::vector<int> keys;
    for (auto& entry : map)
        keys.push_back(entry.first);
    // The keys were added as 3, 1, 2, but iteration follows their order.
    EXPECT_EQ(keys, (std::vector<int>{ 1, 2, 3 }));
    EXPECT_EQ(map.count(2), 1u);
    EXPECT_EQ(map.erase_one(7), 0u);
    EXPECT_EQ(map.erase_one(2), 1u);
    EXPECT_EQ(map.find(2), map.end());
    EXPECT_EQ(map.find(3)->second, "three");
}

TEST(VectorMap, SortClearDuplicatesKeepsTheFirstOfEachKey)
{
    vector_map<int, char> map;
    const std::pair<int, char> entries[] = { { 3, 'a' }, { 1, 'b' }, { 3, 'c' }, { 2, 'd' }, { 1, 'e' } };
    // Entries are only appended here. Lookups rely on sorted keys, so a sort has to come before
    // the first find.
    for (const auto& entry : entries)
        map.push_unsorted(entry);
    // Key 3 was pushed with 'a' and then 'c', key 1 with 'b' and then 'e'; the earlier one of each
    // stays, so the push order must count among equal keys.
    map.sort_clear_duplicates();
    std::vector<std::pair<int, char>> result(map.begin(), map.end());
    EXPECT_EQ(result, (std::vector<std::pair<int, char>>{ { 1, 'b' }, { 2, 'd' }, { 3, 'a' } }));

    vector_map<int, char> unsorted;
    for (int key : { 9, 4, 7 })
        unsorted.push_unsorted(std::make_pair(key, 'x'));
    // With no duplicate keys, sorting alone is enough to make find work.
    unsorted.sort();
    EXPECT_EQ(unsorted.begin()->first, 4);
    EXPECT_NE(unsorted.find(7), unsorted.end());
}

TEST(OrvelString, TextLivesOnTheThreadsTemporaryStackElseUnderTheJobLabel)
{
    // 200 characters are long enough to need an allocated block instead of room inside the string
    // object.
    OrvelStr text(200, 'a');
    EXPECT_TRUE(HeldBy(GetMemoryManager().GetTempAllocator(), text.data()));
    EXPECT_EQ((uintptr_t)text.data() % 16, 0u);

    // Starts as false, so the check fails unless the worker really found its text under the job
    // label. Reading it without a lock is fine because join comes first.
    bool inJob = false;
    std::thread worker([&]() {
        OrvelStr other(200, 'b');
        // Appending may reallocate, and the text must still be held under the job label
        // afterwards.
        other += "more";
        inJob = HeldBy(AllocatorOf(kMemTempJobAlloc), other.data());
    });
    worker.join();
    EXPECT_TRUE(inJob);

    // The last template argument is the alignment in bytes, which the check on the address below
    // confirms.
    std::vector<int, stl_allocator<int, kMemProfiler, 32> > profiled(1000, 1);
    EXPECT_TRUE(HeldBy(AllocatorOf(kMemProfiler), profiled.data()));
    EXPECT_EQ((uintptr_t)profiled.data() % 32, 0u);
}
