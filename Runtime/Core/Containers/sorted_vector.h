#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

/// Values kept in one vector in ascending order by Compare; after the sorting
/// operations no two elements are equal (neither is less than the other).
/// Lookups are binary searches for the lower bound. Compare may also take a key
/// on either side (as vector_map's does), so lookups need not build a value.
template<class T, class Compare, class Allocator>
class sorted_vector
{
public:
    typedef std::vector<T, Allocator> container;
    typedef typename container::iterator iterator;
    typedef typename container::const_iterator const_iterator;
    typedef T value_type;

    explicit sorted_vector(const Compare& compare = Compare(), const Allocator& allocator = Allocator())
        : c(allocator), m_Compare(compare) {}

    /// The first element that is not less than key.
    template<class Key> iterator lower_bound(const Key& key)
    {
        return std::lower_bound(c.begin(), c.end(), key, m_Compare);
    }
    template<class Key> const_iterator lower_bound(const Key& key) const
    {
        return std::lower_bound(c.begin(), c.end(), key, m_Compare);
    }

    template<class Key> iterator find(const Key& key)
    {
        iterator it = lower_bound(key);
        return it != c.end() && !m_Compare(key, *it) ? it : c.end();
    }
    template<class Key> const_iterator find(const Key& key) const
    {
        const_iterator it = lower_bound(key);
        return it != c.end() && !m_Compare(key, *it) ? it : c.end();
    }

    /// The element equal to value, inserted at its place first when there is none.
    T& find_or_insert(const T& value)
    {
        iterator it = lower_bound(value);
        if (it == c.end() || m_Compare(value, *it))
            it = c.insert(it, value);
        return *it;
    }

    /// Inserts value at its place unless an equal element exists; (position, inserted).
    std::pair<iterator, bool> insert_one(const T& value)
    {
        iterator it = lower_bound(value);
        if (it != c.end() && !m_Compare(value, *it))
            return std::make_pair(it, false);
        return std::make_pair(c.insert(it, value), true);
    }

    /// Removes the element equal to key; returns 1, or 0 when there is none.
    template<class Key> size_t erase_one(const Key& key)
    {
        iterator it = find(key);
        if (it == c.end())
            return 0;
        c.erase(it);
        return 1;
    }

    iterator erase(iterator position) { return c.erase(position); }

    /// Sorts the elements (not stable), for callers that fill first and sort once.
    void sort() { std::sort(c.begin(), c.end(), m_Compare); }

    /// Sorts stably and keeps only the first element of each run of equal ones.
    void sort_clear_duplicates()
    {
        std::stable_sort(c.begin(), c.end(), m_Compare);
        const Compare& compare = m_Compare;
        c.erase(std::unique(c.begin(), c.end(),
                            [&compare](const T& a, const T& b) { return !compare(a, b) && !compare(b, a); }),
                c.end());
    }

    /// Appends without keeping the order (call sort afterwards).
    void push_unsorted(const T& value) { c.push_back(value); }

    iterator begin() { return c.begin(); }
    iterator end() { return c.end(); }
    const_iterator begin() const { return c.begin(); }
    const_iterator end() const { return c.end(); }
    size_t size() const { return c.size(); }
    bool empty() const { return c.empty(); }
    void clear() { c.clear(); }
    void reserve(size_t n) { c.reserve(n); }
    const Compare& value_comp() const { return m_Compare; }
    T& operator[](size_t i) { return c[i]; }
    const T& operator[](size_t i) const { return c[i]; }

    container c;

protected:
    Compare m_Compare;
};
