/*
 * Finds shaders by name, for general callers and for shaders that name other shaders.
 * NameToObjectMap keeps two maps in step: object to name, which is stored, and name to object,
 * which is derived from it and searched. ScriptMapper owns that table as a manager and retries a
 * failed lookup under the current name of a renamed shader. FindLumoraShader searches either a
 * given dependency list or the ScriptMapper, parses the shader it finds if that is still due, and
 * keeps g_LastParsedShaderName unchanged for its caller.
 */
#include "Runtime/Shaders/ScriptMapper.h"

#include <cstring>

#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectImplement.h"
#include "Runtime/Objects/ObjectTransfer.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Shaders/Lumora/LumoraParserContext.h"
#include "Runtime/Shaders/Shader.h"

// Pairs of old and current names, matched exactly, so the leading space in " Glossy" is part of
// the name. The declared count must equal the number of rows: more rows do not compile, and fewer
// leave empty-initialised rows at the end that the search would hand to strcmp.
const BackwardsCompatShaderName kBackwardsCompatShaderNames[kBackwardsCompatShaderNameCount] = {
    { "Diffuse", "Legacy Shaders/Diffuse" },
    { "Bumped Specular", "Legacy Shaders/Bumped Specular" },
    { "Bumped Diffuse", "Legacy Shaders/Bumped Diffuse" },
    { "VertexLit", "Legacy Shaders/VertexLit" },
    { "Parallax Specular", "Legacy Shaders/Parallax Specular" },
    { "Parallax Diffuse", "Legacy Shaders/Parallax Diffuse" },
    { "Specular", "Legacy Shaders/Specular" },
    { "Diffuse Detail", "Legacy Shaders/Diffuse Detail" },
    { "Decal", "Legacy Shaders/Decal" },
    { "Reflective/Bumped Diffuse", "Legacy Shaders/Reflective/Bumped Diffuse" },
    { "Reflective/VertexLit", "Legacy Shaders/Reflective/VertexLit" },
    { "Reflective/Parallax Specular", "Legacy Shaders/Reflective/Parallax Specular" },
    { "Reflective/Parallax Diffuse", "Legacy Shaders/Reflective/Parallax Diffuse" },
    { "Reflective/Specular", "Legacy Shaders/Reflective/Specular" },
    { "Reflective/Diffuse", "Legacy Shaders/Reflective/Diffuse" },
    { "Reflective/Bumped VertexLit", "Legacy Shaders/Reflective/Bumped VertexLit" },
    { "Reflective/Bumped Specular", "Legacy Shaders/Reflective/Bumped Specular" },
    { "Reflective/Bumped Unlit", "Legacy Shaders/Reflective/Bumped Unlit" },
    { "Self-Illumin/Bumped Diffuse", "Legacy Shaders/Self-Illumin/Bumped Diffuse" },
    { "Self-Illumin/Parallax Specular", "Legacy Shaders/Self-Illumin/Parallax Specular" },
    { "Self-Illumin/Parallax Diffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse" },
    { "Self-Illumin/Specular", "Legacy Shaders/Self-Illumin/Specular" },
    { "Self-Illumin/Diffuse", "Legacy Shaders/Self-Illumin/Diffuse" },
    { "Self-Illumin/Bumped Specular", "Legacy Shaders/Self-Illumin/Bumped Specular" },
    { "Self-Illumin/VertexLit", "Legacy Shaders/Self-Illumin/VertexLit" },
    { "Transparent/Bumped Diffuse", "Legacy Shaders/Transparent/Bumped Diffuse" },
    { "Transparent/VertexLit", "Legacy Shaders/Transparent/VertexLit" },
    { "Transparent/Parallax Specular", "Legacy Shaders/Transparent/Parallax Specular" },
    { "Transparent/Parallax Diffuse", "Legacy Shaders/Transparent/Parallax Diffuse" },
    { "Transparent/Specular", "Legacy Shaders/Transparent/Specular" },
    { "Transparent/Diffuse", "Legacy Shaders/Transparent/Diffuse" },
    { "Transparent/Bumped Specular", "Legacy Shaders/Transparent/Bumped Specular" },
    { "Transparent/Cutout/VertexLit", "Legacy Shaders/Transparent/Cutout/VertexLit" },
    { "Transparent/Cutout/Soft Edge Unlit", "Legacy Shaders/Transparent/Cutout/Soft Edge Unlit" },
    { "Transparent/Cutout/Specular", "Legacy Shaders/Transparent/Cutout/Specular" },
    { "Transparent/Cutout/Diffuse", "Legacy Shaders/Transparent/Cutout/Diffuse" },
    { "Transparent/Cutout/Bumped Specular", "Legacy Shaders/Transparent/Cutout/Bumped Specular" },
    { "Transparent/Cutout/Bumped Diffuse", "Legacy Shaders/Transparent/Cutout/Bumped Diffuse" },
    { "RenderFX/Skybox Cubed", "Skybox/Cubemap" },
    { "RenderFX/Skybox", "Skybox/6 Sided" },
    { " VertexLit", "Legacy Shaders/VertexLit" },
    { " Diffuse", "Legacy Shaders/Diffuse" },
    { " Glossy", "Legacy Shaders/Specular" },
    { " Bumped", "Legacy Shaders/Bumped Diffuse" },
    { " BumpedSpecular", "Legacy Shaders/Bumped Specular" },
    { "ParallaxBump/Diffuse", "Legacy Shaders/Parallax Diffuse" },
    { "ParallaxBump/Specular", "Legacy Shaders/Parallax Specular" },
    { "Alpha/VertexLit", "Legacy Shaders/Transparent/VertexLit" },
    { "Alpha/Diffuse", "Legacy Shaders/Transparent/Diffuse" },
    { "Alpha/Glossy", "Legacy Shaders/Transparent/Specular" },
    { "Alpha/Bumped", "Legacy Shaders/Transparent/Bumped Diffuse" },
    { "Alpha/BumpedSpecular", "Legacy Shaders/Transparent/Bumped Specular" },
    { "ParallaxBump/AlphaDiffuse", "Legacy Shaders/Transparent/Parallax Diffuse" },
    { "ParallaxBump/AlphaSpecular", "Legacy Shaders/Transparent/Parallax Specular" },
    { "Reflective/Glossy", "Legacy Shaders/Reflective/Specular" },
    { "Reflective/Bumped", "Legacy Shaders/Reflective/Bumped Diffuse" },
    { "Reflective/BumpedSpecular", "Legacy Shaders/Reflective/Bumped Specular" },
    { "ParallaxBump/ReflectDiffuse", "Legacy Shaders/Reflective/Parallax Diffuse" },
    { "ParallaxBump/ReflectSpecular", "Legacy Shaders/Reflective/Parallax Specular" },
    { "Lightmapped/Glossy", "Legacy Shaders/Lightmapped/Specular" },
    { "Lightmapped/Bumped", "Legacy Shaders/Lightmapped/Bumped Diffuse" },
    { "Lightmapped/BumpedSpecular", "Legacy Shaders/Lightmapped/Bumped Specular" },
    { "Lightmapped/VertexLit", "Legacy Shaders/Lightmapped/VertexLit" },
    { "Lightmapped/Diffuse", "Legacy Shaders/Lightmapped/Diffuse" },
    { "Lightmapped/Specular", "Legacy Shaders/Lightmapped/Specular" },
    { "Lightmapped/Bumped Diffuse", "Legacy Shaders/Lightmapped/Bumped Diffuse" },
    { "Lightmapped/Bumped Specular", "Legacy Shaders/Lightmapped/Bumped Specular" },
    { "Diffuse Fast", "Legacy Shaders/Diffuse Fast" },
    { "Self-Illumin/Glossy", "Legacy Shaders/Self-Illumin/Specular" },
    { "Self-Illumin/Bumped", "Legacy Shaders/Self-Illumin/Bumped Diffuse" },
    { "Self-Illumin/BumpedSpecular", "Legacy Shaders/Self-Illumin/Bumped Specular" },
    { "ParallaxBump/IlluminDiffuse", "Legacy Shaders/Self-Illumin/Parallax Diffuse" },
    { "ParallaxBump/IlluminSpecular", "Legacy Shaders/Self-Illumin/Parallax Specular" },
    { " DiffuseDetail", "Legacy Shaders/Diffuse Detail" },
    { " Diffuse (fast)", "Legacy Shaders/Diffuse Fast" },
    { " Decal", "Legacy Shaders/Decal" },
    { "Hidden/TerrainEngine/Splatmap/Lightmap-FirstPass", "Nature/Terrain/Diffuse" },
    { "Hidden/TerrainEngine/Splatmap/Lightmap-AddPass", "Hidden/TerrainEngine/Splatmap/Diffuse-AddPass" },
};

