/*
 * Keeps values of mixed types in one array per storage kind, and copies, masks, blends and layers
 * them there. A ValueArrayConstant gives each value a type and an index within its kind; value
 * arrays, masks and weights are sized by counting those kinds, so records made from one constant
 * line up entry by entry. A blend runs ValueArrayBlendBegin once, ValueArrayBlendNode per source,
 * then ValueArrayBlendEnd, all sharing one accumulator mask. ValueArraySub makes the differences
 * that the additive mode of ValueArrayAdd puts back. The blending and layering loops take their
 * count from one record and index the others with it, so the others must be at least as long.
 */
#include "Runtime/Animation/kinetra/ValueArray.h"

#include <cmath>

namespace kinetra
{
namespace
{
// The values index the counts arrays and the pointer tables in ZipMasks and ValueMaskAllSet, so a
// new or moved kind has to be changed there and in ForEachSlot as well.
enum StorageKind
{
    // Negative, so it is no valid array index: callers test for it before using a kind as a
    // subscript.
    kStoreNone = -1,
    kStoreBool = 0,
    kStoreInt,
    kStoreFloat,
    kStorePosition,
    kStoreQuaternion,
    kStoreScale,
    kStoreCount
};

// Maps a value type to the array that holds it. Type numbers without a case, kValueNone among
// them, have no storage and give kStoreNone.
StorageKind KindOf(uint32_t type)
{
    switch (type)
    {
        case kValueFloat: return kStoreFloat;
        case kValueInt: return kStoreInt;
        // Bools and triggers share one array and one numbering: the types bool, trigger, bool get
        // the indices 0, 1 and 2.
        case kValueBool:
        case kValueTrigger: return kStoreBool;
        case kValuePosition: return kStorePosition;
        case kValueQuaternion: return kStoreQuaternion;
        case kValueScale: return kStoreScale;
        default: return kStoreNone;
    }
}

// Counts how many entries each kind needs. The counts are cleared before the early return, so a
// null or empty constant gives six zeros and the Create functions then build records with empty
// slots.
void CountKinds(const ValueArrayConstant* constant, uint32_t counts[kStoreCount])
{
    for (int k = 0; k < kStoreCount; ++k)
        counts[k] = 0;
    if (constant == nullptr || constant->m_Count == 0)
        return;
    const ValueConstant* values = constant->m_ValueArray.Get();
    for (uint32_t i = 0; i < constant->m_Count; ++i)
    {
        const StorageKind kind = KindOf(values[i].m_Type);
        // Without this test a value with no storage would count into counts[-1].
        if (kind != kStoreNone)
            counts[kind]++;
    }
}

// Allocates n entries and stores the count beside them. It writes no entry values, so starting
// values are up to the caller.
template<class T>
void CreateSlot(uint32_t& count, OffsetPtr<T>& data, uint32_t n, uint64_t align, memory::Allocator& alloc)
{
    count = n;
    data = alloc.AllocateArray<T>(n, align);
}

// Leaves the pointer set after freeing. That works because the callers free the owning record
// straight afterwards; a record that lives on would need its slot cleared.
template<class T>
void DestroySlot(OffsetPtr<T>& data, memory::Allocator& alloc)
{
    if (!data.IsNull())
        alloc.Deallocate(data.Get());
}

// The six slots of a value array, mask or weight record, by kind.
template<class Record, class Function>
void ForEachSlot(Record& r, Function f)
{
    // The callback sees each slot with its own element type. For a ValueArray it therefore needs
    // an auto parameter, while a mask or a weight record has one pointer type throughout and can
    // name it.
    f(kStoreBool, r.m_BoolCount, r.m_BoolValues);
    f(kStoreInt, r.m_IntCount, r.m_IntValues);
    f(kStoreFloat, r.m_FloatCount, r.m_FloatValues);
    f(kStorePosition, r.m_PositionCount, r.m_PositionValues);
    f(kStoreQuaternion, r.m_QuaternionCount, r.m_QuaternionValues);
    f(kStoreScale, r.m_ScaleCount, r.m_ScaleValues);
}

// Sizes a mask or weight record from the constant, one entry per value of each kind, so entry i of
// a slot belongs to entry i of the same slot in a ValueArray made from that constant.
template<class Record>
void CreateSelectionSlots(Record* r, const ValueArrayConstant* constant, uint64_t align, memory::Allocator& alloc)
{
    uint32_t counts[kStoreCount];
    CountKinds(constant, counts);
    ForEachSlot(*r, [&](int kind, uint32_t& count, auto& data) {
        // The bool slot is skipped and keeps the count of 0 set by the record's constructor. Loops
        // over a mask's own bool count thus do nothing, and code that copies bools must not look
        // them up in a mask.
        if (kind != kStoreBool)
            CreateSlot(count, data, counts[kind], align, alloc);
    });
}

template<class Record>
void DestroySlots(Record* r, memory::Allocator& alloc)
{
    ForEachSlot(*r, [&](int, uint32_t&, auto& data) { DestroySlot(data, alloc); });
}



// Writes the type and the index within its kind, and leaves the identifiers alone. The types
// float, quaternion, float, bool get the indices 0, 0, 1, 0. A null types pointer gives all
// entries singleType.
void FillConstant(ValueConstant* values, uint32_t count, const uint32_t* types, uint32_t singleType)
{
    // One running index per kind, in StorageKind order; it must advance exactly as CountKinds
    // counts, or an index could reach past its slot.
    uint32_t running[kStoreCount] = {0, 0, 0, 0, 0, 0};
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t type = types != nullptr ? types[i] : singleType;
        values[i].m_Type = type;
        const StorageKind kind = KindOf(type);
        values[i].m_Index = kind != kStoreNone ? running[kind]++ : 0;
    }
}

// Scales a rotation by scaling x, y and z and normalizing. This multiplies the tangent of the half
// angle by t, so it only approximates a scaled angle: a 90 degree turn at t = 0.5 becomes about 53
// degrees, not 45. At t = 1 a unit quaternion comes back unchanged.
math::_float4 ScaleQuaternionAngle(const math::_float4& q, float t)
{
    return math::normalize(math::_float4(q.x * t, q.y * t, q.z * t, q.w));
}
}

