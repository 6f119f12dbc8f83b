#pragma once

// A list of shader variants (shader, pass light mode, keyword set) whose device
// programs are made ahead of their first use: warming up draws one invisible
// triangle with each listed variant. Class 200, an asset.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Runtime/Core/Containers/vector_set.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/ShaderNames/ShaderKeywordSet.h"

class MeshVertexFormat;
class Shader;

class ShaderVariantCollection : public NamedObject
{
    DECLARE_OBJECT_CLASS(ShaderVariantCollection, NamedObject)
    DECLARE_OBJECT_SERIALIZE()
public:
    enum { kPassTypeCount = 12 };

    struct VariantInfo
    {
        ShaderKeywordSet keywords;
        int32_t passType = 0;

        /// By pass type, then the keyword set's upper word, then its lower word.
        bool operator<(const VariantInfo& other) const
        {
            if (passType != other.passType)
                return passType < other.passType;
            if (keywords.GetWord(1) != other.keywords.GetWord(1))
                return keywords.GetWord(1) < other.keywords.GetWord(1);
            return keywords.GetWord(0) < other.keywords.GetWord(0);
        }
        static const char* GetTypeString() { return "VariantInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    struct ShaderInfo
    {
        vector_set<VariantInfo> variants;

        static const char* GetTypeString() { return "ShaderInfo"; }
        template<class TransferFunction>
        void Transfer(TransferFunction& transfer);
    };

    /// Orders shader references by instance ID.
    struct ShaderLess
    {
        bool operator()(const PPtr<Shader>& a, const PPtr<Shader>& b) const
        {
            return a.GetInstanceID() < b.GetInstanceID();
        }
    };
    typedef std::map<PPtr<Shader>, ShaderInfo, ShaderLess> ShaderMap;

    ShaderVariantCollection(MemLabelIdentifier label, ObjectCreationMode mode);
    ~ShaderVariantCollection() override;

    /// False for a null shader or a pass type outside 0-11; true when the
    /// variant is new (which clears the warmed-up flag).
    bool AddVariant(Shader* shader, int passType, const ShaderKeywordSet& keywords);
    /// The script form: keyword names, each trimmed of spaces and tabs; empty ones are skipped.
    bool AddVariant(Shader* shader, int passType, const std::vector<std::string>& keywordNames);
    /// True when the variant was listed and is removed; the shader's entry stays.
    bool RemoveVariant(Shader* shader, int passType, const ShaderKeywordSet& keywords);
    bool ContainsVariant(Shader* shader, int passType, const ShaderKeywordSet& keywords) const;
    void ClearVariants();
    int GetVariantCount() const;
    int GetShaderCount() const { return (int)m_Shaders.size(); }
    bool IsWarmedUp() const { return m_WarmedUp; }
    const ShaderMap& GetShaders() const { return m_Shaders; }

    /// Makes the device programs of every listed variant, once until the collection changes.
    void WarmupShaders();

    /// The set of keyword names as a script gives them (registering new names).
    static ShaderKeywordSet KeywordSetFromNames(const std::vector<std::string>& names);

private:
    ShaderMap m_Shaders;
    bool m_WarmedUp;
};

/// The shared vertex format of the channels of channelMask interleaved in one
/// stream in their default formats (the mesh area's format manager).
typedef MeshVertexFormat* (*DefaultVertexFormatFunction)(uint32_t channelMask);
/// Installed by the mesh area's vertex format manager while it lives; null
/// uninstalls. Without one, warming up applies each pass but draws nothing.
void SetWarmupVertexFormatFunction(DefaultVertexFormatFunction function);
DefaultVertexFormatFunction GetWarmupVertexFormatFunction();

/// A new collection made by code: hidden (flags 61), reset and awakened.
ShaderVariantCollection* CreateShaderVariantCollection();

/// Warms every variant of every loaded shader (a script request): each normal
/// pass once, through the variants of its vertex or fragment program (the one
/// with more), each program once; prints the counts and the time taken.
void WarmupAllShaders();
