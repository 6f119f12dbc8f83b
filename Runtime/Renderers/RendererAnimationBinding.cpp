/*
 * Lets animation curves drive a renderer's material slots and its own shader property sheet.
 * GenerateBinding parses the curve's attribute text into a 32-bit value, BindValue stores that
 * value in the bound curve's pointer field, and the getters and setters decode it from there on
 * each sample, so they must run in that order. For a slot curve the value is the slot number. For
 * a shader property it packs name, component and kind, and BindValue swaps the name's hash for its
 * property index. Shader values are written to the renderer's sheet, not to its materials.
 */
#include "Runtime/Renderers/RendererAnimationBinding.h"

#include <cstdlib>
#include <cstring>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/ShaderNames/FastPropertyName.h"

const char* const kMaterialPrefix = "material.";
RendererAnimationBinding* gRendererBinding = nullptr;
RendererMaterialAnimationBinding* gMaterialBinding = nullptr;

namespace
{
const char* const kMaterialSlotPrefix = "m_Materials.Array.data[";
const int kMaterialValueType = 21;
const int kRendererFloatValueType = 100002;

// The values equal the top two bits of the attribute, so KindOf can cast the shifted bits
// directly: 0x80000000 >> 30 is 2, a float, and 0x40000000 >> 30 is 1, a colour component.
enum RendererPropertyKind
{
    kRendererVectorComponent = 0,
    kRendererColorComponent = 1,
    kRendererFloatProperty = 2
};

// The cast is unchecked: the curve must have been bound to a renderer.
Renderer* BoundRenderer(const BoundCurve& bind)
{
    return static_cast<Renderer*>(bind.targetObject);
}

// The pointer field holds a plain integer put there by BindValue. It is not an address and must
// not be dereferenced.
uint32_t BoundAttribute(const BoundCurve& bind)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(bind.targetPtr));
}

int PropertyOf(uint32_t attribute)
{
    return static_cast<int>(attribute & RendererMaterialAnimationBinding::kNameMask);
}

int ComponentOf(uint32_t attribute)
{
    return static_cast<int>((attribute >> RendererMaterialAnimationBinding::kComponentShift) & 3u);
}

RendererPropertyKind KindOf(uint32_t attribute)
{
    return static_cast<RendererPropertyKind>(attribute >> 30);
}

// The static is filled on the first call, so the name lookup runs once and not during static
// initialisation.
int EmissionColorName()
{
    static const Lumora::FastPropertyName name("_EmissionColor");
    return name.index;
}

float VectorComponent(const Vector4f& v, int component)
{
    switch (component)
    {
        case 0: return v.x;
        case 1: return v.y;
        case 2: return v.z;
        default: return v.w;
    }
}
}

// Material slots

float RendererAnimationBinding::GetFloatValue(const BoundCurve&) const
{
    return 0.0f;
}

void RendererAnimationBinding::SetFloatValue(const BoundCurve&, float) const {}

void RendererAnimationBinding::SetPPtrValue(const BoundCurve& bind, int instanceID) const
{
    Renderer* renderer = BoundRenderer(bind);
    const uint32_t slot = BoundAttribute(bind);
    // The material count can shrink after binding, and SetMaterial indexes the array without a
    // range check, so the slot is tested on each write.
    if (slot >= static_cast<uint32_t>(renderer->GetMaterialCount()))
        return;
    PPtr<Orvel::Material> material;
    material.SetInstanceID(instanceID);
    renderer->SetMaterial(material, static_cast<int>(slot));
}

int RendererAnimationBinding::GetPPtrValue(const BoundCurve& bind) const
{
    const Renderer* renderer = BoundRenderer(bind);
    const uint32_t slot = BoundAttribute(bind);
    // A slot past the end reads as instance ID 0, since GetMaterial has no range check of its own.
    if (slot >= static_cast<uint32_t>(renderer->GetMaterialCount()))
        return 0;
    return renderer->GetMaterial(static_cast<int>(slot)).GetInstanceID();
}

bool RendererAnimationBinding::GenerateBinding(const char* attribute, bool pptrCurve, void* outputBinding) const
{
    if (attribute == nullptr || attribute[0] == '\0')
        return false;
    const size_t prefix = std::strlen(kMaterialSlotPrefix);
    // The prefix ends in '[', so once it matches, the search for '[' below cannot return null.
    if (std::strchr(attribute, ']') == nullptr || std::strncmp(attribute, kMaterialSlotPrefix, prefix) != 0)
        return false;
    // For "m_Materials.Array.data[2]" the parse starts at "2]" and stops at the bracket, giving
    // slot 2.
    const long index = std::atol(std::strchr(attribute, '[') + 1);
    // Slots are cast to int when used, so larger numbers are refused. Float curves are refused
    // too, as a slot holds an object reference.
    if (index < 0 || index > 0x7FFFFFFFL || !pptrCurve)
        return false;
    *static_cast<uint32_t*>(outputBinding) = static_cast<uint32_t>(index);
    return true;
}

int RendererAnimationBinding::BindValue(Object&, const void* binding, BoundCurve& bound) const
{
    bound.targetPtr = reinterpret_cast<void*>(static_cast<uintptr_t>(*static_cast<const uint32_t*>(binding)));
    return kMaterialValueType;
}

// Shader-property overrides

