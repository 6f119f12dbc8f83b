// The texture operations of ShaderPropertySheet that intern names: the
// auxiliary vectors are found by the texture's name with a suffix.

#include <cmath>
#include <cstring>
#include <string>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/ShaderNames/FastPropertyName.h"
#include "Runtime/Math/ColorSpace.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Shaders/Lumora/ParserRecords.h"
#include "Runtime/Shaders/Lumora/ShaderProperties.h"
#include "Runtime/GfxDevice/ShaderPassContext.h"
#include "Runtime/Textures/ImageConversion.h"
#include "Runtime/Textures/RenderTexture.h"
#include "Runtime/Textures/Texture.h"

namespace
{
/// The decode values of usage 0 in colour space 0.
const Vector4f kDefaultHDRDecode(1.0f, 0.01f, 0.0f, 0.0f);
}

// Finds or adds the vector that accompanies a texture and returns its byte offset in the value
// buffer. The name index for "_MainTex" with the suffix "_ST" leads to the property "_MainTex_ST".
// An existing vector keeps its value and only gains the kTextureAux flag; the value of a new one
// is left for the caller to write.
int ShaderPropertySheet::CreateTextureAuxProperty(int name, const char* suffix)
{
    Lumora::FastPropertyName textureName;
    textureName.index = name;
    const std::string auxText = std::string(textureName.GetName()) + suffix;
    const int auxName = Lumora::GetFastPropertyIndexByName(auxText.c_str());
    const int index = FindPropertyIndex(auxName, kVector);
    if (index >= 0)
    {
        ResetToOwnedStorage();
        m_PropertyFlags[index] |= kTextureAux;
        return m_ValueOffsets[index];
    }
    // 16 bytes hold the four floats of a Vector4f.
    return AddNewProperty(auxName, kVector, 16, kTextureAux);
}

// Adds the three companion vectors first and the texture record last, because the record stores
// their offsets. A null declaration leaves the declared dimension open and the default texture
// name at -1.
int ShaderPropertySheet::AddTextureFromInfo(int name, const Lumora::ParserTextureProperty* declaration)
{
    // An offset of -1 means that the vector does not exist; WriteAux creates it when it meets a
    // negative offset.
    TextureProperty record = { 0, kTexDimNone, kTexDimAny, -1, -1, -1, -1 };
    if (declaration != nullptr)
    {
        record.declaredDimension = declaration->dimension;
        record.defaultTextureName =
            declaration->name.empty() ? -1 : Lumora::GetFastPropertyIndexByName(declaration->name.c_str());
    }
    const Vector4f scaleOffset(1.0f, 1.0f, 0.0f, 0.0f);
    const Vector4f texelSize(1.0f, 1.0f, 1.0f, 1.0f);
    record.scaleOffsetOffset = CreateTextureAuxProperty(name, "_ST");
    // The buffer address is taken anew after each call that may add a property, since adding one
    // can move the buffer. The default is written even if the vector was already there.
    std::memcpy(m_ValueBuffer.data() + record.scaleOffsetOffset, &scaleOffset, sizeof(Vector4f));
    record.texelSizeOffset = CreateTextureAuxProperty(name, "_TexelSize");
    std::memcpy(m_ValueBuffer.data() + record.texelSizeOffset, &texelSize, sizeof(Vector4f));
    record.hdrOffset = CreateTextureAuxProperty(name, "_HDR");
    std::memcpy(m_ValueBuffer.data() + record.hdrOffset, &kDefaultHDRDecode, sizeof(Vector4f));
    const int offset = AddNewProperty(name, kTexture, (int)sizeof(TextureProperty), 0);
    std::memcpy(m_ValueBuffer.data() + offset, &record, sizeof(record));
    return offset;
}

namespace
{
bool LinearSpace()
{
    const ColorSpace space = GetActiveColorSpace();
    // The cached colour space stands in while the active one is not initialized yet.
    return (space == kUninitializedColorSpace ? GetCachedActiveColorSpace() : space) == kLinearColorSpace;
}

const char* PropertyNameText(int name)
{
    Lumora::FastPropertyName property;
    property.index = name;
    return property.GetName();
}
}

// A record that exists is returned unchanged, even if it was made without companion vectors.
int ShaderPropertySheet::GetOrCreateTextureProperty(int name)
{
    const int offset = FindPropertyOffset(name, kTexture);
    return offset >= 0 ? offset : AddTextureFromInfo(name, nullptr);
}

