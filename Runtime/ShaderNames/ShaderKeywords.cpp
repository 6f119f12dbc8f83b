/*
 * Numbers keyword texts through one ordered map, and converts between texts, name lists and bit
 * sets on top of it. Create is the one place that adds entries: parsing calls it for each name it
 * cuts out of a text, while the writing functions go from bits back to names, sort them and join
 * them. The map is made by Initialize or on first use and owns its key texts until Cleanup. No
 * lock guards it here, so callers must not let a call that may add a name overlap with another.
 */
#include "Runtime/ShaderNames/ShaderKeywords.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Logging/RepeatingLogMessage.h"
#include "Runtime/Serialize/SmallerCString.h"
#include "Runtime/ShaderNames/ShaderKeywordSet.h"

namespace
{
typedef std::map<const char*, int, smaller_cstring, stl_allocator<std::pair<const char* const, int>, kMemShader, 16> >
    KeywordMap;

// Null before Initialize and after Cleanup. The keys are heap copies, so a pointer returned by
// GetKeywordName is valid until Cleanup.
KeywordMap* s_KeywordMap = nullptr;

// The position is the index, since Create hands out the map's size: these 31 names get 0..30 as
// long as none is repeated. Inserting one in the middle shifts every index after it.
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
    // The pointer must be set before the loop, because Create calls Initialize again while it is
    // null.
    s_KeywordMap = ORVEL_NEW(KeywordMap, kMemShader)();
    for (const char* name : kBuiltinKeywords)
        Create(name);
}

void Cleanup()
{
    if (s_KeywordMap == nullptr)
        return;
    // The keys can be freed while the map still holds them, because deleting the map compares no
    // keys.
    for (KeywordMap::value_type& entry : *s_KeywordMap)
        ORVEL_FREE(kMemShader, (void*)entry.first);
    ORVEL_DELETE(s_KeywordMap, kMemShader);
    s_KeywordMap = nullptr;
}

int Create(const char* name)
{
    if (s_KeywordMap == nullptr)
        Initialize();
    KeywordMap::iterator found = s_KeywordMap->find(name);
    if (found != s_KeywordMap->end())
        return found->second;

    // Entries are never removed singly, so the size is also the next free index.
    if (s_KeywordMap->size() < kMaxShaderKeywords)
    {
        // The map needs its own copy: StringToKeywordSet passes a buffer that it overwrites with
        // the next name.
        const size_t length = strlen(name);
        char* copy = (char*)ORVEL_MALLOC(kMemShader, length + 1);
        memcpy(copy, name, length + 1);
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
    // The last index stays in range for a ShaderKeywordSet; it is also the one the 128th
    // registered name holds.
    return kMaxShaderKeywords - 1;
}
}

namespace keywords
{
const char* GetKeywordName(int index)
{
    if (s_KeywordMap == nullptr)
        Initialize();
    // The map is ordered by name, so finding an index means walking the entries.
    for (const KeywordMap::value_type& entry : *s_KeywordMap)
        if (entry.second == index)
            return entry.first;
    return "";
}

void StringToKeywordSet(const OrvelStr& text, ShaderKeywordSet& set)
{
    set.Reset();
    const size_t length = text.size();
    char stackBuffer[2000];
    // No name is longer than the text, so length + 1 bytes hold any name and its terminator. Texts
    // of up to 1983 bytes stay on the stack.
    char* buffer = length + 16 < sizeof(stackBuffer) ? stackBuffer
                                                      : (char*)ORVEL_MALLOC_ALIGNED(kMemTempAlloc, length + 1, 16);
    size_t position = 0;
    while (position < length)
    {
        // When no space is left, the minimum turns the "not found" result into the end of the
        // text.
        const size_t end = std::min(text.find(' ', position), length);
        if (end > position)
        {
            memcpy(buffer, text.data() + position, end - position);
            buffer[end - position] = '\0';
            // A stored text may hold zero bytes: a name they cut to nothing is
            // no keyword (it would write back as an extra space).
            if (buffer[0] != '\0')
                set.Enable(Create(buffer));
        }
        // Steps over the space; after the last name this gives length + 1, which also ends the
        // loop.
        position = end + 1;
    }
    if (buffer != stackBuffer)
        ORVEL_FREE(kMemTempAlloc, buffer);
}

void KeywordSetToKeywordNames(const ShaderKeywordSet& set, std::vector<std::string>& names)
{
    if (s_KeywordMap == nullptr)
        Initialize();
    names.clear();
    names.reserve((size_t)(__builtin_popcountll(set.GetWord(0)) + __builtin_popcountll(set.GetWord(1))));
    for (int index = 0; index < kMaxShaderKeywords; ++index)
        if (set.IsEnabled(index))
            names.emplace_back(GetKeywordName(index));
    // The loop yields index order, which depends on when names were registered; sorting makes the
    // result depend on the names alone.
    std::sort(names.begin(), names.end());
}

void KeywordSetToString(const ShaderKeywordSet& set, OrvelStr& text)
{
    std::vector<std::string> names;
    KeywordSetToKeywordNames(set, names);
    KeywordSetToStringDontSort(names, text);
}

void KeywordNamesToString(const std::vector<OrvelStr>& names, OrvelStr& text)
{
    std::vector<std::string> sorted;
    sorted.reserve(names.size());
    for (const OrvelStr& name : names)
        sorted.emplace_back(name.c_str(), name.size());
    std::sort(sorted.begin(), sorted.end());
    KeywordSetToStringDontSort(sorted, text);
}

void KeywordNamesToString(const std::vector<std::string>& names, OrvelStr& text)
{
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    KeywordSetToStringDontSort(sorted, text);
}

void KeywordSetToStringDontSort(const std::vector<std::string>& names, OrvelStr& text)
{
    text.clear();
    size_t total = 0;
    // Counts one separator per name, one more than the joined text needs.
    for (const std::string& name : names)
        total += name.size() + 1;
    text.reserve(total);
    for (size_t i = 0; i < names.size(); ++i)
    {
        if (i != 0)
            text += ' ';
        text.append(names[i].data(), names[i].size());
    }
}
}
