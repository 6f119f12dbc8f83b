// The object model's user list cases that create classes of higher areas
// (components of the meshes, rendering and other areas standing for plain ones,
// the managers of the settings), with every class registered.

#include "Runtime/Objects/Tests/UserListTestSupport.h"

TEST_F(UserListMessageTest, ReceiversThatUnlinkThemselvesAreAllReachedLastFirst)
{
    UserList list(nullptr);
    UserListNode n0(NewObject(kReceiverClass)), n1(NewObject(kReceiverClass)), n2(NewObject(kReceiverClass));
    UserList otherList(NewObject(kReceiverClass));
    for (UserListNode* node : {&n0, &n1, &n2})
    {
        list.AddUser(*node);
        s_Links.push_back({node->GetOwner(), node});
    }

    list.SendMessage(kOnRectTransformDimensionsChange);
    EXPECT_EQ((std::vector<int>{n2.GetOwner()->GetInstanceID(), n1.GetOwner()->GetInstanceID(),
                                n0.GetOwner()->GetInstanceID()}),
              s_Heard);
    EXPECT_TRUE(list.empty());

    // With data: it reaches a linked list's owner as given.
    s_Heard.clear();
    s_Data.clear();
    list.AddUser(otherList);
    MessageData data;
    data.SetData(7);
    list.SendMessage(kTransformChanged, data);
    EXPECT_EQ(std::vector<int>{otherList.GetOwner()->GetInstanceID()}, s_Heard);
    EXPECT_EQ(std::vector<int>{MessageData::kInt}, s_Data);
    list.Clear();
}
