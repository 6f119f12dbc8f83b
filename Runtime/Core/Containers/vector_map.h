#pragma once

#include <functional>
#include <utility>

#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Containers/sorted_vector.h"

/// A map kept as a sorted array of (key, value) pairs, for tables where lookups
/// dominate; it allocates through its stl_allocator (the owner's label).
template<class Key, class Value, class Compare = std::less<Key>,
         class Allocator = stl_allocator<std::pair<Key, Value>, kMemSTL, 16> >
class vector_map
{
public:
    typedef std::pair<Key, Value> value_type;
    typedef Key key_type;
    typedef Value mapped_type;

    /// Orders pairs by key; compares a pair with a bare key on either side too.
    class value_compare
    {
    public:
        explicit value_compare(const Compare& compare = Compare()) : m_KeyCompare(compare) {}
        bool operator()(const value_type& a, const value_type& b) const { return m_KeyCompare(a.first, b.first); }
        bool operator()(const value_type& a, const Key& b) const { return m_KeyCompare(a.first, b); }
        bool operator()(const Key& a, const value_type& b) const { return m_KeyCompare(a, b.first); }
    private:
        Compare m_KeyCompare;
    };

    typedef sorted_vector<value_type, value_compare, Allocator> storage;
    typedef typename storage::iterator iterator;
    typedef typename storage::const_iterator const_iterator;

    explicit vector_map(const Compare& compare = Compare(), const Allocator& allocator = Allocator())
        : m_Elements(value_compare(compare), allocator) {}

    iterator find(const Key& key) { return m_Elements.find(key); }
    const_iterator find(const Key& key) const { return m_Elements.find(key); }
    iterator lower_bound(const Key& key) { return m_Elements.lower_bound(key); }
    size_t count(const Key& key) const { return find(key) == end() ? 0 : 1; }

    /// The value of key; a (key, default value) pair is inserted first when there is none.
    Value& find_or_insert(const Key& key)
    {
        iterator it = m_Elements.lower_bound(key);
        if (it == m_Elements.end() || m_Elements.value_comp()(key, *it))
            it = m_Elements.c.insert(it, value_type(key, Value()));
        return it->second;
    }
    Value& operator[](const Key& key) { return find_or_insert(key); }

    /// Inserts element unless its key exists (the old value stays); (position, inserted).
    std::pair<iterator, bool> insert_one(const value_type& element) { return m_Elements.insert_one(element); }
    /// Removes key's element; returns 1, or 0 when there is none.
    size_t erase_one(const Key& key) { return m_Elements.erase_one(key); }
    iterator erase(iterator position) { return m_Elements.erase(position); }

    /// Appends without keeping the order (call sort or sort_clear_duplicates afterwards).
    void push_unsorted(const value_type& element) { m_Elements.push_unsorted(element); }
    void sort() { m_Elements.sort(); }
    /// Sorts stably by key and keeps the first element of each run of equal keys.
    void sort_clear_duplicates() { m_Elements.sort_clear_duplicates(); }

    iterator begin() { return m_Elements.begin(); }
    iterator end() { return m_Elements.end(); }
    const_iterator begin() const { return m_Elements.begin(); }
    const_iterator end() const { return m_Elements.end(); }
    size_t size() const { return m_Elements.size(); }
    bool empty() const { return m_Elements.empty(); }
    void clear() { m_Elements.clear(); }
    void reserve(size_t n) { m_Elements.reserve(n); }

private:
    storage m_Elements;
};