// With null types all values become kValueNone with index 0, which reserves the entries without
// giving them storage.
ValueArrayConstant* CreateValueArrayConstant(const uint32_t* types, uint32_t count, memory::Allocator& alloc)
{
    ValueArrayConstant* constant = alloc.Construct<ValueArrayConstant>();
    constant->m_Count = count;
    ValueConstant* values = alloc.AllocateArray<ValueConstant>(count, 4);
    constant->m_ValueArray = values;
    FillConstant(values, count, types, kValueNone);
    return constant;
}

ValueArrayConstant* CreateValueArrayConstant(uint32_t type, uint32_t count, memory::Allocator& alloc)
{
    ValueArrayConstant* constant = alloc.Construct<ValueArrayConstant>();
    SetupValueArrayConstant(constant, type, count, alloc);
    return constant;
}

// Fills a constant the caller already owns. The array pointer is overwritten without freeing an
// earlier array, so the constant should not hold one yet.
void SetupValueArrayConstant(ValueArrayConstant* constant, uint32_t type, uint32_t count, memory::Allocator& alloc)
{
    constant->m_Count = count;
    ValueConstant* values = alloc.AllocateArray<ValueConstant>(count, 4);
    constant->m_ValueArray = values;
    for (uint32_t i = 0; i < count; ++i)
    {
        values[i].m_Type = type;
        // With a single type the position in the constant is also the position within the kind, so
        // no counter per kind is needed.
        values[i].m_Index = i;
    }
}

// Copies the first count entries, so count may be smaller than the source's but must not exceed
// it. Indices are copied as they stand, which stays correct for a shortened copy because they rise
// in constant order.
ValueArrayConstant* CreateValueArrayConstantCopy(const ValueArrayConstant* source, uint32_t count, memory::Allocator& alloc)
{
    ValueArrayConstant* constant = alloc.Construct<ValueArrayConstant>();
    constant->m_Count = count;
    ValueConstant* values = alloc.AllocateArray<ValueConstant>(count, 4);
    constant->m_ValueArray = values;
    // With a count of 0 the source is not read at all and may be null. A byte copy is enough
    // because an entry is four plain words with no relative pointer inside.
    if (count != 0)
        std::memcpy(values, source->m_ValueArray.Get(), count * sizeof(ValueConstant));
    return constant;
}

// Frees the entries before the record, since the pointer to them lives in the record. The other
// Destroy functions keep the same order, and like this one accept null.
void DestroyValueArrayConstant(ValueArrayConstant* constant, memory::Allocator& alloc)
{
    if (constant == nullptr)
        return;
    DestroySlot(constant->m_ValueArray, alloc);
    alloc.Deallocate(constant);
}

// Builds storage for the values a constant describes. Quaternions start as identity and scales as
// 1; bools, ints, floats and positions keep what the allocation left in them.
ValueArray* CreateValueArray(const ValueArrayConstant* constant, memory::Allocator& alloc)
{
    uint32_t counts[kStoreCount];
    CountKinds(constant, counts);
    ValueArray* values = alloc.Construct<ValueArray>();
    CreateSlot(values->m_BoolCount, values->m_BoolValues, counts[kStoreBool], 1, alloc);
    CreateSlot(values->m_IntCount, values->m_IntValues, counts[kStoreInt], 4, alloc);
    CreateSlot(values->m_FloatCount, values->m_FloatValues, counts[kStoreFloat], 4, alloc);
    // Position, quaternion and scale entries are four-float vectors and are allocated on 16 byte
    // boundaries.
    CreateSlot(values->m_PositionCount, values->m_PositionValues, counts[kStorePosition], 16, alloc);
    CreateSlot(values->m_QuaternionCount, values->m_QuaternionValues, counts[kStoreQuaternion], 16, alloc);
    CreateSlot(values->m_ScaleCount, values->m_ScaleValues, counts[kStoreScale], 16, alloc);
    for (uint32_t i = 0; i < values->m_QuaternionCount; ++i)
        values->m_QuaternionValues[i] = math::quatIdentity();
    for (uint32_t i = 0; i < values->m_ScaleCount; ++i)
        values->m_ScaleValues[i] = math::_float4(1, 1, 1, 1);
    return values;
}

