/*
 * Expands one field list into a struct and the functions that transfer, fill and compare it, so
 * all of them visit the same fields in the same order. A round trip calls FillRandomly, writes and
 * reads the struct through its Transfer, and passes both copies to FirstDifference. Fill and Same
 * are overload sets that work downwards: a vector calls the overload of its element, and a
 * bounding box those of its two vectors. All randomness comes from the generator passed in, so the
 * same seed gives the same values.
 */
#pragma once

// A native struct with a field of every value type that the JSON transfers
// know, and arrays of them; shared by the round-trip property test and the
// fuzz target. The field list is written once and expanded into the members,
// the transfer, the random fill and the comparison. Areas above with value
// types of their own extend the list into a struct of theirs
// (JSON_DEFINE_VALUE_STRUCT), with Fill and Same of their types found by
// argument-dependent lookup.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Core/Strings/OrvelString.h"
#include "Runtime/Serialize/Json/JSONSerializeMath.h"
#include "Runtime/Serialize/Json/JSONSerializePPtr.h"
#include "Runtime/Serialize/Json/TextTransferMetaFlags.h"

// X(type, name, meta flags)
#define JSON_ALL_VALUE_FIELDS(X)                                                  \
    X(bool, m_Bool, kNoTransferFlags)                                             \
    X(signed char, m_SInt8, kNoTransferFlags)                                     \
    X(unsigned char, m_UInt8, kNoTransferFlags)                                   \
    X(short, m_SInt16, kNoTransferFlags)                                          \
    X(unsigned short, m_UInt16, kNoTransferFlags)                                 \
    X(int, m_Int, kNoTransferFlags)                                               \
    X(unsigned int, m_UInt, kNoTransferFlags)                                     \
    X(long long, m_SInt64, kNoTransferFlags)                                      \
    X(unsigned long long, m_UInt64, kNoTransferFlags)                             \
    X(long long, m_SInt64Hex, kTransferInt64AsHexFlag)                            \
    X(unsigned long long, m_UInt64Hex, kTransferInt64AsHexFlag)                   \
    X(float, m_Float, kNoTransferFlags)                                           \
    X(double, m_Double, kNoTransferFlags)                                         \
    X(OrvelStr, m_String, kNoTransferFlags)                                       \
    X(Vector2f, m_Vector2, kNoTransferFlags)                                      \
    X(Vector3f, m_Vector3, kNoTransferFlags)                                      \
    X(Vector4f, m_Vector4, kNoTransferFlags)                                      \
    X(Quaternionf, m_Quaternion, kNoTransferFlags)                                \
    X(Rectf, m_Rect, kNoTransferFlags)                                            \
    X(Matrix4x4f, m_Matrix, kNoTransferFlags)                                     \
    X(AABB, m_Bounds, kNoTransferFlags)                                           \
    X(ColorRGBAf, m_Color, kNoTransferFlags)                                      \
    X(ColorRGBA32, m_Color32, kNoTransferFlags)                                   \
    X(BitField, m_Mask, kNoTransferFlags)                                         \
    X(AnimationCurveTpl<float>, m_Curve, kNoTransferFlags)                        \
    X(GradientNEW, m_Gradient, kNoTransferFlags)                                  \
    X(PPtr<Object>, m_Reference, kNoTransferFlags)                                \
    X(std::vector<OrvelStr>, m_Strings, kNoTransferFlags)                         \
    X(std::vector<signed char>, m_SInt8s, kNoTransferFlags)                       \
    X(std::vector<unsigned char>, m_UInt8s, kNoTransferFlags)                     \
    X(std::vector<short>, m_SInt16s, kNoTransferFlags)                            \
    X(std::vector<unsigned short>, m_UInt16s, kNoTransferFlags)                   \
    X(std::vector<int>, m_Ints, kNoTransferFlags)                                 \
    X(std::vector<unsigned int>, m_UInts, kNoTransferFlags)                       \
    X(std::vector<long long>, m_SInt64s, kNoTransferFlags)                        \
    X(std::vector<unsigned long long>, m_UInt64s, kNoTransferFlags)               \
    X(std::vector<long long>, m_SInt64sHex, kTransferInt64AsHexFlag)              \
    X(std::vector<float>, m_Floats, kNoTransferFlags)                             \
    X(std::vector<double>, m_Doubles, kNoTransferFlags)                           \
    X(std::vector<Vector2f>, m_Vector2s, kNoTransferFlags)                        \
    X(std::vector<Vector3f>, m_Vector3s, kNoTransferFlags)                        \
    X(std::vector<Vector4f>, m_Vector4s, kNoTransferFlags)                        \
    X(std::vector<Rectf>, m_Rects, kNoTransferFlags)                              \
    X(std::vector<Quaternionf>, m_Quaternions, kNoTransferFlags)                  \
    X(std::vector<Matrix4x4f>, m_Matrices, kNoTransferFlags)                      \
    X(std::vector<AABB>, m_BoundsArray, kNoTransferFlags)                         \
    X(std::vector<ColorRGBAf>, m_Colors, kNoTransferFlags)                        \
    X(std::vector<ColorRGBA32>, m_Color32s, kNoTransferFlags)                     \
    X(std::vector<BitField>, m_Masks, kNoTransferFlags)                           \
    X(std::vector<AnimationCurveTpl<float> >, m_Curves, kNoTransferFlags)         \
    X(std::vector<GradientNEW>, m_Gradients, kNoTransferFlags)                    \
    X(std::vector<PPtr<Object> >, m_References, kNoTransferFlags)

