#include "Runtime/ShaderNames/FastPropertyName.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "Runtime/Core/Allocator/MemoryMacros.h"
#include "Runtime/Core/Allocator/STLAllocator.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Hash/CRC32.h"
#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Strings/StringUtility.h"
#include "Runtime/Core/Threads/Mutex.h"
#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"

namespace Lumora
{
bool CStringCompare::operator()(const char* a, const char* b) const
{
    return strcmp(a, b) < 0;
}
}

namespace
{
typedef std::map<const char*, int, Lumora::CStringCompare,
                 stl_allocator<std::pair<const char* const, int>, kMemShader, 16> >
    NameMap;
typedef dynamic_array<const char*> NameArray;

struct PendingName
{
    Lumora::FastPropertyName* object;
    const char* name;
};

// Plain data, usable by static constructors before any constructor of this file has run.
NameMap* s_NameMap = nullptr;
NameArray* s_NameArray = nullptr;
int s_NextUserIndex = 0;
PendingName s_PendingNames[Lumora::kMaxPendingNames];
int s_PendingNameCount = 0;

struct CaseInsensitiveLess
{
    bool operator()(const std::string& a, const std::string& b) const { return StrICmp(a.c_str(), b.c_str()) < 0; }
};
typedef std::map<std::string, int, CaseInsensitiveLess,
                 stl_allocator<std::pair<const std::string, int>, kMemShader, 16> >
    TagMap;
TagMap* s_TagMap = nullptr;

/// Guards the name map, the name array, the pending list and the tag map.
Mutex& NamesLock()
{
    static Mutex lock;
    return lock;
}

const char* const kNonInit = "<noninit>";

/// Interns name; the lock is held and the registry exists.
int InternLocked(const char* name)
{
    NameMap::iterator found = s_NameMap->find(name);
    if (found != s_NameMap->end())
        return found->second;

    const size_t length = strlen(name);
    char* copy = (char*)ORVEL_MALLOC_ALIGNED(kMemShader, length + 1, 16);
    memcpy(copy, name, length + 1);

    int slot = 0;
    int value;
    if (IsVectorBuiltinParam(copy, &slot))
        value = (int)(Lumora::FastPropertyName::kBuiltinVectorMask + (uint32_t)slot);
    else if (IsMatrixBuiltinParam(copy, &slot))
        value = (int)(Lumora::FastPropertyName::kBuiltinMatrixMask + (uint32_t)slot);
    else if (IsTexEnvBuiltinParam(copy, &slot))
        value = (int)(Lumora::FastPropertyName::kBuiltinTexEnvMask + (uint32_t)slot);
    else
    {
        value = s_NextUserIndex++;
        s_NameArray->push_back(copy);
    }
    s_NameMap->insert(NameMap::value_type(copy, value));
    return value;
}

void StaticInitializeCallback(void*)
{
    Lumora::CommonPropertyNames::StaticInitialize();
}

void StaticCleanupCallback(void*)
{
    Lumora::CommonPropertyNames::StaticCleanup();
}

RegisterRuntimeInitializeAndCleanup s_CommonPropertyNamesCallbacks(&StaticInitializeCallback, &StaticCleanupCallback, 0);
}