namespace
{
/// The hide flags that keep a later shader of an equal name from winning.
const int kHiddenFlags = 61;

// The result can be null for an ID other than 0 too, so callers test it before use.
Shader* ResolveShader(const PPtr<Shader>& reference)
{
    return reference.GetInstanceID() != 0 ? Shader::FindShader(reference.GetInstanceID()) : nullptr;
}

/// Parses a shader that still waits for it, keeping the name of the parse in progress.
void ParseIfNeeded(Shader& shader)
{
    if (!shader.NeedsParsing())
        return;
    // A copy, because the parse may overwrite the global.
    const std::string parsing = g_LastParsedShaderName;
    shader.ParseAndPostLoad();
    g_LastParsedShaderName = parsing;
}
}

// Case-sensitive search from the top; oldName must not be null. The result points into the static
// table, so the caller does not free it. Null means the name has no newer form. The translation is
// a single step: the name found is not looked up again.
const char* FindBackwardsCompatShaderName(const char* oldName)
{
    for (const BackwardsCompatShaderName& row : kBackwardsCompatShaderNames)
        if (std::strcmp(row.oldName, oldName) == 0)
            return row.currentName;
    return nullptr;
}

// Only m_ObjectToName goes through the stream. After a read the name index must be rebuilt, or
// Find would go on searching the entries from before the read.
template<class TransferFunction>
void NameToObjectMap::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(m_ObjectToName, "m_ObjectToName");
    if constexpr (TransferFunction::IsReading())
        Rebuild();
}