void DestroyValueArray(ValueArray* values, memory::Allocator& alloc)
{
    if (values == nullptr)
        return;
    DestroySlots(values, alloc);
    alloc.Deallocate(values);
}

ValueArrayMask* CreateValueArrayMask(const ValueArrayConstant* constant, memory::Allocator& alloc)
{
    ValueArrayMask* mask = alloc.Construct<ValueArrayMask>();
    CreateSelectionSlots(mask, constant, 1, alloc);
    return mask;
}

void DestroyValueArrayMask(ValueArrayMask* mask, memory::Allocator& alloc)
{
    if (mask == nullptr)
        return;
    DestroySlots(mask, alloc);
    alloc.Deallocate(mask);
}

ValueArrayWeight* CreateValueArrayWeight(const ValueArrayConstant* constant, memory::Allocator& alloc)
{
    ValueArrayWeight* weight = alloc.Construct<ValueArrayWeight>();
    CreateSelectionSlots(weight, constant, 4, alloc);
    return weight;
}

void DestroyValueArrayWeight(ValueArrayWeight* weight, memory::Allocator& alloc)
{
    if (weight == nullptr)
        return;
    DestroySlots(weight, alloc);
    alloc.Deallocate(weight);
}

// Searches from the front, so with duplicate identifiers the first one wins. The result is a
// position in the constant, not an index into a typed array; that one is the entry's m_Index.
int32_t FindValueIndex(const ValueArrayConstant* constant, uint32_t id)
{
    if (constant == nullptr || constant->m_Count == 0)
        return -1;
    const ValueConstant* values = constant->m_ValueArray.Get();
    for (uint32_t i = 0; i < constant->m_Count; ++i)
    {
        if (values[i].m_ID == id)
            return (int32_t)i;
    }
    return -1;
}

void SetValueMask(ValueArrayMask* mask, bool value)
{
    ForEachSlot(*mask, [&](int, uint32_t& count, OffsetPtr<bool>& data) {
        for (uint32_t i = 0; i < count; ++i)
            data[i] = value;
    });
}

namespace
{
// f(destination entries, source entries, count) for the five selection slots, destination counts.
template<class Function>
void ZipMasks(ValueArrayMask* destination, const ValueArrayMask* source, Function f)
{
    // The order must follow StorageKind, since ForEachSlot's kind number picks the source slot.
    // The source needs at least as many entries per kind as the destination.
    const OffsetPtr<bool>* src[kStoreCount] = {&source->m_BoolValues, &source->m_IntValues, &source->m_FloatValues,
                                               &source->m_PositionValues, &source->m_QuaternionValues, &source->m_ScaleValues};
    ForEachSlot(*destination, [&](int kind, uint32_t& count, OffsetPtr<bool>& data) {
        // Empty destination slots are passed over, so neither side's pointer is resolved for them.
        if (count != 0)
            f(data.Get(), src[kind]->Get(), count);
    });
}
}

void CopyValueMask(ValueArrayMask* destination, const ValueArrayMask* source)
{
    ZipMasks(destination, source, [](bool* d, const bool* s, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i)
            d[i] = s[i];
    });
}

void CopyInvertedValueMask(ValueArrayMask* destination, const ValueArrayMask* source)
{
    ZipMasks(destination, source, [](bool* d, const bool* s, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i)
            d[i] = !s[i];
    });
}

void OrValueMask(ValueArrayMask* destination, const ValueArrayMask* source)
{
    ZipMasks(destination, source, [](bool* d, const bool* s, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i)
            d[i] = d[i] || s[i];
    });
}

void AndValueMask(ValueArrayMask* destination, const ValueArrayMask* source)
{
    ZipMasks(destination, source, [](bool* d, const bool* s, uint32_t n) {
        for (uint32_t i = 0; i < n; ++i)
            d[i] = d[i] ? s[i] : false;
    });
}

namespace
{
// Turns each of a slot's selections over.
void InvertSelections(uint32_t count, OffsetPtr<bool>& selections)
{
    if (count == 0)
        return;
    bool* selected = selections.Get();
    for (uint32_t i = 0; i < count; ++i)
        selected[i] = !selected[i];
}
}

