#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/WeakPtr.h"
#include "Runtime/Core/Utilities/WeakPtrSharedData.h"

#include <utility>

namespace
{
int gDestroyed = 0;

class SharedRecord : public WeakPtrSharedData
{
public:
    SharedRecord(MemLabelIdentifier label, void* target) : WeakPtrSharedData(label), m_Target(target) {}
    void* GetRawPtr() const override { return m_Target; }

private:
    ~SharedRecord() override { ++gDestroyed; }
    void* m_Target;
};
}

TEST(WeakPtrSharedData, IsReferenceCountedUnderItsLabel)
{
    int object = 0;
    SharedRecord* record = ORVEL_NEW(SharedRecord, kMemAudio)(kMemAudio, &object);
    EXPECT_EQ(1, record->GetRefCount());
    EXPECT_EQ(kMemAudio, record->GetMemLabel());
    EXPECT_EQ(&object, record->GetRawPtr());

    gDestroyed = 0;
    record->AddRef();
    record->Release();
    EXPECT_EQ(0, gDestroyed);
    EXPECT_EQ(1, record->GetRefCount());
    record->Release(); // the last reference destroys it through the base
    EXPECT_EQ(1, gDestroyed);
}

namespace
{
/// An owner as the audio objects are: it makes its record and clears it when it dies.
struct Owner
{
    Owner() : record(WeakPtr<Owner>::SharedData::Create(this, kMemAudio)) {}
    ~Owner() { WeakPtr<Owner>::SharedData::OwnerDestroyed(record); }
    WeakPtr<Owner> Weak() const { return WeakPtr<Owner>(record); }
    int value = 7;
    WeakPtr<Owner>::SharedData* record;
};
}

TEST(WeakPtr, ReadsTheOwnerUntilItDiesAndTheLastHolderFreesTheRecord)
{
    WeakPtr<Owner> empty;
    EXPECT_EQ(nullptr, empty.Get());
    EXPECT_FALSE(empty.IsValid());

    Owner* owner = new Owner;
    WeakPtr<Owner>::SharedData* record = owner->record;
    EXPECT_EQ(owner, record->GetRawPtr());
    EXPECT_EQ(kMemAudio, record->GetMemLabel());
    WeakPtr<Owner> first = owner->Weak();
    WeakPtr<Owner> copy = first;
    WeakPtr<Owner> assigned;
    assigned = copy;
    WeakPtr<Owner> moved = std::move(assigned);
    EXPECT_EQ(nullptr, assigned.GetSharedData());
    EXPECT_EQ(4, record->GetRefCount()); // the owner, first, copy and moved
    EXPECT_EQ(7, moved->value);
    EXPECT_TRUE(first == moved);
    EXPECT_FALSE(first == empty);

    WeakPtr<Owner>& alias = copy;
    copy = alias; // self-assignment keeps the reference
    EXPECT_EQ(4, record->GetRefCount());

    delete owner;
    EXPECT_EQ(3, record->GetRefCount());
    for (WeakPtr<Owner>* weak : {&first, &copy, &moved})
    {
        EXPECT_EQ(nullptr, weak->Get());
        EXPECT_EQ(nullptr, weak->GetSharedData()->GetRawPtr());
    }
    first.Reset();
    copy = empty;
    EXPECT_EQ(1, record->GetRefCount());
    // moved holds the last reference; its destructor frees the record (checked by
    // the address sanitizer and the label's leak counts).
}
