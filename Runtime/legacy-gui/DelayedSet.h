#pragma once

// An ordered set whose insertions and removals can be requested while it is
// being walked: requests queue up in the order they were made and take effect
// only when apply_delayed replays them.

#include <set>
#include <utility>
#include <vector>

#include "Runtime/Core/Allocator/MemoryPoolAllocator.h"

template<class T, class Compare = std::less<T> >
class delayed_set
{
public:
    typedef std::set<T, Compare, memory_pool<T> > set_type;
    typedef typename set_type::const_iterator const_iterator;

    /// Queues an insertion (true) or a removal (false) of value.
    void add_delayed(const T& value) { m_Pending.emplace_back(true, value); }
    void remove_delayed(const T& value) { m_Pending.emplace_back(false, value); }

    /// Replays the queued requests in order: inserting a present value and
    /// removing an absent one do nothing. The queue is empty afterwards.
    void apply_delayed()
    {
        for (const std::pair<bool, T>& request : m_Pending)
        {
            if (request.first)
                m_Set.insert(request.second);
            else
                m_Set.erase(request.second);
        }
        m_Pending.clear();
    }

    const_iterator begin() const { return m_Set.begin(); }
    const_iterator end() const { return m_Set.end(); }
    bool empty() const { return m_Set.empty(); }
    size_t size() const { return m_Set.size(); }
    size_t pending_count() const { return m_Pending.size(); }

private:
    set_type m_Set;
    std::vector<std::pair<bool, T> > m_Pending;
};
