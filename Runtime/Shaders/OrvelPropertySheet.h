#pragma once

// The saved property values of a material: texture slots, floats and colours
// by property name, kept whatever shader interprets them. The maps are ordered
// by the interned name value; the written form is ordered by name text, so the
// bytes do not depend on the order in which names were interned.

#include <map>
#include <utility>
#include <vector>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/ShaderNames/FastPropertyName.h"

class Texture;
class ShaderPropertySheet;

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

    typedef std::map<Lumora::FastPropertyName, OrvelTexEnv> TexEnvMap;
    typedef std::map<Lumora::FastPropertyName, float> FloatMap;
    typedef std::map<Lumora::FastPropertyName, ColorRGBAf> ColorMap;

    TexEnvMap m_TexEnvs;
    FloatMap m_Floats;
    ColorMap m_Colors;

    /// Copies the saved values whose name and kind the sheet declares into it.
    void AssignDefinedPropertiesTo(ShaderPropertySheet& target) const;
    /// Adds the sheet's declared properties the saved maps lack; true when any was added.
    bool AddNewLumoraProps(const ShaderPropertySheet& source);
    /// Adds the other sheet's entries whose names this sheet lacks.
    void AddNewSerializedProps(const OrvelPropertySheet& other);

    static const char* GetTypeString() { return "OrvelPropertySheet"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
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
