#pragma once

// Two-way "who uses me" links between objects. A UserList is linked with any
// number of other UserLists (many to many) and UserListNodes (a node is in at
// most one list). Each link is recorded on both sides together with where its
// counterpart is stored, so that either side drops a link in constant time.
// Main thread only.

#include "Runtime/Core/Allocator/MemoryLabels.h"
#include "Runtime/Core/Containers/dynamic_array.h"

class Object;
class MessageIdentifier;
struct MessageData;
class UserList;
class UserListNode;

/// The head both sides share: the object that messages sent through a link reach.
class UserListBase
{
public:
    explicit UserListBase(Object* owner) : m_Owner(owner) {}
    Object* GetOwner() const { return m_Owner; }

protected:
    Object* m_Owner;
};

/// One side of a link. index -1: other is a UserListNode whose record points
/// back here; index >= 0: other is a UserList and index is the position of the
/// reciprocal entry there.
struct UserListEntry
{
    UserListBase* other;
    int index;

    UserListEntry() : other(nullptr), index(-1) {}
    UserListEntry(UserListBase* otherSide, int otherIndex) : other(otherSide), index(otherIndex) {}
};

/// A user entered in at most one list.
class UserListNode : public UserListBase
{
public:
    explicit UserListNode(Object* owner) : UserListBase(owner) {}
    UserListNode(const UserListNode&) = delete;
    UserListNode& operator=(const UserListNode&) = delete;

    /// Leaves the list the node is in; nothing when it is in none.
    void Clear();
    bool IsInList() const { return m_Record.other != nullptr; }
    /// The list the node is in (null when none) and its position there (-1 when none).
    UserList* GetList() const { return reinterpret_cast<UserList*>(m_Record.other); }
    int GetIndexInList() const { return m_Record.index; }

private:
    friend class UserList;
    UserListEntry m_Record;
};

class UserList : public UserListBase
{
public:
    explicit UserList(Object* owner, MemLabelIdentifier label = kMemDefault) : UserListBase(owner), m_Entries(MemLabel(label)) {}
    UserList(const UserList&) = delete;
    UserList& operator=(const UserList&) = delete;

    /// Moves node into this list (it leaves the list it was in first).
    void AddUser(UserListNode& node);
    /// Links this list with other (a duplicate link gives a second pair of
    /// entries). Linking a list with itself adds nothing.
    void AddUser(UserList& other);
    /// Removes entry i; its counterpart is not touched.
    void RemoveIndex(int i);
    /// Removes every link on both sides and frees the entries.
    void Clear();
    /// Raises the capacity to n when it is smaller.
    void Reserve(size_t n) { m_Entries.reserve(n); }

    /// Sends message to the owner of every other side, last entry first; a
    /// receiver may remove links from this list while it is told.
    void SendMessage(const MessageIdentifier& message);
    void SendMessage(const MessageIdentifier& message, MessageData& data);

    /// The counterpart record of entry i: the node's record, or the entry in the other list.
    UserListEntry* GetEntryInOther(int i);

    size_t size() const { return m_Entries.size(); }
    size_t capacity() const { return m_Entries.capacity(); }
    bool empty() const { return m_Entries.empty(); }
    const UserListEntry& operator[](size_t i) const { return m_Entries[i]; }
    const UserListEntry* data() const { return m_Entries.data(); }

private:
    friend class UserListNode;
    /// Swaps the last entry into i, fixes its counterpart's index and shrinks by one.
    void RemoveEntry(int i);

    dynamic_array<UserListEntry> m_Entries;
};