float RendererMaterialAnimationBinding::GetFloatValue(const BoundCurve& bind) const
{
    const Renderer* renderer = BoundRenderer(bind);
    const uint32_t attribute = BoundAttribute(bind);
    const int name = PropertyOf(attribute);
    const int component = ComponentOf(attribute);
    const bool isFloat = KindOf(attribute) == kRendererFloatProperty;

    // An override in the renderer's sheet wins over the materials. Colours are looked up as
    // vectors, because SetFloatValue stores both the same way.
    if (const ShaderPropertySheet* sheet = renderer->GetCustomProperties())
    {
        const int index = sheet->FindPropertyIndex(name, isFloat ? ShaderPropertySheet::kFloat : ShaderPropertySheet::kVector);
        if (index >= 0)
            return isFloat ? sheet->GetFloatValueInsRGBSpace(index)
                           : VectorComponent(sheet->GetVectorValueInsRGBSpace(index), component);
    }

    // Without an override, the first material that has the property supplies the value. Empty
    // slots are skipped, and 0 is returned when no material has it.
    for (int slot = 0; slot < renderer->GetMaterialCount(); ++slot)
    {
        Orvel::Material* material = renderer->GetMaterial(slot);
        if (material == nullptr || !material->HasProperty(name))
            continue;
        if (isFloat)
            return material->GetFloat(name);
        // Vector properties are read through the colour getter as well, so component 0 is x or r
        // and component 3 is w or a.
        const ColorRGBAf color = material->GetColor(name);
        const float rgba[4] = { color.r, color.g, color.b, color.a };
        return rgba[component];
    }
    return 0.0f;
}

void RendererMaterialAnimationBinding::SetFloatValue(const BoundCurve& bind, float value) const
{
    Renderer* renderer = BoundRenderer(bind);
    const uint32_t attribute = BoundAttribute(bind);
    const int name = PropertyOf(attribute);
    const int component = ComponentOf(attribute);

    // A shared sheet is copied before it is returned, so this write cannot change another holder's
    // values. In exchange the caller has to refresh the hash once it has written.
    ShaderPropertySheet& sheet = renderer->GetCustomPropertiesRememberToUpdateHash();
    if (KindOf(attribute) == kRendererFloatProperty)
        sheet.SetFloat(name, value);
    else
        sheet.SetVectorIndexed(name, component, value, Vector4f(0, 0, 0, 0));
    sheet.ComputeHash();

    // A colour is written r, g, b, a in turn: push the emission once, at b.
    if (KindOf(attribute) == kRendererFloatProperty || component != 2 || name != EmissionColorName())
        return;
    // Only a renderer with a dynamic lightmap index from 0 to 65533 goes on to the emission
    // update.
    const int lightmap = renderer->GetLightmapIndexInt(kDynamicLightmap);
    if (lightmap < 0 || lightmap >= 65534)
        return;
    IEnlighten* enlighten = GetIEnlighten();
    const int index = sheet.FindPropertyIndex(name, ShaderPropertySheet::kVector);
    if (enlighten == nullptr || index < 0)
        return;
    const Vector4f emission = sheet.GetVectorValueInsRGBSpace(index);
    enlighten->FastUpdateEmissive(renderer, ColorRGBAf(emission.x, emission.y, emission.z, emission.w));
}

void RendererMaterialAnimationBinding::SetPPtrValue(const BoundCurve&, int) const {}

int RendererMaterialAnimationBinding::GetPPtrValue(const BoundCurve&) const
{
    return 0;
}

bool RendererMaterialAnimationBinding::GenerateBinding(const char* attribute, bool pptrCurve, void* outputBinding) const
{
    const size_t prefix = std::strlen(kMaterialPrefix);
    if (pptrCurve || attribute == nullptr || std::strncmp(attribute, kMaterialPrefix, prefix) != 0)
        return false;
    const char* rest = attribute + prefix;
    const char* dot = std::strchr(rest, '.');
    if (dot == nullptr)
    {
        // Init sees the name while its text is still at hand. The binding keeps only the 28-bit
        // hash, from which BindValue later has to find the property.
        Lumora::FastPropertyName interned;
        interned.Init(rest);
        *static_cast<uint32_t*>(outputBinding) =
            (static_cast<uint32_t>(Lumora::GenerateFastPropertyName28BitHash(rest)) & kNameMask) | kFloatPropertyBit;
        return true;
    }

    const std::string name(rest, dot);
    Lumora::FastPropertyName interned;
    interned.Init(name.c_str());
    // Exactly one character may follow the first dot, so "material._Color.rg" is refused. Ruling
    // out an empty component here also keeps strchr below from matching the terminator of
    // kComponents.
    if (dot[1] == '\0' || dot[2] != '\0')
        return false;
    static const char kComponents[] = "xyzwrgba";
    const char* found = std::strchr(kComponents, dot[1]);
    if (found == nullptr)
        return false;
    // For 'g' the position is 5: 5 & 3 gives component 1, and 5 >= 4 marks a colour, so the top
    // bits become 0x50000000. For 'y' the position is 1, which gives 0x10000000.
    const int position = static_cast<int>(found - kComponents);
    uint32_t result = static_cast<uint32_t>(Lumora::GenerateFastPropertyName28BitHash(name.c_str())) & kNameMask;
    result |= static_cast<uint32_t>(position & 3) << kComponentShift;
    if (position >= 4)
        result |= kColorComponentBit;
    *static_cast<uint32_t*>(outputBinding) = result;
    return true;
}

int RendererMaterialAnimationBinding::BindValue(Object&, const void* binding, BoundCurve& bound) const
{
    const uint32_t attribute = *static_cast<const uint32_t*>(binding);
    Lumora::FastPropertyName name;
    name.InitBy28BitHash(static_cast<int>(attribute & kNameMask));
    // Component and kind bits are kept and only the low 28 bits change: 0x5 in the top digit with
    // property index 12 becomes 0x5000000C.
    const uint32_t bound32 = (attribute & ~kNameMask) | (static_cast<uint32_t>(name.index) & kNameMask);
    bound.targetPtr = reinterpret_cast<void*>(static_cast<uintptr_t>(bound32));
    return kRendererFloatValueType;
}