void NameToObjectMap::Add(const OrvelStr& name, PPtr<Shader> object)
{
    // Gives each object one name. If object 7 was added as "A" and is now added as "B", this drops
    // "A" from both maps first; otherwise Find("A") would still return it.
    Remove(object.GetInstanceID());
    m_ObjectToName.insert(std::make_pair(object, name));
    m_NameToObject.insert(std::make_pair(name, object));
}

// The index is keyed by name, so finding an object in it means walking all of it; the cost grows
// with the table, and Add pays it on each call. True when either map held the object.
bool NameToObjectMap::Remove(int instanceID)
{
    bool removed = false;
    for (NameToObject::iterator it = m_NameToObject.begin(); it != m_NameToObject.end();)
    {
        if (it->second.GetInstanceID() == instanceID)
        {
            // erase returns the following entry, so the iterator is advanced only in the other
            // branch; advancing here as well would skip an entry.
            it = m_NameToObject.erase(it);
            removed = true;
        }
        else
            ++it;
    }
    // A key made from the ID alone is enough for the erase, so the shader itself is not resolved.
    PPtr<Shader> key;
    key.SetInstanceID(instanceID);
    // The erase stands left of the || on purpose: with removed first, a hit in the index would
    // short-circuit and leave the entry in m_ObjectToName, from where Rebuild would bring it back.
    removed = m_ObjectToName.erase(key) != 0 || removed;
    return removed;
}

// Several shaders may share a name. The last one that does not carry all the kHiddenFlags bits
// wins, and a shader that carries them all is returned only if no other resolves. Null when
// nothing under the name resolves.
Shader* NameToObjectMap::Find(const OrvelStr& name) const
{
    Shader* result = nullptr;
    const std::pair<NameToObject::const_iterator, NameToObject::const_iterator> range = m_NameToObject.equal_range(name);
    for (NameToObject::const_iterator it = range.first; it != range.second; ++it)
    {
        Shader* shader = ResolveShader(it->second);
        if (shader == nullptr)
            continue;
        // The first shader that resolves is taken whatever its flags. Flags 0 then 61 keep the
        // first; 61 then 0 give the second; 0 then 0 also give the second. Flags of 1 do not count
        // as hidden, since 1 & 61 is 1, not 61.
        if (result == nullptr || (shader->GetHideFlags() & kHiddenFlags) != kHiddenFlags)
            result = shader;
    }
    return result;
}

// Entries go in by the order of m_ObjectToName, not the order in which they were added. This
// matters where names are shared, as Find's choice depends on the order it meets them.
void NameToObjectMap::Rebuild()
{
    m_NameToObject.clear();
    for (const ObjectToName::value_type& entry : m_ObjectToName)
        m_NameToObject.insert(std::make_pair(entry.second, entry.first));
}

ScriptMapper::ScriptMapper(MemLabelIdentifier label, ObjectCreationMode mode)
    : Super(label, mode), m_PreloadShaders(false), m_Shaders(this)
{
}

