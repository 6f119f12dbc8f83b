#include <gtest/gtest.h>

#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/Core/Tests/TestHelpers.h"

#include <cstring>
#include <vector>

namespace
{
std::vector<int> gCallOrder;

void First() { gCallOrder.push_back(1); }
void Second() { gCallOrder.push_back(2); }
void Third() { gCallOrder.push_back(3); }
void RegistersThird();

CallbackArray<void (*)()>* gList = nullptr;

void RegistersThird()
{
    gCallOrder.push_back(0);
    gList->Register(Third);
}

class CallbackArrayTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::memset(&list, 0, sizeof(list));
        gList = &list;
        gCallOrder.clear();
    }
    CallbackArray<void (*)()> list;
};
}

TEST_F(CallbackArrayTest, UnregisterShiftsLaterEntriesDownInOrder)
{
    list.Register(First);
    list.Register(Second);
    list.Register(First);
    list.Register(Third);
    EXPECT_TRUE(list.Unregister(First)); // the first copy only
    list.Invoke();
    EXPECT_EQ((std::vector<int>{ 2, 1, 3 }), gCallOrder);
    EXPECT_FALSE(list.Unregister(RegistersThird));

    list.Clear();
    EXPECT_EQ(0u, list.GetNumRegistered());
    EXPECT_EQ(nullptr, list.m_Callbacks[0]);
}

TEST_F(CallbackArrayTest, RegisterOnceAndFiringSeesEntriesAddedDuringTheFiring)
{
    EXPECT_TRUE(list.RegisterOnce(RegistersThird));
    EXPECT_FALSE(list.RegisterOnce(RegistersThird));
    list.Invoke();
    EXPECT_EQ((std::vector<int>{ 0, 3 }), gCallOrder);
}

TEST_F(CallbackArrayTest, The65thRegistrationIsRefusedWithAnError)
{
    for (int i = 0; i < kMaxCallback; ++i)
        ASSERT_TRUE(list.Register(First));
    testhelpers::ConsoleCapture console;
    EXPECT_FALSE(list.Register(Second));
    EXPECT_EQ(64u, list.GetNumRegistered());
    ASSERT_FALSE(console.lines.empty());
    EXPECT_EQ(kLogTypeError, console.lines[0].first);
    EXPECT_NE(std::string::npos, console.Text().find("Callback registration failed. Increase kMaxCallback."));
    list.Invoke();
    EXPECT_EQ(64u, gCallOrder.size());
}

TEST(GlobalCallbacks, TableHasFortyListsInTheirSlots)
{
    GlobalCallbacks& table = GlobalCallbacks::Get();
    EXPECT_EQ(&table, &GlobalCallbacks::Get());
    const char* base = reinterpret_cast<const char*>(&table);
    const size_t slot = sizeof(CallbackArray<void (*)()>);
    EXPECT_EQ(64 * sizeof(void*) + 8, slot);
    EXPECT_EQ(37 * slot, (size_t)(reinterpret_cast<const char*>(&table.logMessage) - base));
    EXPECT_EQ(39 * slot, (size_t)(reinterpret_cast<const char*>(&table.graphicsDeviceEvent) - base));
    EXPECT_EQ(40 * slot, sizeof(GlobalCallbacks));
}
