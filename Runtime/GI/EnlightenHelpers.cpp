/*
 * Converts values between the kit's types and the engine's, looks up objects by instance ID and
 * reads emission flags, materials and textures. The class-specific look-ups share one exact-class
 * test, and the emission tests on a material reduce to those on its flags word. The GUID
 * conversions come in pairs that undo each other, so a key can go to the kit and back.
 */
#include "Runtime/GI/EnlightenHelpers.h"

#include <cstring>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Jobs/Rand.h"
#include "Runtime/Meshes/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Objects/BaseObject.h"
#include "Runtime/Objects/PPtr.h"
#include "Runtime/Settings/ModuleInterfaces.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"

Geo::v128 Vector3fToV128(const Vector3f& v, float w)
{
    return Geo::v128{ v.x, v.y, v.z, w };
}

Vector3f V128ToVector3f(const Geo::v128& v)
{
    return Vector3f(v.x, v.y, v.z);
}

Vector4f V128ToVector4f(const Geo::v128& v)
{
    return Vector4f(v.x, v.y, v.z, v.w);
}

// Copies the 16 bytes unchanged, so Hash128ToGuid gives back the same GUID and either form can
// serve as the key.
Hash128 GuidToHash128(const Geo::GeoGuid& guid)
{
    Hash128 hash;
    memcpy(hash.hashData.bytes, &guid, 16);
    return hash;
}

Geo::GeoGuid Hash128ToGuid(const Hash128& hash)
{
    Geo::GeoGuid guid;
    memcpy(&guid, hash.hashData.bytes, 16);
    return guid;
}

Geo::GeoGuid InstanceIdToGuid(int instanceID)
{
    Geo::GeoGuid guid;
    guid.A = 0;
    // Negating in unsigned arithmetic keeps the lowest int defined: its magnitude is 0x80000000.
    // ID -5 gives B = 0xFFFFFFFF00000005, ID 5 gives B = 5.
    const uint32_t magnitude = instanceID < 0 ? 0u - (uint32_t)instanceID : (uint32_t)instanceID;
    guid.B = (uint64_t)magnitude | (instanceID < 0 ? 0xFFFFFFFF00000000ull : 0ull);
    return guid;
}

int GuidToInstanceId(const Geo::GeoGuid& guid)
{
    const uint32_t low = (uint32_t)guid.B;
    // A bit set in the high half marks a negative ID: 0xFFFFFFFF00000005 has low 5 and gives 0 - 5
    // = -5.
    if ((guid.B >> 32) != 0)
        return (int)(0u - low);
    return (int)low;
}

Matrix4x4f EnlightenToOrvelMatrix(const Geo::Matrix& matrix)
{
    Matrix4x4f result;
    static_assert(sizeof(matrix.v) == sizeof(result.m_Data), "both matrices hold 16 floats");
    memcpy(result.m_Data, matrix.v, sizeof(result.m_Data));
    return result;
}

Geo::GeoString<wchar_t> StringToWideString(const std::string& text)
{
    return Geo::GeoString<wchar_t>::FromUtf8(text.c_str());
}

Object* GetObjectFromInstanceId(int instanceID)
{
    return Object::IDToPointer(instanceID);
}

// Compares the class ID itself, so an object of a derived class is refused as well. Unknown IDs
// and wrong classes both end as null.
static Object* ObjectOfExactClass(int instanceID, int classID)
{
    Object* object = Object::IDToPointer(instanceID);
    return object != nullptr && (int)object->GetClassID() == classID ? object : nullptr;
}

Object* GetRendererFromInstanceId(int instanceID)
{
    return ObjectOfExactClass(instanceID, 23);
}

Object* GetTerrainFromInstanceId(int instanceID)
{
    return ObjectOfExactClass(instanceID, 218);
}

Object* GetLightFromInstanceId(int instanceID)
{
    return ObjectOfExactClass(instanceID, 108);
}

Object* GetLightProbeGroupFromInstanceId(int instanceID)
{
    return ObjectOfExactClass(instanceID, 220);
}

Object* GetRendererFromObject(Object* object)
{
    return object != nullptr && (int)object->GetClassID() == 23 ? object : nullptr;
}

ColorRGBAf GenerateMixedColor(const ColorRGBA32& colour, const ColorRGBAf& mix)
{
    // Averages each channel after bringing the byte to 0..1: 255 with a mix of 0 gives 0.5. Alpha
    // is 1 whatever the inputs hold.
    return ColorRGBAf((colour.r / 255.0f + mix.r) / 2.0f, (colour.g / 255.0f + mix.g) / 2.0f, (colour.b / 255.0f + mix.b) / 2.0f, 1.0f);
}