namespace JSONAllValuesDetail
{
// --- Random values: finite floats, strings without zero bytes, gradients of 2 to 8 keys.

typedef std::mt19937_64 Random;

// Takes a random bit pattern rather than a number from a range, so tiny, huge, subnormal and
// negative zero values all turn up. Patterns with all exponent bits set are infinity or NaN, for
// example 0x7F800000, and are drawn again; that is 1 pattern in 256.
inline float RandomFloat(Random& random)
{
    for (;;)
    {
        const uint32_t bits = (uint32_t)random();
        float value;
        // Copying the bytes is the defined way to reinterpret the bits; reading them through a
        // float pointer would break the aliasing rules.
        memcpy(&value, &bits, sizeof(value));
        if (std::isfinite(value))
            return value;
    }
}

// As for floats, but with all 64 bits of the draw. Only 1 pattern in 2048 is rejected, so the loop
// rarely runs twice.
inline double RandomDouble(Random& random)
{
    for (;;)
    {
        const uint64_t bits = random();
        double value;
        memcpy(&value, &bits, sizeof(value));
        if (std::isfinite(value))
            return value;
    }
}

// Both ends are included: with most = 3 the result is 0, 1, 2 or 3. most must be below the largest
// size_t, or most + 1 wraps to zero and the modulo divides by it.
inline size_t RandomCount(Random& random, size_t most) { return (size_t)(random() % (most + 1)); }

// Preferred over the integral template below because it is not a template. The cast used there
// would give true for every draw except zero; the low bit gives both values equally often.
inline void Fill(bool& value, Random& random) { value = (random() & 1) != 0; }
// Keeps the low bits of the draw, so the whole range of the type can occur, both extremes
// included. The condition removes this overload for floats and classes, which have their own.
template<class T>
typename std::enable_if<std::is_integral<T>::value>::type Fill(T& value, Random& random) { value = (T)random(); }
inline void Fill(float& value, Random& random) { value = RandomFloat(random); }
inline void Fill(double& value, Random& random) { value = RandomDouble(random); }
// Chosen for any type with a c_str() member, which lets one overload serve OrvelStr and
// std::string alike.
template<class String>
auto Fill(String& value, Random& random) -> decltype(value.c_str(), void())
{
    value.clear();
    // From 0 to 12 characters, so empty strings are covered too.
    const size_t length = RandomCount(random, 12);
    // The modulo gives 0 to 254, and adding 1 makes that 1 to 255: no zero byte, but bytes above
    // 127 in any order, which need not form valid UTF-8.
    for (size_t i = 0; i < length; ++i)
        value.push_back((char)(1 + random() % 255));
}
// Each component has its own statement, which fixes the order of the draws. As arguments of a
// single call they could be evaluated in a different order by each compiler.
inline void Fill(Vector2f& v, Random& r) { Fill(v.x, r); Fill(v.y, r); }
inline void Fill(Vector3f& v, Random& r) { Fill(v.x, r); Fill(v.y, r); Fill(v.z, r); }
inline void Fill(Vector4f& v, Random& r) { Fill(v.x, r); Fill(v.y, r); Fill(v.z, r); Fill(v.w, r); }
// The components are independent, so the result is generally not of unit length. A transfer that
// normalized it would fail the comparison.
inline void Fill(Quaternionf& v, Random& r) { Fill(v.x, r); Fill(v.y, r); Fill(v.z, r); Fill(v.w, r); }
// Width and height can be negative, as can the extent of the bounds below.
inline void Fill(Rectf& v, Random& r) { Fill(v.x, r); Fill(v.y, r); Fill(v.width, r); Fill(v.height, r); }
inline void Fill(Matrix4x4f& m, Random& r) { for (float& e : m.m_Data) Fill(e, r); }
inline void Fill(AABB& b, Random& r) { Fill(b.m_Center, r); Fill(b.m_Extent, r); }
inline void Fill(ColorRGBAf& c, Random& r) { Fill(c.r, r); Fill(c.g, r); Fill(c.b, r); Fill(c.a, r); }
inline void Fill(ColorRGBA32& c, Random& r) { Fill(c.r, r); Fill(c.g, r); Fill(c.b, r); Fill(c.a, r); }
inline void Fill(BitField& b, Random& r) { Fill(b.m_Bits, r); }
// Times are drawn independently, so the keys of a curve are usually not in ascending order.
inline void Fill(KeyframeTpl<float>& k, Random& r) { Fill(k.time, r); Fill(k.value, r); Fill(k.inSlope, r); Fill(k.outSlope, r); }
inline void Fill(AnimationCurveTpl<float>& curve, Random& r)
{
    // From 0 to 4 keys, so a curve without keys occurs as well.
    curve.m_Curve.resize_initialized(RandomCount(r, 4));
    for (KeyframeTpl<float>& key : curve.m_Curve)
        Fill(key, r);
    Fill(curve.m_PreInfinity, r);
    Fill(curve.m_PostInfinity, r);
    Fill(curve.m_RotationOrder, r);
}
inline void Fill(GradientNEW& g, Random& r)
{
    // Fills every slot, not just those within the key counts set below, because Same compares
    // every slot too.
    for (int i = 0; i < GradientNEW::kMaxNumKeys; ++i)
    {
        Fill(g.GetKey(i), r);
        Fill(g.GetColorTime(i), r);
        Fill(g.GetAlphaTime(i), r);
    }
    // Adds 0 to kMaxNumKeys - 2 to the minimum of 2, so the count stays between 2 and kMaxNumKeys.
    // The color and alpha counts are drawn separately and may differ.
    g.SetNumColorKeys(2 + (int)RandomCount(r, GradientNEW::kMaxNumKeys - 2));
    g.SetNumAlphaKeys(2 + (int)RandomCount(r, GradientNEW::kMaxNumKeys - 2));
}
// Any int can come out, so the reference usually points at no existing object; only the ID has to
// survive.
inline void Fill(PPtr<Object>& p, Random& r) { p.SetInstanceID((int)r()); }
// Must stand below the overloads for built-in types: argument-dependent lookup finds nothing for
// an int or float, so only overloads declared above are seen. std::vector<bool> does not work
// here, as its elements cannot bind to a bool&.
template<class T>
void Fill(std::vector<T>& values, Random& random)
{
    // From 0 to 3 elements, so about one array in four is empty.
    values.resize(RandomCount(random, 3));
    for (T& value : values)
        Fill(value, random);
}

// --- Comparison: floats and doubles bit for bit.

inline bool DoublesMatch(double a, double b)
{
    // Stricter than == for zeros: 0.0 and -0.0 are equal as numbers but differ in the sign bit, so
    // a lost sign is reported.
    return memcmp(&a, &b, sizeof(a)) == 0;
}

template<class T>
typename std::enable_if<std::is_integral<T>::value, bool>::type Same(const T& a, const T& b) { return a == b; }
inline bool Same(float a, float b) { return memcmp(&a, &b, sizeof(a)) == 0; }
inline bool Same(double a, double b) { return DoublesMatch(a, b); }
// Compares with the string's own operator, for the same types that the string Fill accepts.
template<class String>
auto Same(const String& a, const String& b) -> decltype(a.c_str(), bool()) { return a == b; }
inline bool Same(const Vector2f& a, const Vector2f& b) { return Same(a.x, b.x) && Same(a.y, b.y); }
inline bool Same(const Vector3f& a, const Vector3f& b) { return Same(a.x, b.x) && Same(a.y, b.y) && Same(a.z, b.z); }
// Compares the whole object as bytes, which relies on the struct holding nothing but its floats.
// Padding or an extra member would be compared as well.
inline bool Same(const Vector4f& a, const Vector4f& b) { return memcmp(&a, &b, sizeof(a)) == 0; }
inline bool Same(const Quaternionf& a, const Quaternionf& b) { return memcmp(&a, &b, sizeof(a)) == 0; }
inline bool Same(const Rectf& a, const Rectf& b) { return memcmp(&a, &b, sizeof(a)) == 0; }
// Compares only the element array, so other members of the matrix, if it had them, would not
// matter.
inline bool Same(const Matrix4x4f& a, const Matrix4x4f& b) { return memcmp(a.m_Data, b.m_Data, sizeof(a.m_Data)) == 0; }
inline bool Same(const AABB& a, const AABB& b) { return Same(a.m_Center, b.m_Center) && Same(a.m_Extent, b.m_Extent); }
inline bool Same(const ColorRGBAf& a, const ColorRGBAf& b) { return memcmp(&a, &b, sizeof(a)) == 0; }
inline bool Same(const ColorRGBA32& a, const ColorRGBA32& b) { return a == b; }
inline bool Same(const BitField& a, const BitField& b) { return a == b; }
/// Keys, wrap modes and rotation order; the caches are not compared.
inline bool Same(const AnimationCurveTpl<float>& a, const AnimationCurveTpl<float>& b)
{
    if (a.m_Curve.size() != b.m_Curve.size() || a.m_PreInfinity != b.m_PreInfinity ||
        a.m_PostInfinity != b.m_PostInfinity || a.m_RotationOrder != b.m_RotationOrder)
        return false;
    // Keys are compared as raw bytes, so a member added to the key struct takes part at once, even
    // if Fill does not set it. Testing for empty first keeps memcmp away from the data pointer of
    // an empty array.
    return a.m_Curve.empty() || memcmp(a.m_Curve.data(), b.m_Curve.data(), a.m_Curve.size() * sizeof(a.m_Curve[0])) == 0;
}
inline bool Same(const GradientNEW& a, const GradientNEW& b)
{
    if (a.GetNumColorKeys() != b.GetNumColorKeys() || a.GetNumAlphaKeys() != b.GetNumAlphaKeys())
        return false;
    // Goes through every slot, also those beyond the key counts, so a round trip has to preserve
    // the unused keys and times too.
    for (int i = 0; i < GradientNEW::kMaxNumKeys; ++i)
    {
        if (a.GetKey(i) != b.GetKey(i) || a.GetColorTime(i) != b.GetColorTime(i) || a.GetAlphaTime(i) != b.GetAlphaTime(i))
            return false;
    }
    return true;
}
// Equal IDs are enough; the objects behind them are not looked up.
inline bool Same(const PPtr<Object>& a, const PPtr<Object>& b) { return a.GetInstanceID() == b.GetInstanceID(); }
template<class T>
bool Same(const std::vector<T>& a, const std::vector<T>& b)
{
    // Sizes are compared first, which also keeps the index within b in the loop below.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (!Same(a[i], b[i]))
            return false;
    }
    return true;
}
}

