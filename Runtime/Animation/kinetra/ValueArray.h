#pragma once

// Named values by storage kind (controller parameters, animated values), their
// masks and weights, and copying, blending, layering and dampers over them.

#include <cstdint>

#include "Runtime/Animation/kinetra/KinetraMath.h"
#include "Runtime/Animation/kinetra/OffsetPtr.h"

namespace kinetra
{
enum ValueType : uint32_t
{
    kValueFloat = 1,
    kValueInt = 3,
    kValueBool = 4,
    kValuePosition = 6,
    kValueQuaternion = 7,
    kValueScale = 8,
    kValueTrigger = 9,
    kValueNone = 10
};

struct ValueConstant
{
    uint32_t m_ID;
    uint32_t m_TypeID;
    uint32_t m_Type;
    uint32_t m_Index;

    ValueConstant() : m_ID(0), m_TypeID(0), m_Type(kValueNone), m_Index(0) {}

    static const char* GetTypeString() { return "ValueConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_TypeID, "m_TypeID");
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Index, "m_Index");
    }
};
static_assert(sizeof(ValueConstant) == 16, "ValueConstant is four words");

struct ValueArrayConstant
{
    uint32_t m_Count;
    OffsetPtr<ValueConstant> m_ValueArray;

    ValueArrayConstant() : m_Count(0) {}

    static const char* GetTypeString() { return "ValueArrayConstant"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtrArray(transfer, "m_ValueArray", m_Count, m_ValueArray);
    }
};

/// Six typed arrays; values of one storage kind are numbered in constant order.
struct ValueArray
{
    uint32_t m_BoolCount;
    OffsetPtr<bool> m_BoolValues;
    uint32_t m_IntCount;
    OffsetPtr<int32_t> m_IntValues;
    uint32_t m_FloatCount;
    OffsetPtr<float> m_FloatValues;
    uint32_t m_PositionCount;
    OffsetPtr<math::_float4> m_PositionValues;
    uint32_t m_QuaternionCount;
    OffsetPtr<math::_float4> m_QuaternionValues;
    uint32_t m_ScaleCount;
    OffsetPtr<math::_float4> m_ScaleValues;

    ValueArray() : m_BoolCount(0), m_IntCount(0), m_FloatCount(0), m_PositionCount(0), m_QuaternionCount(0), m_ScaleCount(0) {}

    static const char* GetTypeString() { return "ValueArray"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferOffsetPtrArray(transfer, "m_BoolValues", m_BoolCount, m_BoolValues);
        transfer.Align();
        TransferOffsetPtrArray(transfer, "m_IntValues", m_IntCount, m_IntValues);
        TransferOffsetPtrArray(transfer, "m_FloatValues", m_FloatCount, m_FloatValues);
        TransferOffsetPtrArray(transfer, "m_PositionValues", m_PositionCount, m_PositionValues);
        TransferOffsetPtrArray(transfer, "m_QuaternionValues", m_QuaternionCount, m_QuaternionValues);
        TransferOffsetPtrArray(transfer, "m_ScaleValues", m_ScaleCount, m_ScaleValues);
    }
};

/// One selection byte (0 or 1) per value; the bool slot is always empty.
struct ValueArrayMask
{
    uint32_t m_BoolCount;
    OffsetPtr<bool> m_BoolValues;
    uint32_t m_IntCount;
    OffsetPtr<bool> m_IntValues;
    uint32_t m_FloatCount;
    OffsetPtr<bool> m_FloatValues;
    uint32_t m_PositionCount;
    OffsetPtr<bool> m_PositionValues;
    uint32_t m_QuaternionCount;
    OffsetPtr<bool> m_QuaternionValues;
    uint32_t m_ScaleCount;
    OffsetPtr<bool> m_ScaleValues;

    ValueArrayMask() : m_BoolCount(0), m_IntCount(0), m_FloatCount(0), m_PositionCount(0), m_QuaternionCount(0), m_ScaleCount(0) {}
};

/// One weight per value; the bool slot is always empty.
struct ValueArrayWeight
{
    uint32_t m_BoolCount;
    OffsetPtr<float> m_BoolValues;
    uint32_t m_IntCount;
    OffsetPtr<float> m_IntValues;
    uint32_t m_FloatCount;
    OffsetPtr<float> m_FloatValues;
    uint32_t m_PositionCount;
    OffsetPtr<float> m_PositionValues;
    uint32_t m_QuaternionCount;
    OffsetPtr<float> m_QuaternionValues;
    uint32_t m_ScaleCount;
    OffsetPtr<float> m_ScaleValues;

