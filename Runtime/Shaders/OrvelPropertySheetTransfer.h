#pragma once

// The transfer of OrvelPropertySheet. Included by the code that serializes
// materials; the transfer kinds in use are instantiated in OrvelPropertySheet.cpp.

#include <algorithm>
#include <string>

#include <type_traits>

#include "Runtime/Serialize/TransferFunctions/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTraits.h"
#include "Runtime/Shaders/OrvelPropertySheet.h"
#include "Runtime/Textures/Texture.h"

namespace OrvelPropertySheetDetail
{
/// Meta flag of vector and colour nodes.
enum : uint32_t { kVectorNodeFlag = 0x200000 };

/// A property name as stored: "FastPropertyName" holding one "name" string.
struct StoredName
{
    Lumora::FastPropertyName name;

    static const char* GetTypeString() { return "FastPropertyName"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        std::string text;
        if (transfer.IsWriting())
            text = name.GetName();
        transfer.Transfer(text, "name");
        if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
        {
            // A stored element without a name keeps the previous element's.
            if (!transfer.DidReadLastProperty())
                return;
        }
        if (transfer.IsReading())
            name.Init(text.c_str());
    }
};

struct StoredVector2
{
    Vector2f& value;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(value.x, "x");
        transfer.Transfer(value.y, "y");
    }
};

/// A map viewed as the stored list: written in name-text order, read keeping
/// the first of equal names.
template<class Map, class Entry>
struct StoredMapView
{
    typedef StoredName key_type;
    typedef typename Map::mapped_type mapped_type;
    typedef std::pair<StoredName, mapped_type> value_type;

    Map& map;
    std::vector<value_type> sorted;

    StoredMapView(Map& m, void (*makeSorted)(const Map&, std::vector<Entry>&)) : map(m)
    {
        std::vector<Entry> entries;
        makeSorted(map, entries);
        sorted.reserve(entries.size());
        for (Entry& entry : entries)
            sorted.push_back(value_type(StoredName{entry.first}, entry.second));
    }
    size_t size() const { return sorted.size(); }
    void clear() { map.clear(); }
    auto begin() { return sorted.begin(); }
    auto end() { return sorted.end(); }
    template<class Pair>
    void insert(Pair&& element)
    {
        // A stored element that never got a name is dropped.
        if (element.first.name.IsValid())
            map.insert(std::make_pair(element.first.name, element.second));
    }
};
}

template<>
struct SerializeTraits<OrvelPropertySheetDetail::StoredVector2>
{
    typedef OrvelPropertySheetDetail::StoredVector2 value_type;
    static const char* GetTypeString(const void* = nullptr) { return "Vector2f"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 8; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer) { data.Transfer(transfer); }
};

template<>
struct SerializeTraits<ColorRGBAf>
{
    typedef ColorRGBAf value_type;
    static const char* GetTypeString(const void* = nullptr) { return "ColorRGBA"; }
    static constexpr bool MightContainPPtr() { return false; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 16; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        transfer.Transfer(data.r, "r");
        transfer.Transfer(data.g, "g");
        transfer.Transfer(data.b, "b");
        transfer.Transfer(data.a, "a");
    }
};

template<class Map, class Entry>
struct SerializeTraits<OrvelPropertySheetDetail::StoredMapView<Map, Entry> >
{
    typedef OrvelPropertySheetDetail::StoredMapView<Map, Entry> value_type;
    static const char* GetTypeString(const void* = nullptr) { return "map"; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t MinimumStreamedSize() { return 4; }
    template<class TransferFunction>
    static void Transfer(value_type& data, TransferFunction& transfer)
    {
        if constexpr (std::is_same<TransferFunction, SafeBinaryRead>::value)
            ReadSafe(data, transfer);
        else
            transfer.TransferSTLStyleMap(data);
    }

    /// The element is set up once (name unset, slot defaults, float 0) and not
    /// reset between elements: a field missing from a stored element keeps the
    /// previous element's value.
    static void ReadSafe(value_type& data, SafeBinaryRead& transfer)
    {
        int size = 0;
        if (!transfer.BeginArrayTransfer(Orvel::CommonString::gLiteral_Array, Orvel::CommonString::gLiteral_Array, size))
            return;
        data.clear();
        // Every stored element holds at least the 4-byte length of its name.
        const CachedReader& reader = transfer.GetCachedReader();
        const int64_t readable = (int64_t)reader.GetReadableEnd() - (int64_t)reader.GetReadableStart();
        if (size > 0 && (int64_t)size <= readable / 4)
        {
            typename value_type::value_type element;
            element.second = typename value_type::mapped_type();
            for (int i = 0; i < size; ++i)
            {
                transfer.Transfer(element, Orvel::CommonString::gLiteral_data);
                data.insert(element);
            }
        }
        transfer.EndArrayTransfer();
    }
};

template<class TransferFunction>
void OrvelPropertySheet::OrvelTexEnv::Transfer(TransferFunction& transfer)
{
    // Stored texture first although it is kept last.
    transfer.Transfer(m_Texture, "m_Texture");
    OrvelPropertySheetDetail::StoredVector2 scale{m_Scale};
    OrvelPropertySheetDetail::StoredVector2 offset{m_Offset};
    transfer.Transfer(scale, "m_Scale", (TransferMetaFlags)OrvelPropertySheetDetail::kVectorNodeFlag);
    transfer.Transfer(offset, "m_Offset", (TransferMetaFlags)OrvelPropertySheetDetail::kVectorNodeFlag);
}

template<class TransferFunction>
void OrvelPropertySheet::Transfer(TransferFunction& transfer)
{
    using namespace OrvelPropertySheetDetail;
    transfer.SetVersion(2);
    StoredMapView<TexEnvMap, OrvelTexEnvEntry> texEnvs(m_TexEnvs, &OrvelPropertySheet_MakeSortedTexEnvs);
    StoredMapView<FloatMap, OrvelFloatEntry> floats(m_Floats, &OrvelPropertySheet_MakeSortedFloats);
    StoredMapView<ColorMap, OrvelColorEntry> colors(m_Colors, &OrvelPropertySheet_MakeSortedColors);
    transfer.Transfer(texEnvs, "m_TexEnvs");
    transfer.Transfer(floats, "m_Floats");
    transfer.Transfer(colors, "m_Colors");
}
