#pragma once

// The saved property values of a material: texture slots, floats and colours
// by property name, kept whatever shader interprets them. The maps are ordered
// by the interned name value; the written form is ordered by name text, so the
// bytes do not depend on the order in which names were interned.
//
// The sheet counts its writes (GetWriteCount): every writable access to its
// maps (the subscript, a writable find, at or iteration, insert, erase, clear,
// an assignment) and every MarkWritten moves the count, so a reader that kept
// what it read with the count it saw may skip reading again while the count
// is the same. A write through a reference or iterator is counted when the
// writable access that gave it was made. The count is not stored.

#include <cstdint>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/ShaderNames/FastPropertyName.h"

class Texture;
class ShaderPropertySheet;

/// A count that only moves forward: a copy starts its own, and being assigned
/// counts as a write.
class OrvelWriteCount
{
public:
    OrvelWriteCount() = default;
    OrvelWriteCount(const OrvelWriteCount&) {}
    OrvelWriteCount& operator=(const OrvelWriteCount&)
    {
        ++m_Value;
        return *this;
    }
    void Add() { ++m_Value; }
    uint32_t Get() const { return m_Value; }

private:
    uint32_t m_Value = 0;
};

/// A std::map whose writable accesses move its write count; reads through a
/// const map leave it.
template<class Key, class Value>
class OrvelCountedMap
{
public:
    typedef std::map<Key, Value> Map;
    typedef typename Map::key_type key_type;
    typedef typename Map::mapped_type mapped_type;
    typedef typename Map::value_type value_type;
    typedef typename Map::size_type size_type;
    typedef typename Map::iterator iterator;
    typedef typename Map::const_iterator const_iterator;

    OrvelCountedMap() = default;
    OrvelCountedMap(std::initializer_list<value_type> values) : m_Map(values) {}

    uint32_t GetWriteCount() const { return m_Writes.Get(); }
    const Map& Get() const { return m_Map; }

    // Reads.
    size_type size() const { return m_Map.size(); }
    bool empty() const { return m_Map.empty(); }
    const_iterator begin() const { return m_Map.begin(); }
    const_iterator end() const { return m_Map.end(); }
    const_iterator cbegin() const { return m_Map.cbegin(); }
    const_iterator cend() const { return m_Map.cend(); }
    const_iterator find(const key_type& key) const { return m_Map.find(key); }
    size_type count(const key_type& key) const { return m_Map.count(key); }
    const mapped_type& at(const key_type& key) const { return m_Map.at(key); }

    // Writes: each moves the count.
    iterator begin() { return Written().begin(); }
    iterator end() { return Written().end(); }
    iterator find(const key_type& key) { return Written().find(key); }
    mapped_type& at(const key_type& key) { return Written().at(key); }
    mapped_type& operator[](const key_type& key) { return Written()[key]; }
    template<class Pair>
    std::pair<iterator, bool> insert(Pair&& value) { return Written().insert(std::forward<Pair>(value)); }
    template<class InputIterator>
    void insert(InputIterator first, InputIterator last) { Written().insert(first, last); }
    template<class... Args>
    std::pair<iterator, bool> emplace(Args&&... args) { return Written().emplace(std::forward<Args>(args)...); }
    size_type erase(const key_type& key) { return Written().erase(key); }
    iterator erase(const_iterator at) { return Written().erase(at); }
    void clear() { Written().clear(); }

    friend bool operator==(const OrvelCountedMap& a, const OrvelCountedMap& b) { return a.m_Map == b.m_Map; }
    friend bool operator!=(const OrvelCountedMap& a, const OrvelCountedMap& b) { return a.m_Map != b.m_Map; }

private:
    Map& Written()
    {
        m_Writes.Add();
        return m_Map;
    }

    Map m_Map;
    OrvelWriteCount m_Writes;
};

class OrvelPropertySheet
{
public:
    struct OrvelTexEnv
    {
        Vector2f m_Scale;
        Vector2f m_Offset;
        PPtr<Texture> m_Texture;

        OrvelTexEnv() : m_Scale(1.0f, 1.0f), m_Offset(0.0f, 0.0f) {}
        static const char* GetTypeString() { return "OrvelTexEnv"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    typedef OrvelCountedMap<Lumora::FastPropertyName, OrvelTexEnv> TexEnvMap;
    typedef OrvelCountedMap<Lumora::FastPropertyName, float> FloatMap;
    typedef OrvelCountedMap<Lumora::FastPropertyName, ColorRGBAf> ColorMap;

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

    /// Moves with every write to the maps and every MarkWritten; never back
    /// to a value it had (but after 2^32 writes).
    uint32_t GetWriteCount() const
    {
        return m_TexEnvs.GetWriteCount() + m_Floats.GetWriteCount() + m_Colors.GetWriteCount() + m_OtherWrites.Get();
    }
    /// Counts a change that the maps do not see (what the values mean changed).
    void MarkWritten() { m_OtherWrites.Add(); }

    /// Copies the saved values whose name and kind the sheet declares into it.
    void AssignDefinedPropertiesTo(ShaderPropertySheet& target) const;
    /// Adds the sheet's declared properties the saved maps lack; true when any was added.
    bool AddNewLumoraProps(const ShaderPropertySheet& source);
    /// Adds the other sheet's entries whose names this sheet lacks.
    void AddNewSerializedProps(const OrvelPropertySheet& other);

    static const char* GetTypeString() { return "OrvelPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    OrvelWriteCount m_OtherWrites;
};

typedef std::pair<Lumora::FastPropertyName, OrvelPropertySheet::OrvelTexEnv> OrvelTexEnvEntry;
typedef std::pair<Lumora::FastPropertyName, float> OrvelFloatEntry;
typedef std::pair<Lumora::FastPropertyName, ColorRGBAf> OrvelColorEntry;

bool SortTexByName(const OrvelTexEnvEntry& a, const OrvelTexEnvEntry& b);
bool SortFloatByName(const OrvelFloatEntry& a, const OrvelFloatEntry& b);
bool SortColorByName(const OrvelColorEntry& a, const OrvelColorEntry& b);
/// The map's entries sorted by name text.
void OrvelPropertySheet_MakeSortedTexEnvs(const OrvelPropertySheet::TexEnvMap& map, std::vector<OrvelTexEnvEntry>& out);
void OrvelPropertySheet_MakeSortedFloats(const OrvelPropertySheet::FloatMap& map, std::vector<OrvelFloatEntry>& out);
void OrvelPropertySheet_MakeSortedColors(const OrvelPropertySheet::ColorMap& map, std::vector<OrvelColorEntry>& out);
