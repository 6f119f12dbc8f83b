/*
 * Keeps a process-wide table from shader names to instance IDs and answers lookups by name. A
 * lookup tries the name as given first and goes through the table of old names only when that
 * finds no shader. Because the table stores IDs and not pointers, each match is resolved to an
 * object at lookup time, and IDs that no longer resolve are passed over. Registering a shader
 * drops its earlier entries first, so a shader has at most one name.
 */
#include "Runtime/Shaders/ShaderNameLookup.h"

#include <cstring>
#include <map>
#include <vector>

#include "Runtime/Shaders/Shader.h"

// The array size comes from the header and equals the number of rows here, so both must change
// together. With a size above the row count the extra rows would hold null pointers, which the
// strcmp in FindBackwardsCompatShaderName would read. Names that start with a space are separate
// keys: " Glossy" is found, "Glossy" is not. Several old names may lead to the same current name.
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
/// Equal names keep the order they were added in.
std::multimap<std::string, int>& NamesToShaders()
{
    // A function-local static is built on the first call, so registration works even during the
    // start-up of other static objects.
    static std::multimap<std::string, int> names;
    return names;
}

/// The hide flags that keep a later shader of an equal name from winning.
const unsigned kHiddenFlags = 61;

// Walks the equal names in the order they were added and lets each eligible shader replace the one
// before. With A and then B registered under one name, B wins; if B has all the bits of
// kHiddenFlags set, A stays the result. A hidden shader is still returned when no other was found
// before it and no unhidden one follows.
Shader* FindExact(const std::string& name)
{
    Shader* result = nullptr;
    std::pair<std::multimap<std::string, int>::iterator, std::multimap<std::string, int>::iterator> range =
        NamesToShaders().equal_range(name);
    for (std::multimap<std::string, int>::iterator it = range.first; it != range.second; ++it)
    {
        // An ID without a shader object is skipped, but its entry stays in the table.
        Shader* shader = Shader::FindShader(it->second);
        if (shader == nullptr)
            continue;
        // The whole mask must be set to count as hidden; a shader with only some of these bits
        // still replaces an earlier one.
        if (result == nullptr || (shader->GetHideFlags() & kHiddenFlags) != kHiddenFlags)
            result = shader;
    }
    return result;
}
}

// A linear search, exact and case-sensitive, in which the first matching row wins. oldName must
// not be null. The result points at a string literal and needs no freeing.
const char* FindBackwardsCompatShaderName(const char* oldName)
{
    for (const BackwardsCompatShaderName& row : kBackwardsCompatShaderNames)
        if (std::strcmp(row.oldName, oldName) == 0)
            return row.currentName;
    return nullptr;
}

// The table is keyed by name and the shader's registered name is not known here, so every entry is
// checked against the instance ID. The shader must not be null. The result tells whether an entry
// was removed.
bool RemoveShaderByName(Shader* shader)
{
    bool removed = false;
    std::multimap<std::string, int>& names = NamesToShaders();
    for (std::multimap<std::string, int>::iterator it = names.begin(); it != names.end();)
    {
        if (it->second == shader->GetInstanceID())
        {
            // Continues from the iterator that erase returns, because the erased one is invalid.
            it = names.erase(it);
            removed = true;
        }
        else
            ++it;
    }
    return removed;
}

void AddShaderByName(const std::string& name, Shader* shader)
{
    // Has to come before the insertion, or the new entry would be removed as well. It also means
    // that registering a shader again under its old name moves it behind the others of that name,
    // where it takes precedence unless hidden.
    RemoveShaderByName(shader);
    NamesToShaders().insert(std::make_pair(name, shader->GetInstanceID()));
}

Shader* FindShaderByName(const std::string& name)
{
    // An exact match goes first, so a shader registered under an old name is preferred to the
    // translated one.
    if (Shader* shader = FindExact(name))
        return shader;
    const char* current = FindBackwardsCompatShaderName(name.c_str());
    // The translation is applied once and its result is not translated again. "RenderFX/Skybox"
    // with no shader of its own is looked up as "Skybox/6 Sided"; if that is not registered
    // either, the result is null.
    return current != nullptr ? FindExact(current) : nullptr;
}