// The struct Name with the fields of FIELDS (a list of X(type, name, meta
// flags) like JSON_ALL_VALUE_FIELDS), its transfer, and for it
// FillRandomly (every field random, within the limits of a round trip) and
// FirstDifference (the name of the first field that differs, or null when
// all match).
#define JSON_DECLARE_FIELD(type, name, flags) type name{};
// The field's own name becomes its key in the text. For m_SInt64Hex this gives
// transfer.Transfer(m_SInt64Hex, "m_SInt64Hex", kTransferInt64AsHexFlag).
#define JSON_TRANSFER_FIELD(type, name, flags) transfer.Transfer(name, #name, flags);
// Relies on the parameter names values and random of the generated function; the type of the field
// picks the overload.
#define JSON_FILL_FIELD(type, name, flags) Fill(values.name, random);
// Returns from the enclosing function at the first mismatch, so it can only be expanded in one
// that returns a string. Later fields are then not compared.
#define JSON_COMPARE_FIELD(type, name, flags) \
    if (!Same(a.name, b.name))                \
        return #name;
// FillRandomly and FirstDifference are ordinary functions, so Fill and Same for a type must be
// declared before the macro is used with it. Their using directive brings in the overloads for
// built-in and std types, which argument-dependent lookup would not find in the detail namespace.
// A type with a comma outside parentheses, such as a map of two types, would be split into two
// macro arguments and needs a typedef.
#define JSON_DEFINE_VALUE_STRUCT(Name, FIELDS)                                \
    struct Name                                                               \
    {                                                                         \
        FIELDS(JSON_DECLARE_FIELD)                                            \
        static const char* GetTypeString() { return #Name; }                  \
        template<class TransferFunction>                                      \
        void Transfer(TransferFunction& transfer)                             \
        {                                                                     \
            FIELDS(JSON_TRANSFER_FIELD)                                       \
        }                                                                     \
    };                                                                        \
    inline void FillRandomly(Name& values, std::mt19937_64& random)           \
    {                                                                         \
        using namespace JSONAllValuesDetail;                                  \
        FIELDS(JSON_FILL_FIELD)                                               \
    }                                                                         \
    inline const char* FirstDifference(const Name& a, const Name& b)          \
    {                                                                         \
        using namespace JSONAllValuesDetail;                                  \
        FIELDS(JSON_COMPARE_FIELD)                                            \
        return nullptr;                                                       \
    }

// A line added to the list reaches the members, the transfer, the fill and the comparison at once;
// its type needs a Fill, a Same and support in the transfers. The generated functions are inline,
// so several source files can include this header.
JSON_DEFINE_VALUE_STRUCT(JSONAllValues, JSON_ALL_VALUE_FIELDS)
