#pragma once

#include <cstddef>
#include <iterator>
#include <vector>

/// Resizes a vector to hold exactly count elements with no spare room made:
/// the same count changes nothing; a smaller one keeps the first count
/// elements in a block of exactly that size; a larger one grows in place when
/// it equals the capacity, else into a block of exactly count elements. New
/// elements are value-initialised.
template<class T, class Allocator>
void resize_trimmed(std::vector<T, Allocator>& data, size_t count)
{
    const size_t size = data.size();
    if (count == size)
        return;
    if (count > size && count == data.capacity())
    {
        data.resize(count);
        return;
    }
    std::vector<T, Allocator> trimmed(data.get_allocator());
    trimmed.reserve(count);
    const size_t kept = count < size ? count : size;
    trimmed.insert(trimmed.end(), std::make_move_iterator(data.begin()),
                   std::make_move_iterator(data.begin() + (std::ptrdiff_t)kept));
    trimmed.resize(count);
    data.swap(trimmed);
}
