/*
 * Stores shader property values under integer names, as parallel arrays of names, value offsets
 * and flags beside one byte buffer that holds the values. m_TypeRanges cuts the arrays into one
 * run per type, so a typed lookup scans just that run, and a setter finds or adds its entry and
 * then writes at the entry's offset. Values flagged as gamma colours are converted on the way in
 * when the project is linear, and the sRGB getters convert them back. The arrays may be a view of
 * a flat form lent by SerializeFromExternal, so setters take ownership of them before they write.
 */
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

#include <cmath>
#include <cstring>

#include "Runtime/Core/Hash/MurmurHash.h"
#include "Runtime/Math/ColorSpace.h"

namespace
{
// Bytes of one value, indexed by PropertyType, so the order must match the enum. A texture's 28 is
// the seven fields of its record at 4 bytes each.
const int kTypeSizes[ShaderPropertySheet::kTypeCount] = { 4, 16, 64, 28, 4 };
const uint32_t kHashSeed = 0x9747b28c;

bool IsLinear()
{
    // Without player settings the last colour space set (or found) stands.
    const ColorSpace space = GetActiveColorSpace();
    return (space == kUninitializedColorSpace ? GetCachedActiveColorSpace() : space) == kLinearColorSpace;
}

// Rounds up to a multiple of 4: 5 gives 8, and 8 stays 8. It sizes the padded flags in the flat
// form, so that the value buffer after them starts at a multiple of 4.
size_t RoundUp4(size_t n)
{
    return (n + 3) & ~(size_t)3;
}
}

ShaderPropertySheet::ShaderPropertySheet(MemLabelIdentifier label)
    : ThreadSharedObject(kMemShader), m_Names(MemLabel(label)), m_ValueOffsets(MemLabel(label)), m_PropertyFlags(MemLabel(label)),
      m_ValueBuffer(MemLabel(label)), m_Hash(0)
{
    for (int32_t& range : m_TypeRanges)
        range = 0;
}

ShaderPropertySheet::ShaderPropertySheet(MemLabelIdentifier label, const ShaderPropertySheet& other)
    : ShaderPropertySheet(label)
{
    CopyFrom(other);
}

float ShaderPropertySheet::GammaToLinear(float value)
{
    return GammaToLinearSpace(value);
}

float ShaderPropertySheet::LinearToGamma(float value)
{
    return LinearToGammaSpace(value);
}

namespace
{
/// Copies an array lent to the sheet into storage of its own.
template<class Array>
void TakeOwnership(Array& array)
{
    // An array that already owns its data is left alone, so setters can ask for ownership on each
    // write at little cost.
    if (array.owns_data())
        return;
    Array copy(MemLabel(array.get_memory_label()));
    copy.assign(array.begin(), array.end());
    array.clear_dealloc();
    array = copy;
}
}

void ShaderPropertySheet::ResetToOwnedStorage()
{
    // A view of foreign memory is never written in place.
    TakeOwnership(m_Names);
    TakeOwnership(m_ValueOffsets);
    TakeOwnership(m_PropertyFlags);
    TakeOwnership(m_ValueBuffer);
}

// Replaces the whole content, hash included. The arrays end up owned here even when other is a
// view, which is what DeserializeFrom relies on.
void ShaderPropertySheet::CopyFrom(const ShaderPropertySheet& other)
{
    if (this == &other)
        return;
    ResetToOwnedStorage();
    std::memcpy(m_TypeRanges, other.m_TypeRanges, sizeof(m_TypeRanges));
    m_Names.assign(other.m_Names.begin(), other.m_Names.end());
    m_ValueOffsets.assign(other.m_ValueOffsets.begin(), other.m_ValueOffsets.end());
    m_PropertyFlags.assign(other.m_PropertyFlags.begin(), other.m_PropertyFlags.end());
    m_ValueBuffer.assign(other.m_ValueBuffer.begin(), other.m_ValueBuffer.end());
    m_Hash = other.m_Hash;
}

