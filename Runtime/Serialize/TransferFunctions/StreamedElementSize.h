#pragma once

// The fewest bytes one element of a container takes in a stream, for the
// count checks of the streamed readers. Traits that state a streamed size give
// it; for a class whose traits state none, the size is measured once from the
// layout a default element describes (the type tree ProxyTransfer builds from
// its Transfer), so that a stored count is believed only when that many such
// elements fit the bytes left: one byte per element would let every stored
// byte ask for a whole element in memory (a hundred bytes and more for the
// records of the settings and animation readers).

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>

#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TransferFunctions/ProxyTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Serialize/TypeTreeQueries.h"

namespace StreamedElementSizeDetail
{
template<class T, class = void>
struct StatesSize : std::false_type
{
};
template<class T>
struct StatesSize<T, std::void_t<decltype(SerializeTraits<T>::MinimumStreamedSize())> > : std::true_type
{
};

template<class T>
struct IsPair : std::false_type
{
};
template<class First, class Second>
struct IsPair<std::pair<First, Second> > : std::true_type
{
};

/// The smallest stored size of the layout a default T describes under flags
/// (alignment not counted: a lower bound).
template<class T>
size_t Measure(TransferInstructionFlags flags)
{
    TypeTree tree(kMemTypeTree);
    T element = T();
    ProxyTransfer proxy(tree, flags, &element, (int)sizeof(T));
    // The element's own type name plays no part in its size.
    proxy.BeginTransfer(Orvel::CommonString::gLiteral_data, Orvel::CommonString::gLiteral_data, &element,
                        kNoTransferFlags);
    SerializeTraits<T>::Transfer(element, proxy);
    proxy.EndTransfer();
    const int64_t size = tree.GetNodeCount() != 0 ? MinimumStoredSize(tree.Root()) : 0;
    return size > 0 ? (size_t)size : 0;
}

/// The fewest bytes one T takes in a stream read with flags, possibly 0:
/// what its traits state, the sum of the halves for a pair, or for a class
/// whose traits state nothing, its measured layout (kept per type for the last
/// few flag sets seen: reads of one kind differ in a flag or two, such as the
/// loading thread's).
template<class T>
size_t SmallestStreamedSize(TransferInstructionFlags flags)
{
    if constexpr (IsPair<T>::value)
    {
        typedef typename std::remove_const<typename T::first_type>::type First;
        return SmallestStreamedSize<First>(flags) + SmallestStreamedSize<typename T::second_type>(flags);
    }
    else if constexpr (StatesSize<T>::value || !std::is_class<T>::value)
    {
        return GetMinimumStreamedSize<T>();
    }
    else
    {
        // Each slot: (flags << 32) | (size + 1), 0 while empty. Threads that
        // miss at once both measure; each store is whole.
        static std::atomic<uint64_t> s_Measured[4];
        for (const std::atomic<uint64_t>& slot : s_Measured)
        {
            const uint64_t known = slot.load(std::memory_order_relaxed);
            if (known != 0 && (uint32_t)(known >> 32) == (uint32_t)flags)
                return (size_t)(uint32_t)known - 1;
        }
        size_t size = Measure<T>(flags);
        if (size > 0xFFFFFFF0u)
            size = 0xFFFFFFF0u;
        const uint32_t mixed = (uint32_t)flags * 2654435761u;
        s_Measured[mixed >> 30].store(((uint64_t)(uint32_t)flags << 32) | (uint64_t)(size + 1),
                                      std::memory_order_relaxed);
        return size;
    }
}
}

/// The fewest bytes one element of type T takes in a stream read with flags,
/// at least 1 so that a corrupt count cannot make a read run long.
template<class T>
size_t GetMinimumStreamedElementSize(TransferInstructionFlags flags)
{
    const size_t size = StreamedElementSizeDetail::SmallestStreamedSize<T>(flags);
    return size > 0 ? size : 1;
}