bool ValueMaskAllSet(const ValueArrayMask& mask)
{
    // Both tables are in StorageKind order, so one kind number reads a count and its matching
    // entries.
    const uint32_t counts[kStoreCount] = {mask.m_BoolCount,     mask.m_IntCount,        mask.m_FloatCount,
                                          mask.m_PositionCount, mask.m_QuaternionCount, mask.m_ScaleCount};
    const OffsetPtr<bool>* entries[kStoreCount] = {&mask.m_BoolValues,     &mask.m_IntValues,
                                                   &mask.m_FloatValues,    &mask.m_PositionValues,
                                                   &mask.m_QuaternionValues, &mask.m_ScaleValues};
    for (int kind = 0; kind < kStoreCount; ++kind)
    {
        if (counts[kind] == 0)
            continue;
        const bool* set = entries[kind]->Get();
        for (uint32_t i = 0; i < counts[kind]; ++i)
        {
            if (!set[i])
                return false;
        }
    }
    // Reached when no entry was found clear, so a mask with no entries counts as fully set.
    return true;
}

void InvertValueMask(ValueArrayMask* mask)
{
    ForEachSlot(*mask, [&](int, uint32_t& count, OffsetPtr<bool>& data) { InvertSelections(count, data); });
}

void SetValueWeight(ValueArrayWeight* weight, float value)
{
    ForEachSlot(*weight, [&](int, uint32_t& count, OffsetPtr<float>& data) {
        for (uint32_t i = 0; i < count; ++i)
            data[i] = value;
    });
}

namespace
{
// Copies as many entries as both sides have: from 5 to 3 copies 3, from 3 to 5 copies 3 and leaves
// the last two of the destination as they were.
template<class T>
void CopyFirst(uint32_t sourceCount, const OffsetPtr<T>& source, uint32_t destinationCount, OffsetPtr<T>& destination)
{
    const uint32_t n = sourceCount < destinationCount ? sourceCount : destinationCount;
    if (n == 0)
        return;
    // The arrays out of their relative pointers once: a vector store may alias the offsets for the compiler.
    const T* from = source.Get();
    T* to = destination.Get();
    for (uint32_t i = 0; i < n; ++i)
        to[i] = from[i];
}

// Copies the entries whose selection differs from inverse: the set ones when inverse is false, the
// clear ones when it is true. Entries not chosen keep their destination value. Source and mask
// must hold at least count entries.
template<class T>
void CopySelected(uint32_t count, const OffsetPtr<T>& source, OffsetPtr<T>& destination, const OffsetPtr<bool>& mask, bool inverse)
{
    if (count == 0)
        return;
    const T* from = source.Get();
    T* to = destination.Get();
    const bool* selected = mask.Get();
    for (uint32_t i = 0; i < count; ++i)
    {
        if (selected[i] != inverse)
            to[i] = from[i];
    }
}
}

// Copies by position within each kind, without looking at any constant. Both arrays should follow
// the same layout, or a value lands under another one's index.
void ValueArrayCopy(const ValueArray* source, ValueArray* destination)
{
    CopyFirst(source->m_BoolCount, source->m_BoolValues, destination->m_BoolCount, destination->m_BoolValues);
    CopyFirst(source->m_IntCount, source->m_IntValues, destination->m_IntCount, destination->m_IntValues);
    CopyFirst(source->m_FloatCount, source->m_FloatValues, destination->m_FloatCount, destination->m_FloatValues);
    CopyFirst(source->m_PositionCount, source->m_PositionValues, destination->m_PositionCount, destination->m_PositionValues);
    CopyFirst(source->m_QuaternionCount, source->m_QuaternionValues, destination->m_QuaternionCount, destination->m_QuaternionValues);
    CopyFirst(source->m_ScaleCount, source->m_ScaleValues, destination->m_ScaleCount, destination->m_ScaleValues);
}

namespace
{
void CopyMasked(const ValueArray* source, ValueArray* destination, const ValueArrayMask* mask, bool inverse)
{
    // An unselected value belongs to the inverse copy. Since masks carry no bool entries, bools
    // are copied there in full and not at all by the plain masked copy.
    if (inverse)
    {
        // Bool and trigger values are never selected by a mask: all copied.
        for (uint32_t i = 0; i < destination->m_BoolCount; ++i)
            destination->m_BoolValues[i] = source->m_BoolValues[i];
    }
    CopySelected(destination->m_IntCount, source->m_IntValues, destination->m_IntValues, mask->m_IntValues, inverse);
    CopySelected(destination->m_FloatCount, source->m_FloatValues, destination->m_FloatValues, mask->m_FloatValues, inverse);
    CopySelected(destination->m_PositionCount, source->m_PositionValues, destination->m_PositionValues, mask->m_PositionValues, inverse);
    CopySelected(destination->m_QuaternionCount, source->m_QuaternionValues, destination->m_QuaternionValues, mask->m_QuaternionValues, inverse);
    CopySelected(destination->m_ScaleCount, source->m_ScaleValues, destination->m_ScaleValues, mask->m_ScaleValues, inverse);
}

// The types must be equal, not just stored alike: a bool does not copy into a trigger although
// both use the bool array. The range without 2 and 5 leaves just the types that KindOf gives a
// storage, so kValueNone is rejected even against itself.
bool CopyableType(uint32_t sourceType, uint32_t destinationType)
{
    return sourceType == destinationType && sourceType >= 1 && sourceType <= 9 && sourceType != 2 && sourceType != 5;
}

// Both indices are positions within the kind's array, taken from m_Index. The one type serves both
// sides, so callers check with CopyableType first.
void CopyElement(uint32_t type, const ValueArray* source, uint32_t from, ValueArray* destination, uint32_t to)
{
    switch (KindOf(type))
    {
        case kStoreBool: destination->m_BoolValues[to] = source->m_BoolValues[from]; break;
        case kStoreInt: destination->m_IntValues[to] = source->m_IntValues[from]; break;
        case kStoreFloat: destination->m_FloatValues[to] = source->m_FloatValues[from]; break;
        case kStorePosition: destination->m_PositionValues[to] = source->m_PositionValues[from]; break;
        case kStoreQuaternion: destination->m_QuaternionValues[to] = source->m_QuaternionValues[from]; break;
        case kStoreScale: destination->m_ScaleValues[to] = source->m_ScaleValues[from]; break;
        default: break;
    }
}
}

