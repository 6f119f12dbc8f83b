#pragma once

// Intrusive doubly linked lists for per-frame registries: an object embeds one
// ListNode per list it can join, so joining and leaving never allocate and
// leaving takes constant time. Lists carry no count.

#include "Runtime/Core/Diagnostics/DebugAssert.h"

/// A link embedded in its owner. Both links are null while the node is in no list.
template<class T>
class ListNode
{
public:
    explicit ListNode(T* data = nullptr) : m_Prev(nullptr), m_Next(nullptr), m_Data(data) {}
    ListNode(const ListNode&) = delete;
    ListNode& operator=(const ListNode&) = delete;

    bool IsInList() const { return m_Prev != nullptr; }
    /// Joins the neighbours and nulls both links; a node in no list is left unchanged.
    void RemoveFromList()
    {
        if (m_Prev == nullptr)
            return;
        // A linked node's neighbours point back at it.
        DebugAssert(m_Next != nullptr && m_Prev->m_Next == this && m_Next->m_Prev == this);
        m_Prev->m_Next = m_Next;
        m_Next->m_Prev = m_Prev;
        m_Prev = nullptr;
        m_Next = nullptr;
    }

    ListNode* GetPrev() const { return m_Prev; }
    ListNode* GetNext() const { return m_Next; }
    /// The object that owns the node.
    T* GetData() const { return m_Data; }
    void SetData(T* data) { m_Data = data; }

private:
    template<class> friend class List;

    ListNode* m_Prev;
    ListNode* m_Next;
    T* m_Data;
};

/// A circular list around a root node of the same layout (no data). An empty
/// list's root points to itself both ways. Node is a ListNode type.
template<class Node>
class List
{
public:
    class iterator
    {
    public:
        explicit iterator(Node* node) : m_Node(node) {}
        Node& operator*() const { return *m_Node; }
        Node* operator->() const { return m_Node; }
        iterator& operator++()
        {
            m_Node = static_cast<Node*>(m_Node->GetNext());
            return *this;
        }
        bool operator==(const iterator& other) const { return m_Node == other.m_Node; }
        bool operator!=(const iterator& other) const { return m_Node != other.m_Node; }

    private:
        Node* m_Node;
    };

    List()
    {
        m_Root.m_Prev = &m_Root;
        m_Root.m_Next = &m_Root;
    }
    /// Nulls the root's links and leaves the nodes alone: owners empty a list first.
    ~List()
    {
        m_Root.m_Prev = nullptr;
        m_Root.m_Next = nullptr;
    }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    /// Moves node from whatever list holds it to the end of this one; the root itself is ignored.
    void push_back(Node& node)
    {
        if (&node == &m_Root)
            return;
        node.RemoveFromList();
        node.m_Prev = m_Root.m_Prev;
        node.m_Next = &m_Root;
        m_Root.m_Prev->m_Next = &node;
        m_Root.m_Prev = &node;
    }

    /// Moves node from whatever list holds it to the front of this one; the root itself is ignored.
    void push_front(Node& node)
    {
        if (&node == &m_Root)
            return;
        node.RemoveFromList();
        node.m_Prev = &m_Root;
        node.m_Next = m_Root.m_Next;
        m_Root.m_Next->m_Prev = &node;
        m_Root.m_Next = &node;
    }

    /// Moves every node of other, in order, to the end of this list; other is left empty.
    void append(List& other)
    {
        if (&other == this || other.empty())
            return;
        auto* first = other.m_Root.m_Next;
        auto* last = other.m_Root.m_Prev;
        first->m_Prev = m_Root.m_Prev;
        m_Root.m_Prev->m_Next = first;
        last->m_Next = &m_Root;
        m_Root.m_Prev = last;
        other.m_Root.m_Prev = &other.m_Root;
        other.m_Root.m_Next = &other.m_Root;
    }

    /// Unlinks every node, front to back.
    void UnlinkAll()
    {
        while (m_Root.m_Next != &m_Root)
            m_Root.m_Next->RemoveFromList();
    }
    /// Empties the list without touching a node: each keeps its links into
    /// the list. Only for nodes that are never read again (their objects left
    /// to the process's end).
    void ForgetNodes()
    {
        m_Root.m_Prev = &m_Root;
        m_Root.m_Next = &m_Root;
    }
    /// At a teardown: UnlinkAll, or ForgetNodes once the scenes' objects were
    /// left to the process's end (AreSceneObjectsLeftToProcessExit), when every
    /// node of a list of scene objects belongs to one of them.
    void UnlinkAllAtTeardown(bool nodesLeftToProcessExit)
    {
        if (nodesLeftToProcessExit)
            ForgetNodes();
        else
            UnlinkAll();
    }

    bool empty() const { return m_Root.m_Next == &m_Root; }
    iterator begin() { return iterator(static_cast<Node*>(m_Root.m_Next)); }
    iterator end() { return iterator(&m_Root); }
    /// The root node, for the owner's own walks.
    Node& root() { return m_Root; }

private:
    Node m_Root;
};