ScriptMapper::~ScriptMapper()
{
}

template<class TransferFunction>
void ScriptMapper::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    // Built players may leave the table out unless the shaders are preloaded.
    if ((transfer.GetFlags() & kSkipShaderTableUnlessPreloaded) == 0 || m_PreloadShaders)
        transfer.Transfer(m_Shaders, "m_Shaders");
    // Transferred whether or not the table was, and its place after the table is part of the
    // stored layout.
    transfer.Transfer(m_PreloadShaders, "m_PreloadShaders");
}

// Uses the name the shader has at this moment. Adding it again after a rename moves it to the new
// name, since Add removes the earlier entry.
void ScriptMapper::AddShader(Shader& shader)
{
    m_Shaders.Add(OrvelStr(shader.GetName()), PPtr<Shader>(&shader));
}

// The name comes from the caller and only the reference's ID is used on the way in, so the shader
// need not be loaded yet; Find resolves it later.
void ScriptMapper::AddBuiltinShader(const std::string& name, PPtr<Shader> shader)
{
    m_Shaders.Add(OrvelStr(name.c_str(), name.size()), shader);
}

// The exact name goes first, so a shader really called "Diffuse" is preferred to "Legacy
// Shaders/Diffuse". Only when that fails is the old name translated and searched once more. Null
// if both fail.
Shader* ScriptMapper::FindShader(const std::string& name)
{
    if (Shader* shader = m_Shaders.Find(OrvelStr(name.c_str(), name.size())))
        return shader;
    const char* current = FindBackwardsCompatShaderName(name.c_str());
    return current != nullptr ? m_Shaders.Find(OrvelStr(current)) : nullptr;
}

ScriptMapper& GetScriptMapper()
{
    // The cast is unchecked and relies on the kScriptMapper slot holding a ScriptMapper.
    return *static_cast<ScriptMapper*>(GetManagerFromContext(ManagerContext::kScriptMapper));
}

// For callers that can do without the manager, such as FindLumoraShader, which tests the result
// for null.
ScriptMapper* GetScriptMapperPtr()
{
    return static_cast<ScriptMapper*>(GetManagerPtrFromContext(ManagerContext::kScriptMapper));
}

// With baked set, only the given dependencies are searched and the list is left as it is.
// Otherwise the ScriptMapper is asked and a shader it finds is added to the list. Returns null
// when nothing matches, or when the mapper is needed but absent.
Shader* FindLumoraShader(const std::string& name, std::vector<PPtr<Shader> >& dependencies, bool baked)
{
    const std::string parsing = g_LastParsedShaderName;
    Shader* result = nullptr;
    if (baked)
    {
        const char* current = FindBackwardsCompatShaderName(name.c_str());
        for (const PPtr<Shader>& dependency : dependencies)
        {
            Shader* shader = ResolveShader(dependency);
            if (shader == nullptr)
                continue;
            // Comes before the comparison so that GetName is read from a parsed shader.
            // Dependencies passed over on the way to the match are therefore parsed too.
            ParseIfNeeded(*shader);
            // Either name is accepted in list order, so the exact name has no priority here as it
            // has in FindShader: for "Diffuse", a "Legacy Shaders/Diffuse" earlier in the list is
            // taken before a later "Diffuse".
            if (name == shader->GetName() || (current != nullptr && std::strcmp(current, shader->GetName()) == 0))
            {
                result = shader;
                break;
            }
        }
    }
    else if (ScriptMapper* mapper = GetScriptMapperPtr())
        result = mapper->FindShader(name);
    // Restored before the last parse, because ParseIfNeeded saves and puts back whatever it finds
    // in the global; that must be the caller's name, not one left by the lookup.
    g_LastParsedShaderName = parsing;
    // Matters for a shader from the mapper; the baked search has already done this for its match.
    if (result != nullptr)
        ParseIfNeeded(*result);
    if (!baked && result != nullptr)
    {
        // Compared by instance ID, so a shader requested twice, or once by its old and once by its
        // current name, is listed once.
        bool listed = false;
        for (const PPtr<Shader>& dependency : dependencies)
            listed = listed || dependency.GetInstanceID() == result->GetInstanceID();
        if (!listed)
            dependencies.push_back(PPtr<Shader>(result));
    }
    return result;
}

IMPLEMENT_OBJECT_CLASS(ScriptMapper, ScriptMapper)
IMPLEMENT_OBJECT_SERIALIZE(ScriptMapper)
