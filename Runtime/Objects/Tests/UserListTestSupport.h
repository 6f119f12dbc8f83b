#pragma once

// The fixtures and helpers of the user list tests, shared by the object model's
// tests and the player's cases that use classes of higher areas.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "Runtime/Objects/Tests/GameObjectTestSupport.h"
#include "Runtime/Objects/UserList.h"

namespace
{
/// Every entry's counterpart names the list and holds the entry's position.
inline void ExpectConsistent(UserList& list)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        const UserListEntry* counterpart = list.GetEntryInOther((int)i);
        EXPECT_EQ(&list, counterpart->other) << i;
        EXPECT_EQ((int)i, counterpart->index) << i;
    }
}

/// Components whose owners hear a message through user lists and unlink themselves.
class UserListMessageTest : public GameObjectTest
{
protected:
    static constexpr int kReceiverClass = 33;

    void SetUp() override
    {
        GameObjectTest::SetUp();
        s_Heard.clear();
        s_Links.clear();
        RebuildMessageTables([]() {
            Orvel::GameObject::RegisterMessageHandler(kReceiverClass, kOnRectTransformDimensionsChange, &Hear, 0);
            Orvel::GameObject::RegisterMessageHandler(kReceiverClass, kTransformChanged, &Hear, MessageData::kInt);
        });
    }
    void TearDown() override
    {
        GameObjectTest::TearDown();
        RebuildMessageTables(nullptr);
    }

    static void Hear(void* receiver, int, MessageData& data)
    {
        Object* object = static_cast<Object*>(receiver);
        s_Heard.push_back(object->GetInstanceID());
        s_Data.push_back(data.type);
        for (auto& link : s_Links)
        {
            if (link.first == object)
                link.second->Clear();
        }
    }

    static inline std::vector<int> s_Heard;
    static inline std::vector<int> s_Data;
    static inline std::vector<std::pair<Object*, UserListNode*> > s_Links;
};

}
