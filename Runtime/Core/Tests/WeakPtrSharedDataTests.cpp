#include <gtest/gtest.h>

#include "Runtime/Core/Utilities/WeakPtrSharedData.h"

namespace
{
int gDestroyed = 0;

class Record : public WeakPtrSharedData
{
public:
    Record(MemLabelIdentifier label, void* target) : WeakPtrSharedData(label), m_Target(target) {}
    void* GetRawPtr() const override { return m_Target; }

private:
    ~Record() override { ++gDestroyed; }
    void* m_Target;
};
}

TEST(WeakPtrSharedData, IsReferenceCountedUnderItsLabel)
{
    int object = 0;
    Record* record = ORVEL_NEW(Record, kMemAudio)(kMemAudio, &object);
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
