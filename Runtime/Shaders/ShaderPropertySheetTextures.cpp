// The texture operations of ShaderPropertySheet that intern names: the
// auxiliary vectors are found by the texture's name with a suffix.

#include <cstring>
#include <string>

#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Shaders/FastPropertyName.h"
#include "Runtime/Shaders/Lumora/ParserRecords.h"

namespace
{
/// The decode values of usage 0 in colour space 0.
const Vector4f kDefaultHDRDecode(1.0f, 0.01f, 0.0f, 0.0f);
}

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
    return AddNewProperty(auxName, kVector, 16, kTextureAux);
}

int ShaderPropertySheet::AddTextureFromInfo(int name, const Lumora::ParserTextureProperty* declaration)
{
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
    std::memcpy(m_ValueBuffer.data() + record.scaleOffsetOffset, &scaleOffset, sizeof(Vector4f));
    record.texelSizeOffset = CreateTextureAuxProperty(name, "_TexelSize");
    std::memcpy(m_ValueBuffer.data() + record.texelSizeOffset, &texelSize, sizeof(Vector4f));
    record.hdrOffset = CreateTextureAuxProperty(name, "_HDR");
    std::memcpy(m_ValueBuffer.data() + record.hdrOffset, &kDefaultHDRDecode, sizeof(Vector4f));
    const int offset = AddNewProperty(name, kTexture, (int)sizeof(TextureProperty), 0);
    std::memcpy(m_ValueBuffer.data() + offset, &record, sizeof(record));
    return offset;
}
