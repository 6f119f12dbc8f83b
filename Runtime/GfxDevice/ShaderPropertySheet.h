#pragma once

// The runtime store of shader property values: floats, vectors, matrices,
// textures and compute buffers, each found by its interned property name (a
// FastPropertyName value). Names are kept in consecutive ranges by type, with
// a parallel array of byte offsets into one value buffer. The sheet has a
// flat, position-independent form that the threaded device copies into its
// command stream.
//
// The texture operations that need name interning live with the shader
// runtime (Runtime/Shaders/ShaderPropertySheetTextures.cpp).

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Containers/dynamic_array.h"
#include "Runtime/Core/Threads/ThreadSharedObject.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector4.h"

class Texture;
class Vector2f;

namespace Lumora
{
struct ParserTextureProperty;
}

class ShaderPropertySheet : public ThreadSharedObject
{
public:
    enum PropertyType
    {
        kFloat = 0,
        kVector = 1,
        kMatrix = 2,
        kTexture = 3,
        kComputeBuffer = 4,
        kTypeCount = 5
    };
    enum PropertyFlags : uint8_t
    {
        kGammaColor = 1,   ///< authored in gamma space, stored linear in a linear project
        kTextureAux = 2    ///< a texture's auxiliary vector (_ST, _TexelSize, _HDR)
    };

    /// A texture value: the first four fields are the shader runtime's TexEnv.
    struct TextureProperty
    {
        TextureID textureID;
        int32_t dimension;
        int32_t declaredDimension;
        int32_t defaultTextureName;
        int32_t scaleOffsetOffset;
        int32_t texelSizeOffset;
        int32_t hdrOffset;
    };

    explicit ShaderPropertySheet(MemLabelIdentifier label = kMemShader);
    ShaderPropertySheet(MemLabelIdentifier label, const ShaderPropertySheet& other);
    ~ShaderPropertySheet() override {}

    void CopyFrom(const ShaderPropertySheet& other);
    /// Ranges 0 and every array emptied; keepMemory false releases the storage.
    void Clear(bool keepMemory = true);
    void ReservePropertyCount(size_t count);
    uint32_t ComputeHash();
    uint32_t GetHash() const { return m_Hash; }
    bool HasProperty(int name) const;

    /// Adds a property at the end of its type's range; returns its value offset.
    int AddNewProperty(int name, PropertyType type, int byteSize, uint8_t flags);
    /// The property index of name within the type's range, or -1.
    int FindPropertyIndex(int name, PropertyType type) const;
    /// The value offset of name within the type's range, or -1 when absent.
    int FindPropertyOffset(int name, PropertyType type) const;

    void SetFloat(int name, float value, bool convertFromGamma = false);
    /// SetFloat(name, value) for a caller that writes the same name often:
    /// hint holds the index an earlier call found (any value at first) and
    /// is looked at before the sheet is searched; it is kept current here.
    void SetFloatWithHint(int name, float value, int& hint);
    void SetVector(int name, const Vector4f& value, bool convertFromGamma = false);
    void SetVector(int name, const float value[4], bool convertFromGamma = false);
    /// Component 0-3 of a vector; a missing vector is added with defaultValue first.
    void SetVectorIndexed(int name, int component, float value, const Vector4f& defaultValue,
                          bool convertFromGamma = false);
    void SetMatrix(int name, const Matrix4x4f& value);
    void SetComputeBuffer(int name, ComputeBufferID buffer);

    /// A new texture property from a shader's declaration (null: any dimension,
    /// no default), with its three auxiliary vectors; returns its offset.
    int AddTextureFromInfo(int name, const Lumora::ParserTextureProperty* declaration);
    /// The auxiliary vector of the texture name with the suffix, created when missing.
    int CreateTextureAuxProperty(int name, const char* suffix);
    /// Stores only the ID and dimension; a missing texture is added bare.
    void SetTextureWithNoAuxiliaryProperties(int name, TextureID texture, TextureDimension dimension);