void ShaderPropertySheet::Clear(bool keepMemory)
{
    for (int32_t& range : m_TypeRanges)
        range = 0;
    if (keepMemory)
    {
        ResetToOwnedStorage();
        m_Names.clear();
        m_ValueOffsets.clear();
        m_PropertyFlags.clear();
        m_ValueBuffer.clear();
    }
    else
    {
        m_Names.clear_dealloc();
        m_ValueOffsets.clear_dealloc();
        m_PropertyFlags.clear_dealloc();
        m_ValueBuffer.clear_dealloc();
    }
    m_Hash = 0;
}

void ShaderPropertySheet::ReservePropertyCount(size_t count)
{
    ResetToOwnedStorage();
    m_Names.reserve(count);
    m_ValueOffsets.reserve(count);
    m_PropertyFlags.reserve(count);
}

// Chains the four arrays, each hash seeding the next. Names and offsets are hashed in stored
// order, so the same values added in another order generally give another hash. Setters leave
// m_Hash alone: call this after changes and before GetHash.
uint32_t ShaderPropertySheet::ComputeHash()
{
    if (GetPropertyCount() == 0)
    {
        m_Hash = 0;
        return 0;
    }
    uint32_t hash = MurmurHash2A(m_Names.data(), (int)(m_Names.size() * sizeof(int)), kHashSeed);
    hash = MurmurHash2A(m_ValueOffsets.data(), (int)(m_ValueOffsets.size() * sizeof(int)), hash);
    hash = MurmurHash2A(m_PropertyFlags.data(), (int)m_PropertyFlags.size(), hash);
    hash = MurmurHash2A(m_ValueBuffer.data(), (int)m_ValueBuffer.size(), hash);
    m_Hash = hash;
    return hash;
}

bool ShaderPropertySheet::HasProperty(int name) const
{
    for (int i = 0; i < GetPropertyCount(); ++i)
        if (m_Names[i] == name)
            return true;
    return false;
}

// Inserts at the end of the type's run and moves the runs of the later types up by one. With two
// floats and a vector the ranges are 0 2 3 3 3 3; another float goes to index 2, they become 0 3 4
// 4 4 4, and the vector moves from index 2 to 3. The value itself is appended to the buffer, so
// existing offsets stay valid while indices may not. Names are not checked for duplicates here;
// FindOrAddIndex searches first.
int ShaderPropertySheet::AddNewProperty(int name, PropertyType type, int byteSize, uint8_t flags)
{
    ResetToOwnedStorage();
    const int position = m_TypeRanges[type + 1];
    for (int t = type + 1; t <= kTypeCount; ++t)
        ++m_TypeRanges[t];
    const int offset = (int)m_ValueBuffer.size();
    m_Names.insert(m_Names.begin() + position, name);
    m_ValueOffsets.insert(m_ValueOffsets.begin() + position, offset);
    m_PropertyFlags.insert(m_PropertyFlags.begin() + position, flags);
    // The new bytes are zero until the caller stores a value. Growing may move the buffer, so
    // pointers taken into it earlier must be fetched again.
    m_ValueBuffer.resize_initialized(m_ValueBuffer.size() + (size_t)byteSize, 0);
    return offset;
}

// Looks within one type's run, so the same name can exist once as a float and again as a vector
// without the two being confused.
int ShaderPropertySheet::FindPropertyIndex(int name, PropertyType type) const
{
    for (int i = m_TypeRanges[type]; i < m_TypeRanges[type + 1]; ++i)
        if (m_Names[i] == name)
            return i;
    return -1;
}

int ShaderPropertySheet::FindPropertyOffset(int name, PropertyType type) const
{
    const int index = FindPropertyIndex(name, type);
    return index < 0 ? -1 : m_ValueOffsets[index];
}

