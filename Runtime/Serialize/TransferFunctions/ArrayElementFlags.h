#pragma once

// Meta flags on the element node of an array field, for the classes whose
// stored type trees mark their elements (a vector of Vector2f or Vector3f
// drawn inline): only the type-tree builder does anything.

#include <cstring>
#include <type_traits>
#include <utility>

#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"

namespace ArrayElementFlagsDetail
{
template<class TransferFunction, class = void>
struct BuildsTypeTree : std::false_type
{
};
template<class TransferFunction>
struct BuildsTypeTree<TransferFunction, std::void_t<decltype(std::declval<TransferFunction&>().GetTypeTree()),
                                                     decltype(std::declval<TransferFunction&>().GetActiveIterator())> >
    : std::true_type
{
};
}

/// While a type tree is built: adds flags to the element node of the array
/// field named name that was declared last under the current node.
template<class TransferFunction>
void AddLastArrayElementMetaFlags(TransferFunction& transfer, const char* name, TransferMetaFlags flags)
{
    if constexpr (ArrayElementFlagsDetail::BuildsTypeTree<TransferFunction>::value)
    {
        const TypeTreeIterator first = transfer.GetActiveIterator().Children();
        if (first.IsNull())
            return;
        const TypeTreeIterator field = first.Last();
        if (std::strcmp(field.Name(), name) != 0 || field.Children().IsNull())
            return;
        const TypeTreeIterator size = field.Children().Children();
        if (size.IsNull() || size.Next().IsNull())
            return;
        transfer.GetTypeTree().GetNode(size.Next().GetIndex()).m_MetaFlag |= (uint32_t)flags;
    }
    else
    {
        (void)transfer;
        (void)name;
        (void)flags;
    }
}
