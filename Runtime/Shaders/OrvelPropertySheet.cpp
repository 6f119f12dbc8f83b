/*
 * Carries saved material values between the name-keyed maps and a shader's ShaderPropertySheet, in
 * both directions, and makes name-ordered copies of the maps for writing.
 * AssignDefinedPropertiesTo pushes saved values into a sheet that declares them. AddNewLumoraProps
 * and AddNewSerializedProps go the other way and only fill gaps, so a value already saved wins
 * over an incoming one. The sorting functions feed StoredMapView in the transfer header, whose
 * templates are instantiated at the end for the stream kinds in use.
 */
#include "Runtime/Shaders/OrvelPropertySheet.h"

#include <algorithm>
#include <cstring>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Serialize/TransferFunctions/SerializeTransfer.h"
#include "Runtime/Shaders/OrvelPropertySheetTransfer.h"
#include "Runtime/Textures/Texture.h"

namespace
{
// Orders by the bytes of the name text, not by the interned index that orders the maps, so
// "_Color" comes before "_MainTex" whichever was interned first.
template<class Entry>
bool SortByName(const Entry& a, const Entry& b)
{
    return std::strcmp(a.first.GetName(), b.first.GetName()) < 0;
}

// Replaces whatever out held. The map is taken by const reference, which selects the reading begin
// and end, so sorting for a write does not move the map's write count.
template<class Map, class Entry>
void MakeSorted(const Map& map, std::vector<Entry>& out, bool (*compare)(const Entry&, const Entry&))
{
    out.assign(map.begin(), map.end());
    std::sort(out.begin(), out.end(), compare);
}

// Offset 0 is a valid position; only a negative result counts as not declared with this type.
bool DeclaresWithValue(const ShaderPropertySheet& sheet, int name, ShaderPropertySheet::PropertyType type)
{
    return sheet.FindPropertyOffset(name, type) >= 0;
}
}

bool SortTexByName(const OrvelTexEnvEntry& a, const OrvelTexEnvEntry& b) { return SortByName(a, b); }
bool SortFloatByName(const OrvelFloatEntry& a, const OrvelFloatEntry& b) { return SortByName(a, b); }
bool SortColorByName(const OrvelColorEntry& a, const OrvelColorEntry& b) { return SortByName(a, b); }

// The signature of this function and its two siblings must match the function pointer that
// StoredMapView's constructor takes.
void OrvelPropertySheet_MakeSortedTexEnvs(const OrvelPropertySheet::TexEnvMap& map, std::vector<OrvelTexEnvEntry>& out)
{
    MakeSorted(map, out, &SortTexByName);
}

void OrvelPropertySheet_MakeSortedFloats(const OrvelPropertySheet::FloatMap& map, std::vector<OrvelFloatEntry>& out)
{
    MakeSorted(map, out, &SortFloatByName);
}

void OrvelPropertySheet_MakeSortedColors(const OrvelPropertySheet::ColorMap& map, std::vector<OrvelColorEntry>& out)
{
    MakeSorted(map, out, &SortColorByName);
}

// Values the target declares but this sheet lacks stay as they were in the target.
void OrvelPropertySheet::AssignDefinedPropertiesTo(ShaderPropertySheet& target) const
{
    for (const auto& entry : m_Floats)
    {
        // Name and kind must both match: a float saved under a name the target declares only as a
        // texture is skipped.
        if (DeclaresWithValue(target, entry.first.index, ShaderPropertySheet::kFloat))
            target.SetFloat(entry.first.index, entry.second, false);
    }
    for (const auto& entry : m_Colors)
    {
        if (DeclaresWithValue(target, entry.first.index, ShaderPropertySheet::kVector))
        {
            const ColorRGBAf& c = entry.second;
            const float value[4] = { c.r, c.g, c.b, c.a };
            target.SetVector(entry.first.index, value, false);
        }
    }
    for (const auto& entry : m_TexEnvs)
    {
        if (!DeclaresWithValue(target, entry.first.index, ShaderPropertySheet::kTexture))
            continue;
        // Instance ID 0 means an empty slot and gives null directly; the cast that resolves the
        // reference runs only for other IDs.
        Texture* texture = entry.second.m_Texture.GetInstanceID() == 0 ? nullptr : (Texture*)entry.second.m_Texture;
        target.SetTextureWithPlacement(entry.first.index, texture, entry.second.m_Scale, entry.second.m_Offset);
    }
}

