/*
 * Hands out small integer indices for keyword texts from one process-wide map. The map is created
 * on first use, filled with the built-in names in table order, and grows through Create until the
 * limit is reached. Entries are never removed singly, which is what keeps the indices dense and
 * stable until Cleanup.
 */
#include "Runtime/Shaders/ShaderKeywords.h"

#include <cstring>
#include <map>
#include <string>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Logging/RepeatingLogMessage.h"

namespace
{
struct smaller_cstring
{
    // Compares the text, not the pointers, so a caller's buffer finds the key stored as a separate
    // copy.
    bool operator()(const char* a, const char* b) const { return strcmp(a, b) < 0; }
};

typedef std::map<const char*, int, smaller_cstring, stl_allocator<std::pair<const char* const, int>, kMemShader, 16> >
    KeywordMap;

KeywordMap* s_KeywordMap = nullptr;

// Position is the index: "SPOT" gets 0, "FOG_EXP" 21 and the last entry 30, so the first other
// name gets 31. Inserting or moving a row shifts the indices after it.
const char* const kBuiltinKeywords[] = {
    "SPOT",
    "DIRECTIONAL",
    "DIRECTIONAL_COOKIE",
    "POINT",
    "POINT_COOKIE",
    "SHADOWS_OFF",
    "SHADOWS_DEPTH",
    "SHADOWS_SCREEN",
    "SHADOWS_CUBE",
    "SHADOWS_SOFT",
    "SHADOWS_SPLIT_SPHERES",
    "SHADOWS_NATIVE",
    "SHADOWS_SINGLE_CASCADE",
    "LIGHTMAP_OFF",
    "LIGHTMAP_ON",
    "DIRLIGHTMAP_OFF",
    "DIRLIGHTMAP_COMBINED",
    "DIRLIGHTMAP_SEPARATE",
    "DYNAMICLIGHTMAP_OFF",
    "DYNAMICLIGHTMAP_ON",
    "FOG_LINEAR",
    "FOG_EXP",
    "FOG_EXP2",
    "_EMISSION",
    "VERTEXLIGHT_ON",
    "SOFTPARTICLES_ON",
    "HDR_LIGHT_PREPASS_ON",
    "ENABLE_LOD_FADE",
    "ORVEL_HDR_ON",
    "LOD_FADE_PERCENTAGE",
    "LOD_FADE_CROSSFADE",
};
}

namespace keywords
{
void Initialize()
{
    if (s_KeywordMap != nullptr)
        return;
    // The pointer must be set before the loop, since Create calls Initialize while it is null.
    s_KeywordMap = ORVEL_NEW(KeywordMap, kMemShader)();
    for (const char* name : kBuiltinKeywords)
        Create(name);
}

void Cleanup()
{
    if (s_KeywordMap == nullptr)
        return;
    // The map holds bare pointers, so its destructor would not release the copied names.
    for (KeywordMap::value_type& entry : *s_KeywordMap)
        ORVEL_FREE(kMemShader, (void*)entry.first);
    ORVEL_DELETE(s_KeywordMap, kMemShader);
    s_KeywordMap = nullptr;
}

int Create(const char* name)
{
    if (s_KeywordMap == nullptr)
        Initialize();
    // Looked up before the limit is tested, so known names still resolve when the map is full.
    KeywordMap::iterator found = s_KeywordMap->find(name);
    if (found != s_KeywordMap->end())
        return found->second;

    if (s_KeywordMap->size() < kMaxShaderKeywords)
    {
        const size_t length = strlen(name);
        char* copy = (char*)ORVEL_MALLOC(kMemShader, length + 1);
        // Copies the terminating zero too, as the comparison needs it.
        memcpy(copy, name, length + 1);
        // The size before the insertion is the next free index.
        const int index = (int)s_KeywordMap->size();
        s_KeywordMap->insert(KeywordMap::value_type(copy, index));
        return index;
    }

    std::string message = "Maximum number (" + std::to_string((int)kMaxShaderKeywords) + ") of shader keywords exceeded, keyword ";
    message += name;
    message += " will be ignored.\nYou will have to delete some shaders or make them use less keywords.\n"
               "Keywords used in project now:";
    for (const KeywordMap::value_type& entry : *s_KeywordMap)
    {
        message += ' ';
        message += entry.first;
    }
    LogRepeatingStringWithFlags(message, 256, 0);
    return kMaxShaderKeywords - 1;
}
}
