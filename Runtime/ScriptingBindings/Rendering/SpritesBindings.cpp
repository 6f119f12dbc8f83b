// The internal calls of Sprite (run-time sprites from a texture, their
// rectangles, packing state and geometry), SpriteRenderer (its sprite, colour
// and flips) and Sprites.DataUtility (the UVs, padding and least size that
// user interface drawing reads).

#include <cmath>
#include <cstdint>
#include <cstring>

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Graphics/Sprite.h"
#include "Runtime/Graphics/SpriteRenderData.h"
#include "Runtime/Graphics/SpriteRenderer.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/Core/Strings/Format.h"
#include "Runtime/Objects/ErrorReporting.h"
#include "Runtime/ScriptingBindings/Core/BindingObjects.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Textures/Texture2D.h"

namespace
{
// Packing takes two bits. The packed bit alone means tightly packed, both bits mean packed by
// rectangle, and without the packed bit the mode bit says nothing.
const uint32_t kPackedTightSettings = SpriteRenderData::kSettingPacked;
const uint32_t kPackedModeBits = SpriteRenderData::kSettingPacked | SpriteRenderData::kSettingPackingMode;

/// The texture of a reference, resolved (loaded on demand) and wrapped; null for none.
MonoObject* WrapTexture(const PPtr<Texture2D>& texture)
{
    return texture.GetInstanceID() != 0 ? Wrap(texture) : nullptr;
}

/// A tightly packed sprite's rectangle says nothing: raised with the message.
void RaiseIfTightlyPacked(const SpriteRenderData& data, const char* message)
{
    // Both bits are compared together, because testing the packed bit alone would also refuse
    // rectangle-packed sprites. Sprites that are not packed pass as well.
    if ((data.settingsRaw & kPackedModeBits) == kPackedTightSettings)
        Scripting::RaiseMonoException("%s", message);
}

// Yields the settings of a packed sprite and raises for others, so the mode and rotation getters
// below do not report values for a sprite that has none.
uint32_t PackedSettings(Sprite& sprite)
{
    const uint32_t settings = sprite.GetRenderData(true).settingsRaw;
    if ((settings & SpriteRenderData::kSettingPacked) == 0)
        Scripting::RaiseMonoException("Sprite is not packed.");
    return settings;
}

// Serves both the vertex and the UV getter, and drops z from positions. The elements are plain
// values without managed references, so they can be written straight into the new array's storage.
MonoArray* Vector2Array(const dynamic_array<SpriteVertex>& vertices, bool uvs)
{
    Vector2f* elements = nullptr;
    MonoArray* array = CreateScriptingArray<Vector2f>(GetCoreScriptingClasses().vector2, (uint32_t)vertices.size(), elements);
    for (size_t i = 0; i < vertices.size(); ++i)
        elements[i] = uvs ? vertices[i].uv : Vector2f(vertices[i].pos.x, vertices[i].pos.y);
    return array;
}

// OrvelEngine.Sprite

MonoObject* Sprite_CUSTOM_INTERNAL_CALL_Create(MonoObject* texture, const Rectf& rect, const Vector2f& pivot,
                                               float pixelsPerUnit, uint32_t extrude, int meshType, const Vector4f& border)
{
    // A missing texture gives a null sprite without an exception, unlike a bad rectangle, which
    // raises one.
    Texture2D* source = ReadOnlyScriptingObjectOfType<Texture2D>(texture).GetPtr();
    if (source == nullptr)
        return nullptr;
    const int width = source->GetDataWidth();
    const int height = source->GetDataHeight();
    // Written so that a NaN, a negative corner or a negative size fails it too.
    const bool inside = rect.x >= 0.0f && rect.y >= 0.0f && rect.width >= 0.0f && rect.height >= 0.0f &&
                        rect.x + rect.width <= (float)width && rect.y + rect.height <= (float)height;
    // Touching the far edge is allowed. On a texture 64 wide, x 32 with width 32 reaches 64 and
    // passes, while width 33 reaches 65 and raises. The test runs before the sprite is produced,
    // so a refused rectangle leaves no object behind.
    if (!inside)
        Scripting::RaiseArgumentException("Could not create sprite (%f, %f, %f, %f) from a %dx%d texture.", rect.x,
                                          rect.y, rect.width, rect.height, width, height);
    Sprite* sprite = static_cast<Sprite*>(
        Object::Produce(Sprite::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    sprite->Reset();
    sprite->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    sprite->Initialize(source, rect, pivot, pixelsPerUnit, extrude, (SpriteMeshType)meshType, border, false);
    // The second awake follows Initialize, so it sees the texture, rectangle and border that the
    // first one, run on the freshly reset sprite, could not.
    sprite->AwakeFromLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    return Wrap(sprite);
}

void Sprite_CUSTOM_INTERNAL_get_bounds(MonoObject* self, AABB* value)
{
    *value = Self<Sprite>(self).GetBounds();
}

// This is the sprite's own rectangle and can be read whatever the packing. Only the two texture
// rectangle calls below refuse a tightly packed sprite.
void Sprite_CUSTOM_INTERNAL_get_rect(MonoObject* self, Rectf* value)
{
    *value = Self<Sprite>(self).m_Rect;
}

float Sprite_Get_Custom_PropPixelsPerUnit(MonoObject* self)
{
    return Self<Sprite>(self).m_PixelsToUnits;
}

MonoObject* Sprite_Get_Custom_PropTexture(MonoObject* self)
{
    // The texture, its rectangle and the UVs are read from the same play-mode render data, so they
    // describe the same texture.
    return WrapTexture(Self<Sprite>(self).GetRenderDataForPlayMode().texture);
}

MonoObject* Sprite_Get_Custom_PropAssociatedAlphaSplitTexture(MonoObject* self)
{
    return WrapTexture(Self<Sprite>(self).GetRenderData(true).alphaTexture);
}

void Sprite_CUSTOM_INTERNAL_get_textureRect(MonoObject* self, Rectf* value)
{
    const SpriteRenderData& data = Self<Sprite>(self).GetRenderDataForPlayMode();
    // Raised before the output is written, so the caller gets the exception and no rectangle.
    RaiseIfTightlyPacked(data, "Sprite is not rectangle-packed. TextureRect is invalid.");
    *value = data.textureRect;
}

void Sprite_CUSTOM_Internal_GetTextureRectOffset(MonoObject* self, Vector2f* value)
{
    const SpriteRenderData& data = Self<Sprite>(self).GetRenderDataForPlayMode();
    RaiseIfTightlyPacked(data, "Sprite is not rectangle-packed. TextureRectOffset is invalid.");
    *value = data.textureRectOffset;
}

void Sprite_CUSTOM_INTERNAL_get_border(MonoObject* self, Vector4f* value)
{
    *value = Self<Sprite>(self).m_Border;
}

bool Sprite_Get_Custom_PropPacked(MonoObject* self)
{
    // Tests only the packed bit and does not raise, so a script can ask this before reading the
    // packing mode or rotation.
    return (Self<Sprite>(self).GetRenderData(true).settingsRaw & SpriteRenderData::kSettingPacked) != 0;
}

int Sprite_Get_Custom_PropPackingMode(MonoObject* self)
{
    // Reduces the mode bit to 0 for tight and 1 for rectangle, wherever the bit sits in the
    // settings.
    return (PackedSettings(Self<Sprite>(self)) & SpriteRenderData::kSettingPackingMode) != 0 ? 1 : 0;
}

int Sprite_Get_Custom_PropPackingRotation(MonoObject* self)
{
    // The mask isolates the rotation field, and the shift moves it down to a small number for the
    // script.
    return (int)((PackedSettings(Self<Sprite>(self)) & SpriteRenderData::kSettingRotationMask) >>
                 SpriteRenderData::kSettingRotationShift);
}

void Sprite_CUSTOM_Internal_GetPivot(MonoObject* self, Vector2f* value)
{
    *value = Self<Sprite>(self).GetPivot();
}

MonoArray* Sprite_Get_Custom_PropVertices(MonoObject* self)
{
    return Vector2Array(Self<Sprite>(self).GetRenderData(false).GetSharedData().vertices, false);
}

MonoArray* Sprite_Get_Custom_PropTriangles(MonoObject* self)
{
    const dynamic_array<uint16_t>& indices = Self<Sprite>(self).GetRenderData(false).GetSharedData().indices;
    uint16_t* elements = nullptr;
    MonoArray* array =
        CreateScriptingArray<uint16_t>(GetScriptingManager().GetCommonClasses().uInt16, (uint32_t)indices.size(), elements);
    // An empty index list skips the copy, as its data pointers may be null, and the script gets an
    // array of length 0. The array is a copy, so changing it does not change the sprite.
    if (!indices.empty())
        memcpy(elements, indices.data(), indices.size() * sizeof(uint16_t));
    return array;
}

MonoArray* Sprite_Get_Custom_PropUv(MonoObject* self)
{
    Sprite& sprite = Self<Sprite>(self);
    SpriteRenderData& data = sprite.GetRenderDataForPlayMode();
    // UVs are calculated on demand, so this has to run before the vertices are read; otherwise the
    // array could hold values not yet worked out.
    data.CalculateUVsIfNeeded(false, sprite.GetSourcePivot(), sprite.m_Rect);
    return Vector2Array(data.GetSharedData().vertices, true);
}

void Sprite_CUSTOM_OverrideGeometry(MonoObject* self, MonoArray* vertices, MonoArray* triangles)
{
    Sprite& sprite = Self<Sprite>(self);
    // A sprite closed to scripts is reported by name and left unchanged, before either array is
    // looked at.
    if (!sprite.CanAccessFromScript())
    {
        ErrorString(Format("Not allowed to override geometry on sprite '%s'", sprite.GetName()));
        return;
    }
    ScriptingArrayView<Vector2f> points(vertices);
    ScriptingArrayView<uint16_t> indices(triangles);
    // Points and indices are passed with separate lengths because the counts are independent: a
    // quad has 4 points but 6 indices.
    sprite.OverrideGeometry(points.data, points.length, indices.data, indices.length);
}

// OrvelEngine.SpriteRenderer

MonoObject* SpriteRenderer_CUSTOM_GetSprite_INTERNAL(MonoObject* self)
{
    return Wrap(Self<SpriteRenderer>(self).GetSprite());
}

void SpriteRenderer_CUSTOM_SetSprite_INTERNAL(MonoObject* self, MonoObject* sprite)
{
    // The renderer is given a reference made from the wrapper, not a resolved sprite pointer.
    Self<SpriteRenderer>(self).SetSprite(PPtrFromScriptingWrapper<Sprite>(sprite));
}

void SpriteRenderer_CUSTOM_INTERNAL_get_color(MonoObject* self, ColorRGBAf* value)
{
    *value = Self<SpriteRenderer>(self).GetColor();
}

void SpriteRenderer_CUSTOM_INTERNAL_set_color(MonoObject* self, const ColorRGBAf& value)
{
    Self<SpriteRenderer>(self).SetColor(value);
}

bool SpriteRenderer_Get_Custom_PropFlipX(MonoObject* self)
{
    return Self<SpriteRenderer>(self).GetFlipX();
}

void SpriteRenderer_Set_Custom_PropFlipX(MonoObject* self, uint8_t flip)
{
    // The flag arrives as a byte, and any value other than 0 counts as true.
    Self<SpriteRenderer>(self).SetFlipX(flip != 0);
}

bool SpriteRenderer_Get_Custom_PropFlipY(MonoObject* self)
{
    return Self<SpriteRenderer>(self).GetFlipY();
}

void SpriteRenderer_Set_Custom_PropFlipY(MonoObject* self, uint8_t flip)
{
    Self<SpriteRenderer>(self).SetFlipY(flip != 0);
}

// OrvelEngine.Sprites.DataUtility

void DataUtility_CUSTOM_INTERNAL_CALL_GetInnerUV(MonoObject* sprite, Vector4f* value)
{
    *value = Self<Sprite>(sprite).GetInnerUVs(true);
}

void DataUtility_CUSTOM_INTERNAL_CALL_GetOuterUV(MonoObject* sprite, Vector4f* value)
{
    *value = Self<Sprite>(sprite).GetOuterUVs(true);
}

void DataUtility_CUSTOM_INTERNAL_CALL_GetPadding(MonoObject* sprite, Vector4f* value)
{
    *value = Self<Sprite>(sprite).GetPadding(true);
}

void DataUtility_CUSTOM_Internal_GetMinSize(MonoObject* sprite, Vector2f* value)
{
    // Opposite borders add up: x and z give the width, y and w the height. A border of (4, 6, 8,
    // 2) gives a least size of (12, 8), which leaves no room for a middle part.
    const Vector4f& border = Self<Sprite>(sprite).m_Border;
    *value = Vector2f(border.x + border.z, border.y + border.w);
}
}

// One group covers the calls of all three classes. Its name becomes part of the array names used
// below, so both defines must come before the include.
#define ORVEL_ICALL_GROUP Sprites
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Rendering/SpritesBindings.inc"
#include "Runtime/ScriptingBindings/Core/InternalCallArrays.h"

void ExportSpritesBindings()
{
    RegisterInternalCallTable(s_Sprites_IcallNames, s_Sprites_IcallFuncs, kSprites_IcallCount);
}