// Each kind is checked against its own map, so a name saved as a float does not stop the same name
// being added as a colour. Only an insert moves the write count, because count() is a read.
bool OrvelPropertySheet::AddNewLumoraProps(const ShaderPropertySheet& source)
{
    // Looked up read only: a sheet that lacks nothing is not written.
    bool added = false;
    const dynamic_array<int>& names = source.GetNames();
    const dynamic_array<int>& offsets = source.GetValueOffsets();
    const dynamic_array<uint8_t>& flags = source.GetPropertyFlags();

    for (int i = source.GetTypeBegin(ShaderPropertySheet::kFloat); i < source.GetTypeEnd(ShaderPropertySheet::kFloat); ++i)
    {
        Lumora::FastPropertyName name;
        name.index = names[i];
        if (m_Floats.count(name) == 0)
        {
            m_Floats.insert(std::make_pair(name, source.GetFloatValueInsRGBSpace(i)));
            added = true;
        }
    }
    for (int i = source.GetTypeBegin(ShaderPropertySheet::kVector); i < source.GetTypeEnd(ShaderPropertySheet::kVector); ++i)
    {
        // These entries do not become colours. The texture loop fetches a texture's scale and
        // offset itself, through scaleOffsetOffset.
        if (flags[i] == ShaderPropertySheet::kTextureAux)
            continue;
        Lumora::FastPropertyName name;
        name.index = names[i];
        if (m_Colors.count(name) == 0)
        {
            const Vector4f v = source.GetVectorValueInsRGBSpace(i);
            m_Colors.insert(std::make_pair(name, ColorRGBAf(v.x, v.y, v.z, v.w)));
            added = true;
        }
    }
    for (int i = source.GetTypeBegin(ShaderPropertySheet::kTexture); i < source.GetTypeEnd(ShaderPropertySheet::kTexture); ++i)
    {
        Lumora::FastPropertyName name;
        name.index = names[i];
        if (m_TexEnvs.count(name) != 0)
            continue;
        // Starts with scale (1, 1) and offset (0, 0), which stay if either offset below is
        // negative. A vector (2, 2, 0.5, 0) gives scale (2, 2) and offset (0.5, 0). The source's
        // texture is not taken over.
        OrvelTexEnv slot;
        const int offset = offsets[i];
        if (offset >= 0)
        {
            const int stOffset = source.GetTextureAt(offset)->scaleOffsetOffset;
            if (stOffset >= 0)
            {
                const Vector4f st = *source.GetVectorAt(stOffset);
                slot.m_Scale = Vector2f(st.x, st.y);
                slot.m_Offset = Vector2f(st.z, st.w);
            }
        }
        m_TexEnvs.insert(std::make_pair(name, slot));
        added = true;
    }
    return added;
}

// Unlike AddNewLumoraProps, this moves the write count even when nothing is added, as each range
// insert counts as a write. The other sheet must not be this one, since map::insert takes no range
// from its own map.
void OrvelPropertySheet::AddNewSerializedProps(const OrvelPropertySheet& other)
{
    // map::insert keeps an existing entry.
    m_TexEnvs.insert(other.m_TexEnvs.begin(), other.m_TexEnvs.end());
    m_Floats.insert(other.m_Floats.begin(), other.m_Floats.end());
    m_Colors.insert(other.m_Colors.begin(), other.m_Colors.end());
}

template void OrvelPropertySheet::Transfer(StreamedBinaryRead<false>&);
template void OrvelPropertySheet::Transfer(StreamedBinaryRead<true>&);
template void OrvelPropertySheet::Transfer(StreamedBinaryWrite<false>&);
template void OrvelPropertySheet::Transfer(StreamedBinaryWrite<true>&);
template void OrvelPropertySheet::Transfer(SafeBinaryRead&);
template void OrvelPropertySheet::Transfer(ProxyTransfer&);
template void OrvelPropertySheet::Transfer(RemapPPtrTransfer&);