// The gamma flag is added to a found property but never taken away: once a name was set with
// convertFromGamma, later calls without it still convert.
int ShaderPropertySheet::FindOrAddIndex(int name, PropertyType type, int byteSize, bool convertFromGamma)
{
    const int index = FindPropertyIndex(name, type);
    if (index >= 0)
    {
        // Callers write the flags or the value next, so a view must become owned storage on this
        // path too; AddNewProperty does the same for the other.
        ResetToOwnedStorage();
        if (convertFromGamma)
            m_PropertyFlags[index] |= kGammaColor;
        return index;
    }
    AddNewProperty(name, type, byteSize, convertFromGamma ? kGammaColor : 0);
    // A new property goes last among those of its type.
    return m_TypeRanges[type + 1] - 1;
}

int ShaderPropertySheet::FindOrAdd(int name, PropertyType type, int byteSize, bool convertFromGamma)
{
    return m_ValueOffsets[FindOrAddIndex(name, type, byteSize, convertFromGamma)];
}

// The colour space is asked for on each call and is not stored with the value. A negative index,
// meaning not found, converts nothing.
bool ShaderPropertySheet::ConvertsGamma(int index) const
{
    return index >= 0 && (m_PropertyFlags[index] & kGammaColor) != 0 && IsLinear();
}

void ShaderPropertySheet::SetFloat(int name, float value, bool convertFromGamma)
{
    // One search: the index found or added gives both the flags and the offset.
    StoreFloatAt(FindOrAddIndex(name, kFloat, kTypeSizes[kFloat], convertFromGamma), value);
}

// The index must be a valid float index and the storage already owned; both callers see to that
// before they come here.
void ShaderPropertySheet::StoreFloatAt(int index, float value)
{
    if (ConvertsGamma(index))
        value = GammaToLinear(value);
    *ValueAt<float>(m_ValueOffsets[index]) = value;
}

// The range test comes before the name is read, so a starting hint of -1 never indexes the array.
// The quick path leaves the flags alone, and a float flagged earlier is still converted by
// StoreFloatAt.
void ShaderPropertySheet::SetFloatWithHint(int name, float value, int& hint)
{
    // The hint names the property when it lies among the floats and holds the
    // name: indices shift as properties are added, so it is checked each time.
    if (hint >= m_TypeRanges[kFloat] && hint < m_TypeRanges[kFloat + 1] && m_Names[hint] == name)
        ResetToOwnedStorage();
    else
        hint = FindOrAddIndex(name, kFloat, kTypeSizes[kFloat], false);
    StoreFloatAt(hint, value);
}

void ShaderPropertySheet::SetVector(int name, const Vector4f& value, bool convertFromGamma)
{
    const int index = FindOrAddIndex(name, kVector, kTypeSizes[kVector], convertFromGamma);
    const int offset = m_ValueOffsets[index];
    Vector4f stored = value;
    if (ConvertsGamma(index))
    {
        // Colour channels alone are converted; w, the alpha, is stored as given.
        stored.x = GammaToLinear(value.x);
        stored.y = GammaToLinear(value.y);
        stored.z = GammaToLinear(value.z);
    }
    std::memcpy(ValueAt<uint8_t>(offset), &stored, sizeof(stored));
}

void ShaderPropertySheet::SetVector(int name, const float value[4], bool convertFromGamma)
{
    SetVector(name, Vector4f(value[0], value[1], value[2], value[3]), convertFromGamma);
}

// Changes one component and keeps the other three. For a missing, unflagged vector with default
// (1, 1, 1, 1), setting component 1 to 0.5 stores (1, 0.5, 1, 1). A component outside 0 to 3
// returns before anything is added.
void ShaderPropertySheet::SetVectorIndexed(int name, int component, float value, const Vector4f& defaultValue,
                                           bool convertFromGamma)
{
    if (component < 0 || component > 3)
        return;
    if (FindPropertyIndex(name, kVector) < 0)
        SetVector(name, defaultValue, convertFromGamma);
    const int offset = FindOrAdd(name, kVector, kTypeSizes[kVector], convertFromGamma);
    // Component 3 is left unconverted, to agree with SetVector.
    if (component < 3 && ConvertsGamma(FindPropertyIndex(name, kVector)))
        value = GammaToLinear(value);
    ValueAt<float>(offset)[component] = value;
}