void ValueArrayCopy(const ValueArray* source, ValueArray* destination, const ValueArrayMask* mask)
{
    CopyMasked(source, destination, mask, false);
}

void ValueArrayCopyInverseMask(const ValueArray* source, ValueArray* destination, const ValueArrayMask* mask)
{
    CopyMasked(source, destination, mask, true);
}

namespace
{
// Inverts the mask slot and copies by the inverted selections in a single pass. The mask keeps its
// inverted state afterwards, so a second call selects the opposite entries.
template<class T>
void InvertAndCopySelected(uint32_t count, const OffsetPtr<T>& source, OffsetPtr<T>& destination, uint32_t maskCount,
                           OffsetPtr<bool>& mask)
{
    if (count != maskCount)
    {
        // The two walks apart, each over its own count, as the two calls make them.
        InvertSelections(maskCount, mask);
        CopySelected(count, source, destination, mask, false);
        return;
    }
    if (count == 0)
        return;
    const T* from = source.Get();
    T* to = destination.Get();
    bool* selected = mask.Get();
    // Without a branch: an entry not selected is written back with its own value.
    for (uint32_t i = 0; i < count; ++i)
    {
        // The copy follows the new selection: an entry that was clear becomes set and is copied,
        // one that was set becomes clear and keeps its value.
        const bool copy = !selected[i];
        selected[i] = copy;
        const T kept = to[i];
        to[i] = copy ? from[i] : kept;
    }
}
}

void InvertValueMaskAndCopy(const ValueArray* source, ValueArray* destination, ValueArrayMask* mask)
{
    // Bool and trigger values are never selected by a mask: their selections are only inverted.
    InvertSelections(mask->m_BoolCount, mask->m_BoolValues);
    InvertAndCopySelected(destination->m_IntCount, source->m_IntValues, destination->m_IntValues, mask->m_IntCount,
                          mask->m_IntValues);
    InvertAndCopySelected(destination->m_FloatCount, source->m_FloatValues, destination->m_FloatValues,
                          mask->m_FloatCount, mask->m_FloatValues);
    InvertAndCopySelected(destination->m_PositionCount, source->m_PositionValues, destination->m_PositionValues,
                          mask->m_PositionCount, mask->m_PositionValues);
    InvertAndCopySelected(destination->m_QuaternionCount, source->m_QuaternionValues,
                          destination->m_QuaternionValues, mask->m_QuaternionCount, mask->m_QuaternionValues);
    InvertAndCopySelected(destination->m_ScaleCount, source->m_ScaleValues, destination->m_ScaleValues,
                          mask->m_ScaleCount, mask->m_ScaleValues);
}

// The map has one entry per destination value and holds positions in the source constant; the
// m_Index of each side then leads to the typed arrays. If destination value 2 has index 1, map[2]
// is 5 and source value 5 has index 3, all floats, float 3 is copied to float 1. Apart from -1, an
// entry must be a valid source position.
void ValueArrayCopy(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                    const ValueArrayConstant* destinationConstant, ValueArray* destination, const int32_t* map)
{
    if (destinationConstant->m_Count == 0)
        return;
    const ValueConstant* dst = destinationConstant->m_ValueArray.Get();
    // An empty source leaves src null, which makes the loop skip all entries without looking into
    // the source.
    const ValueConstant* src = sourceConstant->m_Count != 0 ? sourceConstant->m_ValueArray.Get() : nullptr;
    for (uint32_t i = 0; i < destinationConstant->m_Count; ++i)
    {
        const int32_t j = map[i];
        if (j == -1 || src == nullptr || !CopyableType(src[j].m_Type, dst[i].m_Type))
            continue;
        CopyElement(dst[i].m_Type, source, src[j].m_Index, destination, dst[i].m_Index);
    }
}