void ShaderPropertySheet::SetTextureProperty(int name, const TextureProperty& property)
{
    const int offset = GetOrCreateTextureProperty(name);
    ResetToOwnedStorage();
    // Replaces the whole record, including its companion offsets, so those must be -1 or valid in
    // this sheet.
    std::memcpy(m_ValueBuffer.data() + offset, &property, sizeof(property));
}

namespace
{
typedef int32_t ShaderPropertySheet::TextureProperty::*AuxField;
}

static void WriteAux(ShaderPropertySheet& sheet, int recordOffset, int name, AuxField field, const char* suffix,
                     const Vector4f& value)
{
    // The member pointer selects which of the three offsets to use, so one routine serves all of
    // them.
    int auxOffset = sheet.GetTextureAt(recordOffset)->*field;
    if (auxOffset < 0)
    {
        auxOffset = sheet.CreateTextureAuxProperty(name, suffix);
        // The value buffer may have moved: the record is addressed again by its offset.
        sheet.GetTextureAt(recordOffset)->*field = auxOffset;
    }
    std::memcpy(sheet.GetValues().data() + auxOffset, &value, sizeof(Vector4f));
}

// Storage is made the sheet's own before WriteAux writes through raw pointers into the buffer; the
// next two setters follow the same order.
void ShaderPropertySheet::SetTextureScaleOffsetValue(int recordOffset, int name, const Vector4f& value)
{
    ResetToOwnedStorage();
    WriteAux(*this, recordOffset, name, &TextureProperty::scaleOffsetOffset, "_ST", value);
}

void ShaderPropertySheet::SetTextureTexelSizeValue(int recordOffset, int name, const Vector4f& value)
{
    ResetToOwnedStorage();
    WriteAux(*this, recordOffset, name, &TextureProperty::texelSizeOffset, "_TexelSize", value);
}

void ShaderPropertySheet::SetTextureHDRDecodeValue(int recordOffset, int name, const Vector4f& value)
{
    ResetToOwnedStorage();
    WriteAux(*this, recordOffset, name, &TextureProperty::hdrOffset, "_HDR", value);
}

// Snaps values within 1e-6 of the defaults to exactly 1 and 0. Scale and offset are handled as
// pairs: a scale of (1.0000005, 1) becomes (1, 1), while (1.0000005, 2) is kept because y really
// differs.
void ShaderPropertySheet::UpdateTextureST(int recordOffset, int name, float scaleX, float scaleY, float offsetX,
                                          float offsetY)
{
    if (std::fabs(scaleX - 1.0f) <= 1e-6f && std::fabs(scaleY - 1.0f) <= 1e-6f)
        scaleX = scaleY = 1.0f;
    if (std::fabs(offsetX) <= 1e-6f && std::fabs(offsetY) <= 1e-6f)
        offsetX = offsetY = 0.0f;
    SetTextureScaleOffsetValue(recordOffset, name, Vector4f(scaleX, scaleY, offsetX, offsetY));
}