    // Texture values with their auxiliary vectors (_ST, _TexelSize, _HDR).
    /// The texture (null: none) with its texel size and decode values; _ST is kept.
    void SetTexture(int name, Texture* texture);
    void SetTextureWithPlacement(int name, Texture* texture, const Vector2f& scale, const Vector2f& offset);
    void SetTextureUnscaled(int name, Texture* texture, const Vector2f& scale, const Vector2f& offset);
    void SetTextureWithExplicitSize(int name, TextureID texture, int width, int height, float texelWidth,
                                    float texelHeight);
    void SetTextureScaleAndOffset(int name, const Vector2f& scale, const Vector2f& offset);
    /// Component 0-3 of _ST (scale x, scale y, offset x, offset y); others change nothing.
    void SetTextureScaleAndOffsetIndexed(int name, int component, float value);
    /// Copies a whole record (auxiliary offsets included), creating the texture when missing.
    void SetTextureProperty(int name, const TextureProperty& property);
    /// The record's offset, the texture created when missing.
    int GetOrCreateTextureProperty(int name);
    /// Texture ID, dimension, texel size and decode values of the record at offset.
    void UpdateTextureInfo(int recordOffset, int name, Texture* texture, bool scaled);
    /// Writes the snapped scale and offset into the record's _ST.
    void UpdateTextureST(int recordOffset, int name, float scaleX, float scaleY, float offsetX, float offsetY);
    void SetTextureScaleOffsetValue(int recordOffset, int name, const Vector4f& value);
    void SetTextureTexelSizeValue(int recordOffset, int name, const Vector4f& value);
    void SetTextureHDRDecodeValue(int recordOffset, int name, const Vector4f& value);

    /// Values read back at a property index, converted back to gamma space
    /// when flagged and the project is linear.
    float GetFloatValueInsRGBSpace(int index) const;
    Vector4f GetVectorValueInsRGBSpace(int index) const;

    /// This sheet becomes the interpolation of the floats and vectors of a and b.
    void LerpProperties(const ShaderPropertySheet& a, const ShaderPropertySheet& b, float t);

    /// The flat form: ranges, names, offsets, flags (padded to 4), values, hash.
    size_t GetSerializeSize() const;
    void SerializeTo(uint8_t* destination) const;
    /// Makes this sheet a view of a flat form; source must outlive the view.
    void SerializeFromExternal(const uint8_t* source, size_t size);
    /// Rebuilds an owning sheet from a flat form; false when it is malformed.
    bool DeserializeFrom(const uint8_t* source, size_t size);

    int GetTypeBegin(PropertyType type) const { return m_TypeRanges[type]; }
    int GetTypeEnd(PropertyType type) const { return m_TypeRanges[type + 1]; }
    int GetPropertyCount() const { return m_TypeRanges[kTypeCount]; }
    const dynamic_array<int>& GetNames() const { return m_Names; }
    const dynamic_array<int>& GetValueOffsets() const { return m_ValueOffsets; }
    const dynamic_array<uint8_t>& GetPropertyFlags() const { return m_PropertyFlags; }
    /// The value buffer.
    dynamic_array<uint8_t, 4>& GetValues() { return m_ValueBuffer; }
    const dynamic_array<uint8_t, 4>& GetValues() const { return m_ValueBuffer; }

    const float* GetFloatAt(int offset) const { return (const float*)(m_ValueBuffer.data() + offset); }
    const Vector4f* GetVectorAt(int offset) const { return (const Vector4f*)(m_ValueBuffer.data() + offset); }
    const Matrix4x4f* GetMatrixAt(int offset) const { return (const Matrix4x4f*)(m_ValueBuffer.data() + offset); }
    const TextureProperty* GetTextureAt(int offset) const
    {
        return (const TextureProperty*)(m_ValueBuffer.data() + offset);
    }
    TextureProperty* GetTextureAt(int offset) { return (TextureProperty*)(m_ValueBuffer.data() + offset); }
    const ComputeBufferID* GetComputeBufferAt(int offset) const
    {
        return (const ComputeBufferID*)(m_ValueBuffer.data() + offset);
    }

    static float GammaToLinear(float value);
    static float LinearToGamma(float value);

private:
    template<class T>
    T* ValueAt(int offset) { return (T*)(m_ValueBuffer.data() + offset); }
    int FindOrAdd(int name, PropertyType type, int byteSize, bool convertFromGamma);
    /// As FindOrAdd, the property's index instead of its offset.
    int FindOrAddIndex(int name, PropertyType type, int byteSize, bool convertFromGamma);
    bool ConvertsGamma(int index) const;
    /// The float at index: converted from gamma when its flag says so.
    void StoreFloatAt(int index, float value);
    void ResetToOwnedStorage();

    int32_t m_TypeRanges[kTypeCount + 1];
    dynamic_array<int> m_Names;
    dynamic_array<int> m_ValueOffsets;
    dynamic_array<uint8_t> m_PropertyFlags;
    dynamic_array<uint8_t, 4> m_ValueBuffer;
    uint32_t m_Hash;
};
