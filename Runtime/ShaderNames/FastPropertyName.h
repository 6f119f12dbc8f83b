#pragma once

// Shader property names interned into 32-bit values, and the IDs of shader tag
// texts. Property sheets, parameter tables and look-ups compare these integers
// instead of strings.
//
// A value is -1 when not set; 0..0x3FFFFFFF a user property (its position in
// the global name array); 0x40000000, 0x80000000 or 0xC0000000 plus a slot a
// built-in vector, matrix or texture parameter of the device's tables.
//
// Interning, tag registration and name reads take one process-wide lock, since
// materials and compute shaders intern names on the loading thread. An
// interned value is a plain integer and is copied freely.

#include <cstdint>

namespace Lumora
{
struct FastPropertyName
{
    enum : uint32_t
    {
        kBuiltinVectorMask = 0x40000000u,
        kBuiltinMatrixMask = 0x80000000u,
        kBuiltinTexEnvMask = 0xC0000000u,
        kBuiltinKindMask = 0xC0000000u,
        kBuiltinSlotMask = 0x3FFFFFFFu
    };

    int index;

    FastPropertyName() : index(-1) {}
    explicit FastPropertyName(const char* name) : index(-1) { Init(name); }

    /// Interns name and stores its value. Before the name registry exists the
    /// request waits in the pending list (at most kMaxPendingNames) and the
    /// value is stored when the registry starts.
    void Init(const char* name);
    /// The value of the name that sorts last among those whose 28-bit hash is
    /// hash; -1 when no interned name has it.
    void InitBy28BitHash(int hash);
    /// The name text; "<noninit>" for -1 or a value that names nothing.
    const char* GetName() const;

    bool IsValid() const { return index != -1; }
    bool IsBuiltin() const { return index != -1 && (index & (int)kBuiltinKindMask) != 0; }
    bool IsBuiltinVector() const { return index != -1 && ((uint32_t)index & kBuiltinKindMask) == kBuiltinVectorMask; }
    bool IsBuiltinMatrix() const { return index != -1 && ((uint32_t)index & kBuiltinKindMask) == kBuiltinMatrixMask; }
    bool IsBuiltinTexEnv() const { return index != -1 && ((uint32_t)index & kBuiltinKindMask) == kBuiltinTexEnvMask; }

    bool operator==(const FastPropertyName& other) const { return index == other.index; }
    bool operator!=(const FastPropertyName& other) const { return index != other.index; }
    bool operator<(const FastPropertyName& other) const { return index < other.index; }
};

enum { kMaxPendingNames = 500 };

/// The low 28 bits of the standard CRC-32 of the name's bytes (0 for "").
int GenerateFastPropertyName28BitHash(const char* name);
/// The value of name, interning it when new; -1 before the registry starts
/// (only objects that outlive start-up may wait in the pending list).
int GetFastPropertyIndexByName(const char* name);

/// strcmp order of zero-terminated texts.
struct CStringCompare
{
    bool operator()(const char* a, const char* b) const;
};

namespace CommonPropertyNames
{
/// Builds the built-in name lookups and the registry, then interns the pending names in order.
void StaticInitialize(void* = nullptr);
/// Frees every name and the registry, then the built-in name lookups.
void StaticCleanup(void* = nullptr);
}
}

namespace shadertag
{
/// Fixed IDs of the tag texts registered first.
enum
{
    kLightMode = 0,
    kShadowCaster = 1,
    kShadowCollector = 2,
    kVertex = 3,
    kVertexLM = 4,
    kVertexLMRGBM = 5,
    kTrue = 6,
    kQueue = 7,
    kRequireOptions = 8,
    kForceNoShadowCasting = 9,
    kIgnoreProjector = 10,
    kShadowSupport = 11,
    kFirstUserTag = 12
};

/// Creates the tag map with the fixed entries; does nothing when it exists.
void Initialize();
void Cleanup();
/// The ID of text (letter case ignored), registering it when new.
int GetShaderTagID(const char* text);
/// The text of the first entry (in case-insensitive order) with that ID, or "<unknown tag>".
const char* GetShaderTagName(int id);
}