// The map runs the other way here: one entry per source value, holding positions in the
// destination constant. When two source values map to the same destination, the later one
// overwrites the earlier.
void ValueArrayReverseCopy(const ValueArrayConstant* sourceConstant, const ValueArray* source,
                           const ValueArrayConstant* destinationConstant, ValueArray* destination, const int32_t* map)
{
    if (sourceConstant->m_Count == 0)
        return;
    const ValueConstant* src = sourceConstant->m_ValueArray.Get();
    const ValueConstant* dst = destinationConstant->m_Count != 0 ? destinationConstant->m_ValueArray.Get() : nullptr;
    for (uint32_t i = 0; i < sourceConstant->m_Count; ++i)
    {
        const int32_t j = map[i];
        if (j == -1 || dst == nullptr || !CopyableType(src[i].m_Type, dst[j].m_Type))
            continue;
        CopyElement(src[i].m_Type, source, src[i].m_Index, destination, dst[j].m_Index);
    }
}

void ValueArrayBlendBegin(ValueArrayMask* accumulatorMask)
{
    // Clearing the mask is the whole reset. BlendSlot initializes a value and its weight when it
    // first meets a clear entry, so old accumulator contents do no harm.
    SetValueMask(accumulatorMask, false);
}

namespace
{
// Adds one source's selected entries to the accumulator through f. Entries that no source selects
// stay clear in accMask, and their old value and weight remain in place, so later steps must
// consult that mask.
template<class T, class Accumulate>
void BlendSlot(uint32_t count, OffsetPtr<T>& acc, OffsetPtr<float>& weight, OffsetPtr<bool>& accMask,
               const OffsetPtr<T>& source, const OffsetPtr<bool>& sourceMask, T zero, float startWeight, Accumulate f)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!sourceMask[i])
            continue;
        // First contribution since ValueArrayBlendBegin: value and weight are started here, before
        // f reads them.
        if (!accMask[i])
        {
            weight[i] = startWeight;
            acc[i] = zero;
            accMask[i] = true;
        }
        f(acc[i], weight[i], source[i]);
    }
}
}

// Adds one source at weight w. Bools are not blended. The sums are not finished until
// ValueArrayBlendEnd has run, which needs the same weights and mask.
void ValueArrayBlendNode(ValueArray* acc, ValueArrayWeight* accWeight, ValueArrayMask* accMask,
                         const ValueArray* source, const ValueArrayMask* sourceMask, float w)
{
    using math::_float4;
    const _float4 zero4(0, 0, 0, 0);
    auto addVector = [w](_float4& value, float& weight, const _float4& s) {
        weight += w;
        value += s * w;
    };
    // Ints cannot be averaged, so the source with the greatest weight wins. Starting at -1 lets a
    // source of weight 0 still supply a value. The comparison is strict, so on a tie the earlier
    // source stays: weights 0.3, 0.5, 0.5 keep the second source's int.
    BlendSlot(acc->m_IntCount, acc->m_IntValues, accWeight->m_IntValues, accMask->m_IntValues, source->m_IntValues,
              sourceMask->m_IntValues, 0, -1.0f, [w](int32_t& value, float& weight, int32_t s) {
                  if (w > weight)
                  {
                      weight = w;
                      value = s;
                  }
              });
    // Keeps a weighted sum and the total weight: 10 at 0.25 and 20 at 0.5 give the value 12.5 and
    // the weight 0.75.
    BlendSlot(acc->m_FloatCount, acc->m_FloatValues, accWeight->m_FloatValues, accMask->m_FloatValues,
              source->m_FloatValues, sourceMask->m_FloatValues, 0.0f, 0.0f, [w](float& value, float& weight, float s) {
                  weight += w;
                  value += w * s;
              });
    BlendSlot(acc->m_PositionCount, acc->m_PositionValues, accWeight->m_PositionValues, accMask->m_PositionValues,
              source->m_PositionValues, sourceMask->m_PositionValues, zero4, 0.0f, addVector);
    BlendSlot(acc->m_QuaternionCount, acc->m_QuaternionValues, accWeight->m_QuaternionValues, accMask->m_QuaternionValues,
              source->m_QuaternionValues, sourceMask->m_QuaternionValues, zero4, 0.0f,
              [w](_float4& value, float& weight, const _float4& s) {
                  weight += w;
                  value += s * (math::signOfDot(value, s) * w);
              });
    BlendSlot(acc->m_ScaleCount, acc->m_ScaleValues, accWeight->m_ScaleValues, accMask->m_ScaleValues,
              source->m_ScaleValues, sourceMask->m_ScaleValues, zero4, 0.0f, addVector);
}

