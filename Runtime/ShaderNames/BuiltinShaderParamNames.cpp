#include "Runtime/ShaderNames/BuiltinShaderParamNames.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Runtime/Core/Allocator/MemoryMacros.h"

namespace
{
const char* const kInstanceMatrixNames[] = {
#define BUILTIN_INSTANCE_MATRIX(name) name,
#include "Runtime/ShaderNames/BuiltinShaderParams.inc"
};
const char* const kMatrixNames[] = {
#define BUILTIN_MATRIX(name) name,
#include "Runtime/ShaderNames/BuiltinShaderParams.inc"
};
const char* const kVectorNames[] = {
#define BUILTIN_VECTOR(name) name,
#include "Runtime/ShaderNames/BuiltinShaderParams.inc"
};
const char* const kTexEnvNames[] = {
#define BUILTIN_TEXENV(name) name,
#include "Runtime/ShaderNames/BuiltinShaderParams.inc"
};

static_assert(sizeof(kInstanceMatrixNames) / sizeof(kInstanceMatrixNames[0]) == kShaderInstanceMatrixCount, "table");
static_assert(sizeof(kMatrixNames) / sizeof(kMatrixNames[0]) == kBuiltinMatrixParamCount, "table");
static_assert(sizeof(kVectorNames) / sizeof(kVectorNames[0]) == kBuiltinVectorParamCount, "table");
static_assert(sizeof(kTexEnvNames) / sizeof(kTexEnvNames[0]) == kBuiltinTexEnvParamCount, "table");

struct ParamNameIndex
{
    const char* name;
    int index;
};

struct SynonymRow
{
    const char* name;
    int slot;
};
const SynonymRow kMatrixSynonyms[] = {
#define BUILTIN_MATRIX_SYNONYM(name, slot) {name, slot},
#include "Runtime/ShaderNames/BuiltinShaderParams.inc"
};
const SynonymRow kVectorSynonyms[] = {
#define BUILTIN_VECTOR_SYNONYM(name, slot) {name, slot},
#include "Runtime/ShaderNames/BuiltinShaderParams.inc"
};

/// One sorted list of (name, slot) per table.
class ParamNameLookup
{
public:
    template<size_t N>
    void AddNames(const char* const (&names)[N])
    {
        for (size_t i = 0; i < N; ++i)
            m_Entries.push_back(ParamNameIndex{names[i], (int)i});
    }
    template<size_t N>
    void AddSynonyms(const SynonymRow (&rows)[N])
    {
        for (size_t i = 0; i < N; ++i)
            m_Entries.push_back(ParamNameIndex{rows[i].name, rows[i].slot});
    }
    void Sort()
    {
        std::sort(m_Entries.begin(), m_Entries.end(),
                  [](const ParamNameIndex& a, const ParamNameIndex& b) { return strcmp(a.name, b.name) < 0; });
    }
    bool Find(const char* name, int* slot) const
    {
        if (name == nullptr)
            return false;
        for (const ParamNameIndex& entry : m_Entries)
        {
            if (strcmp(entry.name, name) == 0)
            {
                if (slot != nullptr)
                    *slot = entry.index;
                return true;
            }
        }
        return false;
    }

    const std::vector<ParamNameIndex>& GetEntries() const { return m_Entries; }

private:
    std::vector<ParamNameIndex> m_Entries;
};

struct NameLookups
{
    ParamNameLookup instanceMatrices;
    ParamNameLookup vectors;
    ParamNameLookup matrices;
    ParamNameLookup texEnvs;
};

NameLookups* s_NameLookups = nullptr;
}

void InitializeBuiltinShaderParamNames()
{
    if (s_NameLookups != nullptr)
        return;
    NameLookups* lookups = ORVEL_NEW(NameLookups, kMemGfxDevice)();
    lookups->instanceMatrices.AddNames(kInstanceMatrixNames);
    lookups->instanceMatrices.Sort();
    lookups->vectors.AddNames(kVectorNames);
    lookups->vectors.AddSynonyms(kVectorSynonyms);
    lookups->vectors.Sort();
    lookups->matrices.AddNames(kMatrixNames);
    lookups->matrices.AddSynonyms(kMatrixSynonyms);
    lookups->matrices.Sort();
    lookups->texEnvs.AddNames(kTexEnvNames);
    lookups->texEnvs.Sort();
    s_NameLookups = lookups;
}

void CleanupBuiltinShaderParamNames()
{
    ORVEL_DELETE(s_NameLookups, kMemGfxDevice);
    s_NameLookups = nullptr;
}

bool IsShaderInstanceMatrixParam(const char* name, int* slot)
{
    return s_NameLookups != nullptr && s_NameLookups->instanceMatrices.Find(name, slot);
}

bool IsVectorBuiltinParam(const char* name, int* slot)
{
    return s_NameLookups != nullptr && s_NameLookups->vectors.Find(name, slot);
}

bool IsMatrixBuiltinParam(const char* name, int* slot)
{
    return s_NameLookups != nullptr && s_NameLookups->matrices.Find(name, slot);
}

bool IsTexEnvBuiltinParam(const char* name, int* slot)
{
    return s_NameLookups != nullptr && s_NameLookups->texEnvs.Find(name, slot);
}

const char* GetShaderInstanceMatrixParamName(int slot)
{
    return kInstanceMatrixNames[slot];
}

const char* GetBuiltinVectorParamName(int slot)
{
    return kVectorNames[slot];
}

const char* GetBuiltinMatrixParamName(int slot)
{
    return kMatrixNames[slot];
}

const char* GetBuiltinTexEnvParamName(int slot)
{
    return kTexEnvNames[slot];
}

namespace
{
const ParamNameLookup* GetLookupList(int list)
{
    if (s_NameLookups == nullptr)
        return nullptr;
    switch (list)
    {
        case 0: return &s_NameLookups->instanceMatrices;
        case 1: return &s_NameLookups->vectors;
        case 2: return &s_NameLookups->matrices;
        case 3: return &s_NameLookups->texEnvs;
        default: return nullptr;
    }
}
}

const char* GetBuiltinParamLookupName(int list, int position)
{
    const ParamNameLookup* lookup = GetLookupList(list);
    if (lookup == nullptr || position < 0 || (size_t)position >= lookup->GetEntries().size())
        return nullptr;
    return lookup->GetEntries()[position].name;
}

int GetBuiltinParamLookupSize(int list)
{
    const ParamNameLookup* lookup = GetLookupList(list);
    return lookup != nullptr ? (int)lookup->GetEntries().size() : 0;
}

bool IsBuiltinArrayName(const char* name)
{
    static const char* const kArrayNames[] = {"orvel_LightColor",        "orvel_LightPosition", "orvel_LightAtten",
                                              "orvel_World2Shadow",      "orvel_ShadowSplitSpheres",
                                              "_ShadowOffsets",          "orvel_CameraWorldClipPlanes"};
    if (name == nullptr)
        return false;
    for (const char* arrayName : kArrayNames)
    {
        if (strcmp(arrayName, name) == 0)
            return true;
    }
    return false;
}
