#pragma once

#include <functional>
#include <memory>

#include "Runtime/Core/Containers/sorted_vector.h"

/// A set kept as one sorted vector of unique values.
template<class T, class Compare = std::less<T>, class Allocator = std::allocator<T> >
class vector_set : public sorted_vector<T, Compare, Allocator>
{
public:
    typedef sorted_vector<T, Compare, Allocator> base;
    typedef typename base::iterator iterator;
    typedef typename base::const_iterator const_iterator;

    /// Inserts value at its place unless it is there; (position, inserted).
    std::pair<iterator, bool> insert(const T& value) { return this->insert_one(value); }
    size_t count(const T& value) const { return this->find(value) != this->end() ? 1 : 0; }
};
