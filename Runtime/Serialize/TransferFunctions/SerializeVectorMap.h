#pragma once

// A vector_map is stored like a map ("map": an "Array" of "pair"), but reading
// appends the stored pairs in their stored order without sorting them.

#include "Runtime/Core/Containers/vector_map.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"

template<class Map>
struct StoredOrderMapView
{
    typedef typename Map::key_type key_type;
    typedef typename Map::mapped_type mapped_type;
    typedef typename Map::value_type value_type;

    Map& map;

    size_t size() const { return map.size(); }
    void clear() { map.clear(); }
    auto begin() { return map.begin(); }
    auto end() { return map.end(); }
    void insert(value_type&& element) { map.push_unsorted(element); }
};

template<class Key, class Value, class Compare, class Allocator>
struct SerializeTraits<vector_map<Key, Value, Compare, Allocator> >
{
    typedef vector_map<Key, Value, Compare, Allocator> value_type;
    static const char* GetTypeString(const void* = nullptr) { return Orvel::CommonString::gLiteral_map; }
    static constexpr bool MightContainPPtr()
    {
        return SerializeTraits<Key>::MightContainPPtr() || SerializeTraits<Value>::MightContainPPtr();
    }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 4; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        StoredOrderMapView<value_type> view{data};
        transfer.TransferSTLStyleMap(view);
    }
};
