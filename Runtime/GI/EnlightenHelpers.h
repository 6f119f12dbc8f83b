#pragma once
// Small pieces the GI runtime shares: conversions between the kit's value types
// and the engine's, exact-class object look-ups by instance ID (memory only),
// the material emission tests and the debug colour generators.

#include <string>

#include "Platform/Enlighten/GeoBase.h"
#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Hash/Hash128.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"

class Object;
class Rand;
namespace Orvel
{
class Material;
}

Geo::v128 Vector3fToV128(const Vector3f& v, float w);
Vector3f V128ToVector3f(const Geo::v128& v);
Vector4f V128ToVector4f(const Geo::v128& v);
Hash128 GuidToHash128(const Geo::GeoGuid& guid);
Geo::GeoGuid Hash128ToGuid(const Hash128& hash);
// Word 0 is 0; word 1 holds |id| in its low half and, for a negative id, all
// ones in its high half.
Geo::GeoGuid InstanceIdToGuid(int instanceID);
int GuidToInstanceId(const Geo::GeoGuid& guid);
// The kit matrix's four vectors become the four columns, in storage order.
Matrix4x4f EnlightenToOrvelMatrix(const Geo::Matrix& matrix);
Geo::GeoString<wchar_t> StringToWideString(const std::string& text);

// Objects in memory only; null for unknown IDs and for objects of another
// exact class.
Object* GetObjectFromInstanceId(int instanceID);
Object* GetRendererFromInstanceId(int instanceID);       // MeshRenderer (23)
Object* GetTerrainFromInstanceId(int instanceID);        // Terrain (218)
Object* GetLightFromInstanceId(int instanceID);          // Light (108)
Object* GetLightProbeGroupFromInstanceId(int instanceID); // LightProbeGroup (220)
Object* GetRendererFromObject(Object* object);
class Texture2D;
// A Texture2D (or derived) by instance ID, read through the persistent manager
// when it is not in memory; null for 0 and for other classes.
Texture2D* LoadTexture2DFromInstanceId(int instanceID);

// A colour channel as a byte: 0 below 0 (and for NaN), 255 above 1, else
// trunc(x × 255 + 0.5).
uint8_t ChannelToByte(float x);

ColorRGBAf GenerateMixedColor(const ColorRGBA32& colour, const ColorRGBAf& mix);
// Three successive floats of the generator for r, g and b; each averaged with
// the mix's channel when a mix is given.
ColorRGBAf GenerateRandomColor(Rand& generator, const ColorRGBAf* mix);

namespace gi
{
enum MaterialGIFlags
{
    kRealtimeEmissive = 1,
    kBakedEmissive = 2,
    kEmissiveIsBlack = 4
};
bool HasRealtimeEmissive(const Orvel::Material& material);
bool HasBakedEmissive(const Orvel::Material& material);
bool HasBakedEmissive(const Orvel::Material& material, bool includeRealtime);
// The same tests over a flags word.
bool HasRealtimeEmissive(uint32_t flags);
bool HasBakedEmissive(uint32_t flags, bool includeRealtime);
} // namespace gi

class Mesh;
class Renderer;

// The mesh a MeshRenderer renders with; null for other objects.
Mesh* GetMeshFromObject(Object* object);

class Terrain;

namespace gi
{
// Appends the renderer's materials in slot order (loading those not in
// memory; empty and unresolvable slots skipped) and answers how many.
int GetMaterials(Renderer* renderer, dynamic_array<Orvel::Material*>& materials);
// Appends the terrain's splat base material when the terrain manager gives
// one: 1 or 0.
int GetMaterials(Terrain* terrain, dynamic_array<Orvel::Material*>& materials);
} // namespace gi

#include "Runtime/Math/Vector2.h"
#include "Runtime/ShaderNames/FastPropertyName.h"

// A texture with its scale and offset as a material uses it.
struct TextureST
{
    Texture2D* texture = nullptr;
    Vector2f scale = Vector2f(1.0f, 1.0f);
    Vector2f offset = Vector2f(0.0f, 0.0f);

    TextureST() {}
    explicit TextureST(Texture2D* tex) : texture(tex) {}
    // The material's texture of the property (null when it is no Texture2D)
    // with its scale and offset; the defaults when the material lacks it.
    TextureST(Orvel::Material& material, const char* propertyName) { Init(material, Lumora::FastPropertyName(propertyName)); }
    TextureST(Orvel::Material& material, Lumora::FastPropertyName propertyName) { Init(material, propertyName); }
    void Init(Orvel::Material& material, Lumora::FastPropertyName propertyName);
};