void ShaderPropertySheet::UpdateTextureInfo(int recordOffset, int name, Texture* texture, bool scaled)
{
    ResetToOwnedStorage();
    // The record is viewed as a TexEnv, so the two layouts must agree. The reference points into
    // the value buffer and is used only before the setters below, which may add a property and
    // move the buffer.
    Lumora::TexEnv& texEnv = *reinterpret_cast<Lumora::TexEnv*>(GetTextureAt(recordOffset));
    if (texture == nullptr)
    {
        // Without a texture the record gets ID 0 and no dimension, and the vectors go back to
        // neutral values, so nothing of the previous texture remains.
        texEnv.SetTextureInfo(0, kTexDimNone, PropertyNameText(name));
        SetTextureTexelSizeValue(recordOffset, name, Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
        SetTextureHDRDecodeValue(recordOffset, name, GetTextureDecodeValues(0, 0));
        return;
    }
    const TextureID id = scaled ? texture->GetTextureID() : texture->GetUnscaledTextureID();
    texEnv.SetTextureInfo(id, texture->GetDimension(), PropertyNameText(name));
    // The scaled flag chooses the ID and the size together. The vector holds the texel size in x
    // and y and the size in z and w, so 256 by 128 gives z = 256 and w = 128.
    const float width = (float)(scaled ? texture->GetGLWidth() : texture->GetDataWidth());
    const float height = (float)(scaled ? texture->GetGLHeight() : texture->GetDataHeight());
    SetTextureTexelSizeValue(recordOffset, name,
                             Vector4f(texture->GetTexelSizeX(), texture->GetTexelSizeY(), width, height));
    // The stored colour space matters only in linear rendering; otherwise 0 is passed.
    SetTextureHDRDecodeValue(recordOffset, name,
                             GetTextureDecodeValues((int)texture->GetUsageMode(),
                                            LinearSpace() ? (int)texture->GetStoredColorSpace() : 0));
}

void ShaderPropertySheet::SetTexture(int name, Texture* texture)
{
    // Leaves the scale and offset of an existing property as they were.
    UpdateTextureInfo(GetOrCreateTextureProperty(name), name, texture, true);
}

void ShaderPropertySheet::SetTextureWithPlacement(int name, Texture* texture, const Vector2f& scale,
                                                  const Vector2f& offset)
{
    // An offset, not a pointer, is carried from call to call, as it survives a move of the buffer.
    const int record = GetOrCreateTextureProperty(name);
    UpdateTextureInfo(record, name, texture, true);
    UpdateTextureST(record, name, scale.x, scale.y, offset.x, offset.y);
}

void ShaderPropertySheet::SetTextureUnscaled(int name, Texture* texture, const Vector2f& scale,
                                             const Vector2f& offset)
{
    const int record = GetOrCreateTextureProperty(name);
    UpdateTextureInfo(record, name, texture, false);
    UpdateTextureST(record, name, scale.x, scale.y, offset.x, offset.y);
}

void ShaderPropertySheet::SetTextureScaleAndOffset(int name, const Vector2f& scale, const Vector2f& offset)
{
    UpdateTextureST(GetOrCreateTextureProperty(name), name, scale.x, scale.y, offset.x, offset.y);
}

// Changes one of scale x, scale y, offset x and offset y, numbered 0 to 3; other numbers are
// ignored. Component 2 with 0.5 turns (1, 1, 0, 0) into (1, 1, 0.5, 0).
void ShaderPropertySheet::SetTextureScaleAndOffsetIndexed(int name, int component, float value)
{
    if (component < 0 || component > 3)
        return;
    const int record = GetOrCreateTextureProperty(name);
    const int stOffset = GetTextureAt(record)->scaleOffsetOffset;
    Vector4f st(1.0f, 1.0f, 0.0f, 0.0f);
    // A record without the vector starts from the defaults, and the update then creates it.
    if (stOffset >= 0)
        std::memcpy(&st, m_ValueBuffer.data() + stOffset, sizeof(st));
    (&st.x)[component] = value;
    UpdateTextureST(record, name, st.x, st.y, st.z, st.w);
}

void ShaderPropertySheet::SetTextureWithExplicitSize(int name, TextureID texture, int width, int height,
                                                     float texelWidth, float texelHeight)
{
    const int record = GetOrCreateTextureProperty(name);
    ResetToOwnedStorage();
    // Fetched after the steps that may move the storage, and not used again once a vector setter
    // has run.
    TextureProperty* property = GetTextureAt(record);
    if (texture == 0)
    {
        property->textureID = 0;
        property->dimension = kTexDimNone;
        SetTextureTexelSizeValue(record, name, Vector4f(1.0f, 1.0f, 1.0f, 1.0f));
    }
    else
    {
        property->textureID = texture;
        property->dimension = kTexDim2D;
        SetTextureTexelSizeValue(record, name, Vector4f(texelWidth, texelHeight, (float)width, (float)height));
    }
    SetTextureHDRDecodeValue(record, name, GetTextureDecodeValues(0, 0));
}

// A record added here has no companion vectors, while one that already existed keeps its vectors
// and their values.
void ShaderPropertySheet::SetTextureWithNoAuxiliaryProperties(int name, TextureID texture, TextureDimension dimension)
{
    int offset = FindPropertyOffset(name, kTexture);
    if (offset < 0)
    {
        offset = AddNewProperty(name, kTexture, (int)sizeof(TextureProperty), 0);
        const TextureProperty bare = { 0, kTexDimNone, kTexDimAny, -1, -1, -1, -1 };
        std::memcpy(m_ValueBuffer.data() + offset, &bare, sizeof(bare));
    }
    ResetToOwnedStorage();
    reinterpret_cast<Lumora::TexEnv*>(GetTextureAt(offset))->SetTextureInfo(texture, dimension,
                                                                           PropertyNameText(name));
}

// A render texture made global for the passes that follow; defined with the
// property sheet's texture operations, which only the areas above use.
void RenderTexture::SetGlobalProperty(int name, ShaderPassContext& context)
{
    // Unit scale and zero offset leave texture coordinates unchanged; the companion vectors are
    // set along with the texture.
    context.properties.SetTextureWithPlacement(name, this, Vector2f(1.0f, 1.0f), Vector2f(0.0f, 0.0f));
}
