/*
 * Pins the byte layout of the records that carry settings, lights and requests to the update
 * manager and its solver. Each light record begins with an int type code, and Solver::ConvertLight
 * reads that code first to learn which of the three structs to cast to. The offset and size checks
 * after the structs stop the build when a field moves. The pointers in the records are plain
 * addresses, so destroying a record frees nothing.
 */
#pragma once
// The records the engine fills for the update manager: its creation properties,
// the worker properties, the three light records with their update information,
// the input-lighting copy request and the albedo hand-over.

#include <cstddef>

#include "Platform/Enlighten/EnlightenInterfaces.h"
#include "Platform/Enlighten/EnlightenMaterial.h"

namespace Enlighten
{
class IThreadGroup;
class InputLightFalloffTable;

// Every int is a value of this type: numbers outside the enumerators (from
// stored data and scripts) are held and compared as the integers they are.
enum eSHOrder : int
{
    // First order: per colour the constant term and x, y, z (12 floats a probe).
    SH_ORDER_L1 = 4
};

struct UpdateManagerProperties
{
    // Two pointers fill bytes 0 to 15 and five ints follow up to byte 36, so four bytes of padding
    // precede the next pointer at 40.
    IGpuTextureAllocator* m_TextureAllocator;
    void* m_ReservedPointer;
    int32_t m_IrradianceOutputFormat;
    int32_t m_CubemapOutputFormat;
    int32_t m_OutputFormatByteOrder;
    int32_t m_SolveType;
    int32_t m_ProbeShOrder;
    void* m_StatsProfile;
    IThreadGroup* m_ThreadGroup;
    void* m_Limiter;
    void* m_ThreadCreationCommand;
    uint64_t m_WorkerThreadAffinity;
    int32_t m_InputLightingPrecisionHint;
    bool m_UseEntireProbeSetSolver;
};
// The offsets in these checks hold only with 8-byte pointers, so a 32-bit build stops here.
static_assert(offsetof(UpdateManagerProperties, m_IrradianceOutputFormat) == 16, "formats follow the two pointers");
static_assert(offsetof(UpdateManagerProperties, m_StatsProfile) == 40, "the pointers follow the five integers");
static_assert(offsetof(UpdateManagerProperties, m_ThreadGroup) == 48, "the thread group follows the stats profile");
static_assert(offsetof(UpdateManagerProperties, m_WorkerThreadAffinity) == 72, "the affinity follows the four pointers");
static_assert(sizeof(UpdateManagerProperties) == 88, "the properties record is 88 bytes");

struct UpdateManagerWorkerProperties
{
    int32_t m_Revision;
    // Scales irradiance only while it is encoded into texels, so it brightens the output without
    // feeding back into the next bounce. A value that is not finite counts as 0.
    float m_IndirectOutputScale;
    // Multiplies albedo times the last irradiance in SolveSystem, so it acts again on every
    // further bounce. At 0 only emission and direct light are sent on.
    float m_BounceScale;
    // Measured in steps of an 8-bit texel channel and truncated, so 2.7 acts as 2. Values below 1
    // or not finite act as 1. Values from 256 up act as 256, which no byte difference can reach,
    // so the texture is then left as it is.
    float m_TemporalCoherenceThreshold;
    float m_ProbeChangeThreshold;
    float m_EnvironmentScale;
    float m_ReservedScale;
    uint8_t m_Flags[4];
    uint8_t m_ForcePush;
};
static_assert(offsetof(UpdateManagerWorkerProperties, m_IndirectOutputScale) == 4, "indirect output scale is the second field");
static_assert(offsetof(UpdateManagerWorkerProperties, m_BounceScale) == 8, "bounce scale is the third field");
static_assert(offsetof(UpdateManagerWorkerProperties, m_TemporalCoherenceThreshold) == 12, "the threshold is the fourth field");
static_assert(offsetof(UpdateManagerWorkerProperties, m_Flags) == 28, "the flags follow the seven numbers");
static_assert(offsetof(UpdateManagerWorkerProperties, m_ForcePush) == 32, "the last flag follows the four");

// These values are stored in m_Type of the light records; ConvertLight returns false for any other
// number.
enum LightTypeCode
{
    LightType_Spot = 0,
    LightType_Point = 1,
    LightType_Directional = 2
};

struct Spotlight
{
    int32_t m_Type;
    uint8_t m_Flag;
    uint8_t m_Unset[3];
    uint64_t m_Zero;
    Geo::v128 m_Position;
    Geo::v128 m_Direction;
    Geo::v128 m_Colour;
    float m_Reserved;
    float m_Range;
    // Both cone angles are full angles in radians. ConvertLight halves them, because LightAtPoint
    // measures from the axis: a cone of 1.0 reaches 0.5 to each side.
    float m_ConeAngle;
    float m_NarrowedConeAngle;
    // Null selects the default table. ConvertLight copies the samples, so the converted light
    // keeps no pointer to this table.
    const InputLightFalloffTable* m_FalloffTable;
    uint64_t m_Unset2;
};
static_assert(offsetof(Spotlight, m_Position) == 16 && offsetof(Spotlight, m_Direction) == 32 && offsetof(Spotlight, m_Colour) == 48,
              "spot light vectors");
static_assert(offsetof(Spotlight, m_Range) == 68 && offsetof(Spotlight, m_ConeAngle) == 72 && offsetof(Spotlight, m_NarrowedConeAngle) == 76,
              "spot light numbers");
static_assert(offsetof(Spotlight, m_FalloffTable) == 80 && sizeof(Spotlight) == 96, "a spot light is 96 bytes");

struct PointLight
{
    int32_t m_Type;
    uint8_t m_Flag;
    uint8_t m_Unset[3];
    uint64_t m_Zero;
    Geo::v128 m_Position;
    Geo::v128 m_Colour;
    float m_Reserved;
    float m_Range;
    const InputLightFalloffTable* m_FalloffTable;
};
static_assert(offsetof(PointLight, m_Position) == 16 && offsetof(PointLight, m_Colour) == 32, "point light vectors");
static_assert(offsetof(PointLight, m_Range) == 52 && offsetof(PointLight, m_FalloffTable) == 56, "point light numbers");
static_assert(sizeof(PointLight) == 64, "a point light is 64 bytes");

struct DirectionalLight
{
    int32_t m_Type;
    uint8_t m_Flag;
    uint8_t m_Unset[3];
    uint64_t m_Zero;
    // Points the way the light travels, so a surface is lit when its normal faces against it.
    // ConvertLight brings it to unit length.
    Geo::v128 m_Direction;
    Geo::v128 m_Colour;
    uint32_t m_AllBits;
    uint8_t m_Unset2[12];
};
static_assert(offsetof(DirectionalLight, m_Direction) == 16 && offsetof(DirectionalLight, m_Colour) == 32, "directional vectors");
static_assert(offsetof(DirectionalLight, m_AllBits) == 48 && sizeof(DirectionalLight) == 64, "a directional light is 64 bytes");

struct UpdateLightInfo
{
    Geo::GeoGuid m_Guid;
    // Untyped because the three light records share no base class.
    const void* m_Light;
    int32_t m_First;
    int32_t m_Second;
    uint8_t m_Visibility;
    uint8_t m_Changed;
};
static_assert(offsetof(UpdateLightInfo, m_Light) == 16 && offsetof(UpdateLightInfo, m_First) == 24 && offsetof(UpdateLightInfo, m_Second) == 28,
              "update information numbers");
static_assert(offsetof(UpdateLightInfo, m_Visibility) == 32 && offsetof(UpdateLightInfo, m_Changed) == 33, "update information flags");

// Asks for a copy of a system's input lighting buffer; the copy's address (or
// null) is written to m_Destination.
struct CopyInputLightingBufferInfo
{
    Geo::GeoGuid m_SystemGuid;
    // The result is written through this address, so the caller's pointer variable has to outlive
    // the request.
    void** m_Destination;
};

struct SystemAlbedoData
{
    void* m_Reserved0;
    void* m_Reserved1;
    const AlbedoBuffer* m_AlbedoBuffer;
    const EmissiveBuffer* m_EmissiveBuffer;
    void* m_Reserved2;
    bool m_Flag;
};
static_assert(offsetof(SystemAlbedoData, m_AlbedoBuffer) == 16 && offsetof(SystemAlbedoData, m_EmissiveBuffer) == 24, "albedo buffers");
static_assert(offsetof(SystemAlbedoData, m_Flag) == 40, "the flag follows the null word");
} // namespace Enlighten