void ValueArrayBlendEnd(ValueArray* values, const ValueArrayMask* mask, const ValueArrayWeight* weight, const ValueArray* defaults)
{
    using math::_float4;
    // Where the weights total less than 1 the default fills the rest: a sum of 12.5 at weight 0.75
    // with the default 4 becomes 12.5 + 0.25 * 4 = 13.5. Totals above 1 are not scaled back. Null
    // defaults skip this step, and ints are left as the blend chose them.
    if (defaults != nullptr)
    {
        for (uint32_t i = 0; i < values->m_FloatCount; ++i)
        {
            if (mask->m_FloatValues[i] && weight->m_FloatValues[i] < 1.0f)
                values->m_FloatValues[i] += (1.0f - weight->m_FloatValues[i]) * defaults->m_FloatValues[i];
        }
        for (uint32_t i = 0; i < values->m_PositionCount; ++i)
        {
            if (mask->m_PositionValues[i] && weight->m_PositionValues[i] < 1.0f)
                values->m_PositionValues[i] += defaults->m_PositionValues[i] * (1.0f - weight->m_PositionValues[i]);
        }
        for (uint32_t i = 0; i < values->m_ScaleCount; ++i)
        {
            if (mask->m_ScaleValues[i] && weight->m_ScaleValues[i] < 1.0f)
                values->m_ScaleValues[i] += defaults->m_ScaleValues[i] * (1.0f - weight->m_ScaleValues[i]);
        }
        for (uint32_t i = 0; i < values->m_QuaternionCount; ++i)
        {
            if (mask->m_QuaternionValues[i] && weight->m_QuaternionValues[i] < 1.0f)
            {
                _float4& value = values->m_QuaternionValues[i];
                const _float4& d = defaults->m_QuaternionValues[i];
                // The default is added on the same side as the accumulated sum, for the same
                // reason as in ValueArrayBlendNode.
                value += d * (math::signOfDot(value, d) * (1.0f - weight->m_QuaternionValues[i]));
            }
        }
    }
    // A weighted sum of quaternions is not of unit length. Normalizing comes after the defaults
    // are added, because doing it earlier would change the proportion between the sum and the
    // default.
    for (uint32_t i = 0; i < values->m_QuaternionCount; ++i)
    {
        if (mask->m_QuaternionValues[i])
            values->m_QuaternionValues[i] = math::normalize(values->m_QuaternionValues[i]);
    }
}

// Puts one layer on top of result. A set entry in defaultMask means result holds no value there
// yet, so the layer goes over the default; the entry is then cleared and the next layer builds on
// result. Layers must therefore be added in order with the same result and mask, and entries still
// set at the end were written by no layer.
void ValueArrayAdd(const ValueArray* defaults, const ValueArray* layer, const ValueArrayMask* layerMask, float w,
                   bool additive, ValueArray* result, ValueArrayMask* defaultMask)
{
    using math::_float4;
    for (uint32_t i = 0; i < layer->m_IntCount; ++i)
    {
        if (!layerMask->m_IntValues[i])
            continue;
        const int32_t under = defaultMask->m_IntValues[i] ? defaults->m_IntValues[i] : result->m_IntValues[i];
        // Ints switch instead of mixing, and additive makes no difference to them. A weight of
        // exactly 0.5 still keeps the value underneath, which is written to result even so,
        // because the mask entry is cleared next.
        result->m_IntValues[i] = w > 0.5f ? layer->m_IntValues[i] : under;
        defaultMask->m_IntValues[i] = false;
    }
    for (uint32_t i = 0; i < layer->m_FloatCount; ++i)
    {
        if (!layerMask->m_FloatValues[i])
            continue;
        const float under = defaultMask->m_FloatValues[i] ? defaults->m_FloatValues[i] : result->m_FloatValues[i];
        const float l = layer->m_FloatValues[i];
        float r;
        // With 10 underneath, a layer value of 20 and w = 0.25, additive gives 20 * 0.25 + 10 = 15
        // and overriding gives 5 + 7.5 = 12.5. An overriding weight of 1 or more takes the layer
        // value itself, while an additive weight keeps scaling.
        if (additive)
            r = l * w + under;
        else if (w < 1.0f)
            r = l * w + under * (1.0f - w);
        else
            r = l;
        result->m_FloatValues[i] = r;
        defaultMask->m_FloatValues[i] = false;
    }
    auto addVectors = [&](uint32_t count, const OffsetPtr<_float4>& def, const OffsetPtr<_float4>& lay,
                          const OffsetPtr<bool>& lm, OffsetPtr<_float4>& res, OffsetPtr<bool>& dm) {
        for (uint32_t i = 0; i < count; ++i)
        {
            if (!lm[i])
                continue;
            // Copies are taken before res[i] is written, so the formulas below work from the old
            // value.
            const _float4 under = dm[i] ? def[i] : res[i];
            const _float4 l = lay[i];
            if (additive)
                res[i] = l * w + under;
            else if (w < 1.0f)
                res[i] = under + (l - under) * w;
            else
                res[i] = l;
            dm[i] = false;
        }
    };
    addVectors(layer->m_PositionCount, defaults->m_PositionValues, layer->m_PositionValues, layerMask->m_PositionValues,
               result->m_PositionValues, defaultMask->m_PositionValues);
    addVectors(layer->m_ScaleCount, defaults->m_ScaleValues, layer->m_ScaleValues, layerMask->m_ScaleValues,
               result->m_ScaleValues, defaultMask->m_ScaleValues);
    for (uint32_t i = 0; i < layer->m_QuaternionCount; ++i)
    {
        if (!layerMask->m_QuaternionValues[i])
            continue;
        const _float4 under = defaultMask->m_QuaternionValues[i] ? defaults->m_QuaternionValues[i] : result->m_QuaternionValues[i];
        const _float4 l = layer->m_QuaternionValues[i];
        _float4 r;
        // An additive layer is a rotation applied on the right of the one underneath, reduced by
        // w. Otherwise the layer is turned to the sign nearer to the value underneath, mixed
        // linearly and normalized; at full weight it is taken as stored, sign included.
        if (additive)
            r = math::quatMul(under, ScaleQuaternionAngle(l, w));
        else if (w < 1.0f)
            r = math::normalize(under + (l * math::signOfDot(l, under) - under) * w);
        else
            r = l;
        result->m_QuaternionValues[i] = r;
        defaultMask->m_QuaternionValues[i] = false;
    }
}