ColorRGBAf GenerateRandomColor(Rand& generator, const ColorRGBAf* mix)
{
    // Drawn into locals because C++ leaves the evaluation order of function arguments open. Three
    // draws happen with or without a mix, so the generator advances equally.
    const float r = generator.GetFloat();
    const float g = generator.GetFloat();
    const float b = generator.GetFloat();
    if (mix == nullptr)
        return ColorRGBAf(r, g, b, 1.0f);
    return ColorRGBAf((r + mix->r) / 2.0f, (g + mix->g) / 2.0f, (b + mix->b) / 2.0f, 1.0f);
}

namespace gi
{
bool HasRealtimeEmissive(uint32_t flags)
{
    return (flags & kRealtimeEmissive) != 0 && (flags & kEmissiveIsBlack) == 0;
}

bool HasBakedEmissive(uint32_t flags, bool includeRealtime)
{
    // Black emission overrides the other bits: flags 5 (realtime and black) give false even with
    // includeRealtime, while flags 1 give true only with it.
    if ((flags & kEmissiveIsBlack) != 0)
        return false;
    return (flags & kBakedEmissive) != 0 || (includeRealtime && (flags & kRealtimeEmissive) != 0);
}

bool HasRealtimeEmissive(const Orvel::Material& material)
{
    return HasRealtimeEmissive(material.GetGlobalIlluminationFlags());
}

bool HasBakedEmissive(const Orvel::Material& material)
{
    return HasBakedEmissive(material.GetGlobalIlluminationFlags(), false);
}

bool HasBakedEmissive(const Orvel::Material& material, bool includeRealtime)
{
    return HasBakedEmissive(material.GetGlobalIlluminationFlags(), includeRealtime);
}
} // namespace gi

Mesh* GetMeshFromObject(Object* object)
{
    Object* renderer = GetRendererFromObject(object);
    // The cast holds because GetRendererFromObject lets only class 23 through.
    return renderer != nullptr ? static_cast<MeshRenderer*>(renderer)->GetMeshUsedForRendering() : nullptr;
}

namespace gi
{
int GetMaterials(Renderer* renderer, dynamic_array<Orvel::Material*>& materials)
{
    if (renderer == nullptr)
        return 0;
    int appended = 0;
    for (int i = 0; i < renderer->GetMaterialCount(); ++i)
    {
        Orvel::Material* material = renderer->GetMaterial(i);
        // Skipped slots leave no gap, so a position in the array does not tell the material slot.
        // Entries already in the array stay.
        if (material == nullptr)
            continue;
        materials.push_back(material);
        ++appended;
    }
    return appended;
}
} // namespace gi

int gi::GetMaterials(Terrain* terrain, dynamic_array<Orvel::Material*>& materials)
{
    ITerrainManager* terrains = GetITerrainManager();
    if (terrain == nullptr || terrains == nullptr)
        return 0;
    Orvel::Material* material = terrains->TryGetSplatBaseMaterial(terrain);
    if (material == nullptr)
        return 0;
    materials.push_back(material);
    return 1;
}

Texture2D* LoadTexture2DFromInstanceId(int instanceID)
{
    PPtr<Texture2D> reference;
    reference.SetInstanceID(instanceID);
    return reference;
}

void TextureST::Init(Orvel::Material& material, Lumora::FastPropertyName propertyName)
{
    // Defaults come first so that the early return leaves a complete, neutral value, also when
    // Init runs on an object used before.
    texture = nullptr;
    scale = Vector2f(1.0f, 1.0f);
    offset = Vector2f(0.0f, 0.0f);
    if (!material.HasProperty(propertyName.index))
        return;
    Texture* property = material.GetTexture(propertyName.index);
    // A cubemap is no 2D texture here, although the engine derives it from one.
    const bool twoD = property != nullptr && property->IsDerivedFrom(Texture2D::GetClassIDStatic()) && !property->IsDerivedFrom(Cubemap::GetClassIDStatic());
    texture = twoD ? static_cast<Texture2D*>(property) : nullptr;
    // Scale and offset are taken even when the texture was refused: x and y are the scale, z and w
    // the offset.
    const Vector4f st = material.GetTextureScaleAndOffset(propertyName.index);
    scale = Vector2f(st.x, st.y);
    offset = Vector2f(st.z, st.w);
}

uint8_t ChannelToByte(float x)
{
    // Written as a negated comparison because x > 0 is false for NaN, which sends NaN to 0 instead
    // of into the integer cast.
    if (!(x > 0.0f))
        return 0;
    if (x > 1.0f)
        return 255;
    // Adding 0.5 before truncating rounds to the nearest byte: 0.5 gives 128 and 1 gives 255.
    return (uint8_t)(int)(x * 255.0f + 0.5f);
}