    ValueArrayWeight() : m_BoolCount(0), m_IntCount(0), m_FloatCount(0), m_PositionCount(0), m_QuaternionCount(0), m_ScaleCount(0) {}
};

ValueArrayConstant* CreateValueArrayConstant(const uint32_t* types, uint32_t count, memory::Allocator& alloc);
ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& alloc);
void SetupValueArrayConstant(ValueArrayConstant* constant, uint32_t type, uint32_t count, memory::Allocator& alloc);
ValueArrayConstant* CreateValueArrayConstantCopy(const ValueArrayConstant* source, uint32_t count, memory::Allocator& alloc);
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& alloc);

ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& alloc);
void DestroyValueArray(ValueArray* values, memory::Allocator& alloc);
ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& alloc);
void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& alloc);
ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* constant, memory::Allocator& alloc);
void DestroyValueArrayWeight(ValueArrayWeight* weight, memory::Allocator& alloc);

/// The index of the first value with that identifier; -1 when none (or no constant).
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id);

void SetValueMask(ValueArrayMask* mask, bool value);
void CopyValueMask(ValueArrayMask* destination, const ValueArrayMask* source);
/// Each destination entry the source's turned over (the destination's counts).
void CopyInvertedValueMask(ValueArrayMask* destination, const ValueArrayMask* source);
void OrValueMask(ValueArrayMask* destination, const ValueArrayMask* source);
void AndValueMask(ValueArrayMask* destination, const ValueArrayMask* source);
void InvertValueMask(ValueArrayMask* mask);
/// Whether every entry of every kind is set (a mask without entries is).
bool ValueMaskAllSet(const ValueArrayMask& mask);
/// Whether a and b (value arrays or masks, of either) hold as many entries of each kind.
template <class A, class B>
inline bool SameValueCounts(const A& a, const B& b)
{
    return a.m_BoolCount == b.m_BoolCount && a.m_IntCount == b.m_IntCount && a.m_FloatCount == b.m_FloatCount &&
           a.m_PositionCount == b.m_PositionCount && a.m_QuaternionCount == b.m_QuaternionCount &&
           a.m_ScaleCount == b.m_ScaleCount;
}
void SetValueWeight(ValueArrayWeight* weight, float value);

void ValueArrayCopy(const ValueArray* source, ValueArray* destination);
void ValueArrayCopy(const ValueArray* source, ValueArray* destination, const ValueArrayMask* mask);
void ValueArrayCopyInverseMask(const ValueArray* source, ValueArray* destination, const ValueArrayMask* mask);
/// InvertValueMask(mask), then ValueArrayCopy(source, destination, mask), in one walk where a kind's counts agree.
void InvertValueMaskAndCopy(const ValueArray* source, ValueArray* destination, ValueArrayMask* mask);
/// For each destination value i, the source value map[i] (skipping -1 and type mismatches).
void ValueArrayCopy(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                    const ValueArrayConstant* destinationConstant, ValueArray* destination, const int32_t* map);
/// For each source value i, into the destination value map[i].
void ValueArrayReverseCopy(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                           const ValueArrayConstant* destinationConstant, ValueArray* destination, const int32_t* map);

void ValueArrayBlendBegin(ValueArrayMask* accumulatorMask);
void ValueArrayBlendNode(ValueArray* accumulator, ValueArrayWeight* accumulatorWeight, ValueArrayMask* accumulatorMask,
                         const ValueArray* source, const ValueArrayMask* sourceMask, float weight);
void ValueArrayBlendEnd(ValueArray* values, const ValueArrayMask* mask, const ValueArrayWeight* weight,
                        const ValueArray* defaults);
void ValueArrayAdd(const ValueArray* defaults, const ValueArray* layer, const ValueArrayMask* layerMask, float weight,
                   bool additive, ValueArray* result, ValueArrayMask* defaultMask);
void ValueArraySub(const ValueArray* a, ValueArray* b, const ValueArrayMask* mask);
void ValueArrayLoop(const ValueArray* start, const ValueArray* stop, ValueArray* values, float t, const ValueArrayMask* mask);

namespace dynamics
{
struct ScalDamp
{
    float m_DampTime;
    float m_Value;

    ScalDamp() : m_DampTime(0), m_Value(0) {}
    /// Moves the value towards target by |dt| / (|dt| + damp time); a damp time of 0 jumps.
    void Evaluate(float target, float deltaTime);
};

struct VectorDamp
{
    float m_DampTime;
    math::_float4 m_Value;

    VectorDamp() : m_DampTime(0) {}
    void Evaluate(const math::_float4& target, float deltaTime);
};
}
}