// Replaces b by its difference from a, for the selected entries; ints and bools are untouched.
// With a = 10 and b = 12, b becomes 2, and adding that at weight 0.5 over 10 gives 11.
void ValueArraySub(const ValueArray* a, ValueArray* b, const ValueArrayMask* mask)
{
    for (uint32_t i = 0; i < b->m_FloatCount; ++i)
    {
        if (mask->m_FloatValues[i])
            b->m_FloatValues[i] -= a->m_FloatValues[i];
    }
    for (uint32_t i = 0; i < b->m_PositionCount; ++i)
    {
        if (mask->m_PositionValues[i])
            b->m_PositionValues[i] -= a->m_PositionValues[i];
    }
    for (uint32_t i = 0; i < b->m_ScaleCount; ++i)
    {
        if (mask->m_ScaleValues[i])
            b->m_ScaleValues[i] -= a->m_ScaleValues[i];
    }
    for (uint32_t i = 0; i < b->m_QuaternionCount; ++i)
    {
        // The conjugate of a goes on the left so that a multiplied by the result gives b again,
        // matching the order ValueArrayAdd uses for additive layers.
        if (mask->m_QuaternionValues[i])
            b->m_QuaternionValues[i] = math::normalize(math::quatMul(math::quatConj(a->m_QuaternionValues[i]), b->m_QuaternionValues[i]));
    }
}

// Shifts values by the part t of the gap between stop and start, so that at t = 1 a value equal to
// stop lands on start. With start 0, stop 8 and t = 0.5, a value of 5 becomes 1. Ints and bools
// are left alone.
void ValueArrayLoop(const ValueArray* start, const ValueArray* stop, ValueArray* values, float t, const ValueArrayMask* mask)
{
    for (uint32_t i = 0; i < values->m_FloatCount; ++i)
    {
        if (mask->m_FloatValues[i])
            values->m_FloatValues[i] += (start->m_FloatValues[i] - stop->m_FloatValues[i]) * t;
    }
    for (uint32_t i = 0; i < values->m_PositionCount; ++i)
    {
        if (mask->m_PositionValues[i])
            values->m_PositionValues[i] += (start->m_PositionValues[i] - stop->m_PositionValues[i]) * t;
    }
    for (uint32_t i = 0; i < values->m_ScaleCount; ++i)
    {
        if (mask->m_ScaleValues[i])
            values->m_ScaleValues[i] += (start->m_ScaleValues[i] - stop->m_ScaleValues[i]) * t;
    }
    for (uint32_t i = 0; i < values->m_QuaternionCount; ++i)
    {
        if (!mask->m_QuaternionValues[i])
            continue;
        // The rotation from stop to start, to be applied on the right: stop times this gives
        // start. The product below must keep that order.
        const math::_float4 d = math::quatMul(math::quatConj(stop->m_QuaternionValues[i]), start->m_QuaternionValues[i]);
        values->m_QuaternionValues[i] = math::normalize(math::quatMul(values->m_QuaternionValues[i], ScaleQuaternionAngle(d, t)));
    }
}

namespace dynamics
{
void ScalDamp::Evaluate(float target, float deltaTime)
{
    if (m_DampTime > 0.0f)
    {
        // The absolute value makes a negative time step approach the target too. As the damp time
        // is above 0, the divisor cannot be 0, and a step of 0 leaves the value where it is.
        const float dt = std::fabs(deltaTime);
        // The fraction stays below 1 for finite steps, so the value nears the target without
        // passing it: from 0 towards 10 with a step and damp time of 0.1 each, it moves by half,
        // to 5.
        m_Value = m_Value + (target - m_Value) * dt / (dt + m_DampTime);
    }
    else
    {
        m_Value = target;
    }
}

// Works as ScalDamp does, with one fraction for all four components, so the value moves in a
// straight line towards the target. A damp time of 0 or less jumps to it. The result is not
// normalized.
void VectorDamp::Evaluate(const math::_float4& target, float deltaTime)
{
    if (m_DampTime > 0.0f)
    {
        const float dt = std::fabs(deltaTime);
        m_Value = m_Value + (target - m_Value) * (dt / (dt + m_DampTime));
    }
    else
    {
        m_Value = target;
    }
}
}
}