namespace Lumora
{
void FastPropertyName::Init(const char* name)
{
    {
        Mutex::AutoLock lock(NamesLock());
        if (s_NameMap != nullptr)
        {
            index = InternLocked(name);
            return;
        }
        if (s_PendingNameCount < kMaxPendingNames)
        {
            s_PendingNames[s_PendingNameCount].object = this;
            s_PendingNames[s_PendingNameCount].name = name;
            ++s_PendingNameCount;
            return;
        }
    }
    // A fixed list keeps start-up free of allocations; more names than it
    // holds before the registry starts is a fault of the program itself.
    fprintf(stderr, "Too many shader property names (more than %d) registered before start-up: %s\n",
            (int)kMaxPendingNames, name);
    exit(-1);
}

void FastPropertyName::InitBy28BitHash(int hash)
{
    index = -1;
    Mutex::AutoLock lock(NamesLock());
    if (s_NameMap == nullptr)
        return;
    for (const NameMap::value_type& entry : *s_NameMap)
    {
        if (GenerateFastPropertyName28BitHash(entry.first) == hash)
            index = entry.second;
    }
}

const char* FastPropertyName::GetName() const
{
    if (index == -1)
        return kNonInit;
    const uint32_t slot = (uint32_t)index & kBuiltinSlotMask;
    switch ((uint32_t)index & kBuiltinKindMask)
    {
        case kBuiltinVectorMask:
            return slot < kBuiltinVectorParamCount ? GetBuiltinVectorParamName((int)slot) : kNonInit;
        case kBuiltinMatrixMask:
            return slot < kBuiltinMatrixParamCount ? GetBuiltinMatrixParamName((int)slot) : kNonInit;
        case kBuiltinTexEnvMask:
            return slot < kBuiltinTexEnvParamCount ? GetBuiltinTexEnvParamName((int)slot) : kNonInit;
        default:
            break;
    }
    Mutex::AutoLock lock(NamesLock());
    if (s_NameArray == nullptr || (size_t)index >= s_NameArray->size())
        return kNonInit;
    return (*s_NameArray)[index];
}

int GenerateFastPropertyName28BitHash(const char* name)
{
    return (int)(CRCDone(CRCFeed(CRCBegin(), name, strlen(name))) & 0x0FFFFFFFu);
}

int GetFastPropertyIndexByName(const char* name)
{
    // No pending entry for this function's own temporary: before the registry
    // starts the answer is -1.
    Mutex::AutoLock lock(NamesLock());
    return s_NameMap != nullptr ? InternLocked(name) : -1;
}

namespace CommonPropertyNames
{
void StaticInitialize(void*)
{
    InitializeBuiltinShaderParamNames();
    Mutex::AutoLock lock(NamesLock());
    if (s_NameMap != nullptr)
        return;
    s_NameMap = ORVEL_NEW(NameMap, kMemShader)();
    s_NameArray = ORVEL_NEW(NameArray, kMemShader)(kMemDynamicArray);
    for (int i = 0; i < s_PendingNameCount; ++i)
        s_PendingNames[i].object->index = InternLocked(s_PendingNames[i].name);
    s_PendingNameCount = 0;
}

void StaticCleanup(void*)
{
    {
        Mutex::AutoLock lock(NamesLock());
        if (s_NameMap != nullptr)
        {
            for (NameMap::value_type& entry : *s_NameMap)
                ORVEL_FREE(kMemShader, (void*)entry.first);
            ORVEL_DELETE(s_NameMap, kMemShader);
            ORVEL_DELETE(s_NameArray, kMemShader);
            s_NameMap = nullptr;
            s_NameArray = nullptr;
        }
    }
    CleanupBuiltinShaderParamNames();
}
}
}

namespace shadertag
{
namespace
{
const char* const kFixedTags[] = {"LIGHTMODE", "SHADOWCASTER", "SHADOWCOLLECTOR", "Vertex",
                                  "VertexLM",  "VertexLMRGBM", "true",            "QUEUE",
                                  "REQUIREOPTIONS", "FORCENOSHADOWCASTING", "IGNOREPROJECTOR", "SHADOWSUPPORT"};
static_assert(sizeof(kFixedTags) / sizeof(kFixedTags[0]) == kFirstUserTag, "fixed tag table");

int GetShaderTagIDLocked(const char* text)
{
    TagMap::iterator found = s_TagMap->find(text);
    if (found != s_TagMap->end())
        return found->second;
    const int id = (int)s_TagMap->size();
    s_TagMap->insert(TagMap::value_type(text, id));
    return id;
}

void InitializeLocked()
{
    if (s_TagMap != nullptr)
        return;
    s_TagMap = ORVEL_NEW(TagMap, kMemShader)();
    for (const char* text : kFixedTags)
        GetShaderTagIDLocked(text);
}
}

void Initialize()
{
    Mutex::AutoLock lock(NamesLock());
    InitializeLocked();
}

void Cleanup()
{
    Mutex::AutoLock lock(NamesLock());
    ORVEL_DELETE(s_TagMap, kMemShader);
    s_TagMap = nullptr;
}

int GetShaderTagID(const char* text)
{
    Mutex::AutoLock lock(NamesLock());
    InitializeLocked();
    return GetShaderTagIDLocked(text);
}

const char* GetShaderTagName(int id)
{
    Mutex::AutoLock lock(NamesLock());
    if (s_TagMap != nullptr)
    {
        for (const TagMap::value_type& entry : *s_TagMap)
        {
            if (entry.second == id)
                return entry.first.c_str();
        }
    }
    return "<unknown tag>";
}
}