void ShaderPropertySheet::SetMatrix(int name, const Matrix4x4f& value)
{
    const int offset = FindOrAdd(name, kMatrix, kTypeSizes[kMatrix], false);
    std::memcpy(ValueAt<uint8_t>(offset), &value, sizeof(Matrix4x4f));
}

void ShaderPropertySheet::SetComputeBuffer(int name, ComputeBufferID buffer)
{
    const int offset = FindOrAdd(name, kComputeBuffer, kTypeSizes[kComputeBuffer], false);
    *ValueAt<ComputeBufferID>(offset) = buffer;
}

float ShaderPropertySheet::GetFloatValueInsRGBSpace(int index) const
{
    const float value = *GetFloatAt(m_ValueOffsets[index]);
    return ConvertsGamma(index) ? LinearToGamma(value) : value;
}

Vector4f ShaderPropertySheet::GetVectorValueInsRGBSpace(int index) const
{
    Vector4f value;
    std::memcpy(&value, GetVectorAt(m_ValueOffsets[index]), sizeof(value));
    if (ConvertsGamma(index))
    {
        value.x = LinearToGamma(value.x);
        value.y = LinearToGamma(value.y);
        value.z = LinearToGamma(value.z);
    }
    return value;
}

// Walks the floats and vectors of a: a name found just in b is skipped, and one missing from b is
// blended with zero. With 2 in a, 6 in b and t 0.25 the result is 1.5 + 1.5 = 3; without b it is
// 1.5.
void ShaderPropertySheet::LerpProperties(const ShaderPropertySheet& a, const ShaderPropertySheet& b, float t)
{
    for (int i = a.GetTypeBegin(kFloat); i < a.GetTypeEnd(kFloat); ++i)
    {
        const int name = a.m_Names[i];
        const int bOffset = b.FindPropertyOffset(name, kFloat);
        const float bValue = bOffset >= 0 ? *b.GetFloatAt(bOffset) : 0.0f;
        float r = *a.GetFloatAt(a.m_ValueOffsets[i]) * (1.0f - t) + bValue * t;
        const bool gamma = (a.m_PropertyFlags[i] & kGammaColor) != 0;
        // The blend was made on stored, linear values. SetFloat will convert the flagged result
        // from gamma again, so it is first taken back to gamma; otherwise it would be converted
        // twice.
        if (gamma && IsLinear())
            r = LinearToGamma(r);
        SetFloat(name, r, gamma);
    }
    for (int i = a.GetTypeBegin(kVector); i < a.GetTypeEnd(kVector); ++i)
    {
        const int name = a.m_Names[i];
        const int bOffset = b.FindPropertyOffset(name, kVector);
        const float* av = (const float*)a.GetVectorAt(a.m_ValueOffsets[i]);
        const float zero[4] = { 0, 0, 0, 0 };
        const float* bv = bOffset >= 0 ? (const float*)b.GetVectorAt(bOffset) : zero;
        const bool gamma = (a.m_PropertyFlags[i] & kGammaColor) != 0;
        float r[4];
        for (int c = 0; c < 4; ++c)
        {
            r[c] = av[c] * (1.0f - t) + bv[c] * t;
            if (c < 3 && gamma && IsLinear())
                r[c] = LinearToGamma(r[c]);
        }
        SetVector(name, r, gamma);
    }
}

