/*
 * Keeps the two records of a link in step as entries come and go. Adding stores each side's
 * position in the other; removal moves the last entry into the gap and corrects the moved entry's
 * counterpart. Entry order is therefore not stable, and an index noted earlier can go stale after
 * a removal.
 */
#include "Runtime/Objects/UserList.h"

#include <cassert>

#include "Runtime/Core/Diagnostics/DebugAssert.h"
#include "Runtime/Core/Threads/Thread.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"

void UserListNode::Clear()
{
    UserList* list = GetList();
    if (list == nullptr)
        return;
    list->RemoveEntry(m_Record.index);
    m_Record = UserListEntry(nullptr, -1);
}

UserListEntry* UserList::GetEntryInOther(int i)
{
    const UserListEntry& entry = m_Entries[i];
    if (entry.index == -1)
        return &static_cast<UserListNode*>(entry.other)->m_Record;
    return &static_cast<UserList*>(entry.other)->m_Entries[entry.index];
}

void UserList::RemoveEntry(int i)
{
    const int last = (int)m_Entries.size() - 1;
    if (i != last)
    {
        // With 4 entries, removing 1 copies entry 3 into slot 1 and sets its counterpart's index
        // to 1; the resize then drops the old copy.
        m_Entries[i] = m_Entries[last];
        GetEntryInOther(i)->index = i;
    }
    m_Entries.resize_uninitialized((size_t)last);
}

void UserList::AddUser(UserListNode& node)
{
    DebugAssertMainThread();
    // Leaving comes first even when node is already in this list: the removal shrinks m_Entries,
    // and size() below must name the slot push_back fills.
    node.Clear();
    node.m_Record = UserListEntry(this, (int)m_Entries.size());
    m_Entries.push_back(UserListEntry(&node, -1));
}

void UserList::AddUser(UserList& other)
{
    DebugAssertMainThread();
    // A self-link would point both entries at each other inside one array and
    // break the removal's index bookkeeping.
    assert(&other != this && "a user list cannot be linked with itself");
    if (&other == this)
        return;
    // With sizes 2 here and 5 in other, this entry stores 5 and the reciprocal one stores 2, hence
    // the minus one after the first push.
    m_Entries.push_back(UserListEntry(&other, (int)other.m_Entries.size()));
    other.m_Entries.push_back(UserListEntry(this, (int)m_Entries.size() - 1));
}

void UserList::RemoveIndex(int i)
{
    RemoveEntry(i);
}

void UserList::Clear()
{
    // An object's main-thread clean-up empties its list; its destructor's
    // second Clear may then run on the batch delete's worker, and an empty
    // list touches no other object.
    if (m_Entries.empty())
    {
        m_Entries.clear_dealloc();
        return;
    }
    DebugAssertMainThread();
    for (size_t i = 0; i < m_Entries.size(); ++i)
    {
        // Read afresh on each pass, since RemoveEntry on a doubly linked list can rewrite the
        // index of a later entry here.
        const UserListEntry& entry = m_Entries[i];
        if (entry.index == -1)
            static_cast<UserListNode*>(entry.other)->m_Record = UserListEntry(nullptr, -1);
        else
            static_cast<UserList*>(entry.other)->RemoveEntry(entry.index);
    }
    m_Entries.clear_dealloc();
}

void UserList::SendMessage(const MessageIdentifier& message)
{
    MessageData data;
    SendMessage(message, data);
}

void UserList::SendMessage(const MessageIdentifier& message, MessageData& data)
{
    size_t i = m_Entries.size();
    while (i > 0)
    {
        const size_t j = i - 1;
        if (Object* owner = m_Entries[j].other->GetOwner())
            Orvel::SendMessageDirect(*owner, message, data);
        // If a receiver cuts 5 entries to 2 while j is 4, the walk resumes at entry 1; an emptied
        // list ends it.
        i = j < m_Entries.size() ? j : m_Entries.size();
    }
}