// The 28 is six 4-byte ranges plus the 4-byte hash. Two floats and a vector take 28 + 24 + 4 + 24
// = 80 bytes.
size_t ShaderPropertySheet::GetSerializeSize() const
{
    const size_t n = (size_t)GetPropertyCount();
    return 28 + 8 * n + RoundUp4(n) + m_ValueBuffer.size();
}

// The destination must have room for GetSerializeSize bytes. The layout here, in
// SerializeFromExternal and in DeserializeFrom must change together.
void ShaderPropertySheet::SerializeTo(uint8_t* destination) const
{
    const size_t n = (size_t)GetPropertyCount();
    const size_t a = RoundUp4(n);
    std::memcpy(destination, m_TypeRanges, 24);
    if (n != 0)
    {
        std::memcpy(destination + 24, m_Names.data(), 4 * n);
        std::memcpy(destination + 24 + 4 * n, m_ValueOffsets.data(), 4 * n);
        std::memcpy(destination + 24 + 8 * n, m_PropertyFlags.data(), n);
    }
    if (!m_ValueBuffer.empty())
        std::memcpy(destination + 24 + 8 * n + a, m_ValueBuffer.data(), m_ValueBuffer.size());
    std::memcpy(destination + 24 + 8 * n + a + m_ValueBuffer.size(), &m_Hash, 4);
}

// Does no checking of its own: the ranges and size are believed as they stand, and DeserializeFrom
// tests them before it calls this.
void ShaderPropertySheet::SerializeFromExternal(const uint8_t* source, size_t size)
{
    std::memcpy(m_TypeRanges, source, 24);
    const size_t n = (size_t)m_TypeRanges[kTypeCount];
    const size_t a = RoundUp4(n);
    m_Names.clear_dealloc();
    m_ValueOffsets.clear_dealloc();
    m_PropertyFlags.clear_dealloc();
    m_ValueBuffer.clear_dealloc();
    m_Names.assign_external((int*)(source + 24), n);
    m_ValueOffsets.assign_external((int*)(source + 24 + 4 * n), n);
    m_PropertyFlags.assign_external((uint8_t*)(source + 24 + 8 * n), n);
    // The value size is not stored; it is what remains between the padded flags and the hash. For
    // the 80-byte form of three properties that is 80 - 4 - 52 = 24.
    m_ValueBuffer.assign_external((uint8_t*)(source + 24 + 8 * n + a), size - 4 - (24 + 8 * n + a));
    std::memcpy(&m_Hash, source + size - 4, 4);
}

// The checks come before the sheet is touched, so a false return leaves its old content in place.
bool ShaderPropertySheet::DeserializeFrom(const uint8_t* source, size_t size)
{
    if (size < 28)
        return false;
    int32_t ranges[kTypeCount + 1];
    std::memcpy(ranges, source, 24);
    if (ranges[0] != 0)
        return false;
    // Starting at 0 and never falling, the ranges cannot be negative, which makes the cast of the
    // count below sound.
    for (int t = 0; t < kTypeCount; ++t)
        if (ranges[t + 1] < ranges[t])
            return false;
    const size_t n = (size_t)ranges[kTypeCount];
    // A property needs at least 9 bytes: name, offset and flag. Dividing bounds n before it is
    // multiplied below.
    if (n > (size - 28) / 9)
        return false;
    // Counts the padding that the test above ignores: one property in 37 bytes passes there but
    // needs 40 here.
    const size_t fixed = 28 + 8 * n + RoundUp4(n);
    if (fixed > size)
        return false;
    const size_t valueSize = size - fixed;
    for (size_t i = 0; i < n; ++i)
    {
        int32_t offset;
        std::memcpy(&offset, source + 24 + 4 * n + 4 * i, 4);
        if (offset >= 0 && (size_t)offset > valueSize)
            return false;
    }
    // The view borrows source just long enough for CopyFrom to make owned arrays, so source may go
    // once this returns.
    ShaderPropertySheet view;
    view.SerializeFromExternal(source, size);
    CopyFrom(view);
    return true;
}
