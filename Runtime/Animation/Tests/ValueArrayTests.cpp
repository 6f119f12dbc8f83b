/*
 * Exercises the functions that create, blend, layer, copy, subtract and loop-correct value arrays,
 * together with their masks and weights and two dampers. A constant describes the layout; arrays,
 * masks and weights are made from it with an allocator and go back to that same allocator. The
 * tests that need one value of each kind share a fixture which owns what it hands out and derives
 * whole arrays from a single number, so expected results can be worked out by hand. The table of
 * edge cases builds a new fixture for each row, so no row sees what another changed. The last two
 * tests need several values of a kind and therefore create and destroy their own objects.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Runtime/Animation/Tests/KinetraExpect.h"
#include "Runtime/Animation/Tests/KinetraTestSupport.h"
#include "Runtime/Animation/kinetra/ValueArray.h"

using namespace kinetra;
using math::_float4;

namespace
{
// For results that went through weighted arithmetic. Where a value must be copied or held
// unchanged the checks use EXPECT_EQ or a tolerance of 0 instead, so that an added round trip
// through a blend would show.
const float kTol = 1e-4f;

/// One value of every kind: float, int, bool, trigger, position, quaternion, scale, then codes 2 and 5.
class ValueArrayFixture
{
public:
    // The position in the type list is the value's index in the constant: 0 float, 1 int, 2 bool,
    // 3 trigger, 4 position, 5 quaternion, 6 scale, 7 and 8 the two other codes. The ids are 100
    // plus that index, so id 103 is the trigger. The tests rely on these numbers, in the remapping
    // tables too; add new types at the end.
    ValueArrayFixture()
    {
        const uint32_t types[] = {kValueFloat, kValueInt, kValueBool, kValueTrigger, kValuePosition, kValueQuaternion, kValueScale, 2, 5};
        constant = CreateValueArrayConstant(types, 9, alloc);
        for (uint32_t i = 0; i < 9; ++i)
            constant->m_ValueArray[i].m_ID = 100 + i;
    }
    ~ValueArrayFixture()
    {
        // Frees what the helpers registered, the constant last, since the others were made from
        // it. An object created directly with alloc has to be pushed into one of these lists or
        // destroyed by the test itself, but not both.
        for (ValueArray* v : arrays)
            DestroyValueArray(v, alloc);
        for (ValueArrayMask* m : masks)
            DestroyValueArrayMask(m, alloc);
        for (ValueArrayWeight* w : weights)
            DestroyValueArrayWeight(w, alloc);
        DestroyValueArrayConstant(constant, alloc);
    }

    // Makes an array with slot 0 of each kind filled. The trigger goes to bool slot 1, because
    // triggers are numbered after the bools in the same storage. The fixture keeps ownership of
    // the returned array.
    ValueArray* Values(float f, int32_t i, bool b, bool trigger, _float4 p, _float4 q, _float4 s)
    {
        ValueArray* v = CreateValueArray(constant, alloc);
        v->m_FloatValues[0] = f;
        v->m_IntValues[0] = i;
        v->m_BoolValues[0] = b;
        v->m_BoolValues[1] = trigger;
        v->m_PositionValues[0] = p;
        v->m_QuaternionValues[0] = q;
        v->m_ScaleValues[0] = s;
        arrays.push_back(v);
        return v;
    }
    // Everything follows from k: Source(2) has float 2, int 2, position (2, 4, 6), scale 2 and a
    // quaternion about z made by normalizing (0, 0, 2, 1). Source(0) has the identity quaternion
    // but a zero scale, not the unit scale of a newly created array. Both bools are true for any
    // k, and a fractional k is truncated for the int.
    ValueArray* Source(float k) { return Values(k, (int32_t)k, true, true, _float4(k, 2 * k, 3 * k, 0), math::normalize(_float4(0, 0, k, 1)), _float4(k, k, k, 1)); }
    ValueArrayMask* Mask(bool value)
    {
        ValueArrayMask* m = CreateValueArrayMask(constant, alloc);
        SetValueMask(m, value);
        masks.push_back(m);
        return m;
    }
    ValueArrayWeight* Weight()
    {
        weights.push_back(CreateValueArrayWeight(constant, alloc));
        return weights.back();
    }

    test::CountingAllocator alloc;
    ValueArrayConstant* constant;
    // Owning raw pointers, released in the destructor. Pass the fixture by reference, as the test
    // cases do: a copy would destroy the same objects a second time.
    std::vector<ValueArray*> arrays;
    std::vector<ValueArrayMask*> masks;
    std::vector<ValueArrayWeight*> weights;
};

// Runs one complete blend in its required order: begin, one call per node, end. The accumulator,
// weight and mask carry the state between the calls, so the same three must be used throughout.
// Nodes are added in list order, which matters for integers when weights tie. A null defaults
// pointer means that missing weight is not filled up from anything.
void Blend(ValueArrayFixture& f, ValueArray* acc, ValueArrayWeight* weight, ValueArrayMask* mask,
           const std::vector<std::pair<ValueArray*, float> >& nodes, ValueArray* defaults)
{
    ValueArrayBlendBegin(mask);
    // The nodes are blended with every entry selected, so only their weights decide the result.
    ValueArrayMask* all = f.Mask(true);
    for (const auto& node : nodes)
        ValueArrayBlendNode(acc, weight, mask, node.first, all, node.second);
    ValueArrayBlendEnd(acc, mask, weight, defaults);
}
}

TEST(KinetraValueArray, CreateSetsCountsIndicesAndDefaults)
{
    ValueArrayFixture f;
    const ValueConstant* c = f.constant->m_ValueArray.Get();
    // The index counts within a kind, not over the whole layout: the bool is value 2 of the
    // constant yet has index 0 among the bools.
    EXPECT_EQ(0u, c[2].m_Index);
    EXPECT_EQ(1u, c[3].m_Index); // triggers share the bool numbering
    EXPECT_EQ(0u, c[7].m_Index);
    // Created directly rather than through Values, which would overwrite the very defaults checked
    // here. Pushing it into the list hands it to the fixture's destructor.
    ValueArray* v = CreateValueArray(f.constant, f.alloc);
    f.arrays.push_back(v);
    EXPECT_EQ(2u, v->m_BoolCount);
    EXPECT_EQ(1u, v->m_IntCount);
    ExpectNear4(_float4(0, 0, 0, 1), v->m_QuaternionValues[0], 0);
    ExpectNear4(_float4(1, 1, 1, 1), v->m_ScaleValues[0], 0);
    // The layout has a bool and a trigger, but a mask made from it has no entries for them and no
    // storage either. Code that walks a mask must take the counts from the mask, not from the
    // array.
    ValueArrayMask* m = f.Mask(false);
    EXPECT_EQ(0u, m->m_BoolCount);
    EXPECT_TRUE(m->m_BoolValues.IsNull());
    EXPECT_EQ(1u, m->m_QuaternionCount);
    ValueArrayConstant fresh;
    EXPECT_EQ(0u, fresh.m_Count);
    ValueConstant value;
    EXPECT_EQ((uint32_t)kValueNone, value.m_Type);
}

TEST(KinetraValueArray, EdgeCases)
{
    struct Case
    {
        const char* name;
        std::function<void(ValueArrayFixture&)> check;
    };
    const Case cases[] = {
        {"find returns the first equal id and -1 for null or empty",
         [](ValueArrayFixture& f) {
             // Gives the quaternion at index 5 the id that the trigger at index 3 already has, so
             // the lookup must return 3, the earlier of the two.
             f.constant->m_ValueArray[5].m_ID = 103;
             EXPECT_EQ(3, FindValueIndex(f.constant, 103));
             EXPECT_EQ(-1, FindValueIndex(f.constant, 999));
             EXPECT_EQ(-1, FindValueIndex(nullptr, 103));
             ValueArrayConstant empty;
             EXPECT_EQ(-1, FindValueIndex(&empty, 0));
         }},
        {"two 0.5 nodes give the mean",
         [](ValueArrayFixture& f) {
             ValueArray* acc = f.Source(0);
             // 0.5 * 2 + 0.5 * 4 = 3 for the float; the position is the mean of (2, 4, 6) and (4,
             // 8, 12).
             Blend(f, acc, f.Weight(), f.Mask(false), {{f.Source(2), 0.5f}, {f.Source(4), 0.5f}}, nullptr);
             EXPECT_NEAR(3.0f, acc->m_FloatValues[0], kTol);
             ExpectNear4(_float4(3, 6, 9, 0), acc->m_PositionValues[0]);
             ExpectNear4(_float4(3, 3, 3, 1), acc->m_ScaleValues[0]);
         }},
        {"a single 0.6 node without and with defaults",
         [](ValueArrayFixture& f) {
             ValueArray* acc = f.Source(0);
             // The sum is not divided by the total weight: 0.6 * 5 gives 3, not 5.
             Blend(f, acc, f.Weight(), f.Mask(false), {{f.Source(5), 0.6f}}, nullptr);
             EXPECT_NEAR(3.0f, acc->m_FloatValues[0], kTol);
             ExpectNear4(_float4(3, 6, 9, 0), acc->m_PositionValues[0]);
             ValueArray* withDefaults = f.Source(0);
             // The defaults take up the missing 0.4: position x is 0.6 * 5 + 0.4 * 10 = 7, y is 6
             // + 4 = 10 and z is 9 + 4 = 13. The default int is 77 so that a value taken from the
             // defaults could not be mistaken for the node's 5.
             ValueArray* defaults = f.Values(10, 77, false, false, _float4(10, 10, 10, 0), _float4(0, 0, 0, 1), _float4(2, 2, 2, 1));
             Blend(f, withDefaults, f.Weight(), f.Mask(false), {{f.Source(5), 0.6f}}, defaults);
             EXPECT_NEAR(0.6f * 5 + 0.4f * 10, withDefaults->m_FloatValues[0], kTol);
             ExpectNear4(_float4(7, 10, 13, 0), withDefaults->m_PositionValues[0]);
             EXPECT_EQ(5, withDefaults->m_IntValues[0]);
         }},
        {"integers: 0.4 and 0.4 keep the first, 0.4 then 0.6 take the second",
         [](ValueArrayFixture& f) {
             ValueArray* acc = f.Source(0);
             // Integers are not averaged; the node with the larger weight supplies the value. On a
             // tie the earlier node stays.
             Blend(f, acc, f.Weight(), f.Mask(false), {{f.Source(1), 0.4f}, {f.Source(2), 0.4f}}, nullptr);
             EXPECT_EQ(1, acc->m_IntValues[0]);
             // Reuses the accumulator that now holds 1, with a new weight and mask, so the 2 must
             // come from this blend alone.
             Blend(f, acc, f.Weight(), f.Mask(false), {{f.Source(1), 0.4f}, {f.Source(2), 0.6f}}, nullptr);
             EXPECT_EQ(2, acc->m_IntValues[0]);
         }},
        {"q and -q blend to q",
         [](ValueArrayFixture& f) {
             ValueArray* a = f.Source(1);
             ValueArray* b = f.Source(1);
             // The negated quaternion is the same rotation. Summed without first aligning the
             // signs, 0.5 * q and 0.5 * -q would cancel to zero and leave nothing to normalize.
             b->m_QuaternionValues[0] = -a->m_QuaternionValues[0];
             ValueArray* acc = f.Source(0);
             Blend(f, acc, f.Weight(), f.Mask(false), {{a, 0.5f}, {b, 0.5f}}, nullptr);
             ExpectNear4(a->m_QuaternionValues[0], acc->m_QuaternionValues[0]);
         }},
        {"an override layer at weight 1 copies exactly; at 0 it keeps the value beneath and clears the default mask",
         [](ValueArrayFixture& f) {
             ValueArray* layer = f.Source(3);
             // Normalizing this quaternion, whose length is about 0.62, would turn z from 0.3 into
             // about 0.48. The exact comparisons below therefore show that full weight takes the
             // copying path and neither interpolates nor normalizes.
             layer->m_QuaternionValues[0] = _float4(0.1f, 0.2f, 0.3f, 0.5f); // not unit length
             ValueArray* result = f.Source(1);
             ValueArray* defaults = f.Source(9);
             ValueArrayAdd(defaults, layer, f.Mask(true), 1.0f, false, result, f.Mask(false));
             EXPECT_EQ(3.0f, result->m_FloatValues[0]);
             EXPECT_EQ(0.3f, result->m_QuaternionValues[0].z);
             EXPECT_EQ(0.5f, result->m_QuaternionValues[0].w);
             ValueArray* beneath = f.Source(1);
             // With the default mask clear, the value already in the result is the base to layer
             // on, so at weight 0 the array beneath stays at Source(1).
             ValueArrayMask* defaultMask = f.Mask(false);
             ValueArrayAdd(defaults, layer, f.Mask(true), 0.0f, false, beneath, defaultMask);
             EXPECT_EQ(1.0f, beneath->m_FloatValues[0]);
             ExpectNear4(_float4(1, 2, 3, 0), beneath->m_PositionValues[0]);
             ExpectNear4(f.Source(1)->m_QuaternionValues[0], beneath->m_QuaternionValues[0]);
             // A set entry in the default mask makes the base come from the defaults instead. The
             // result starts with 1 but ends with the default's 9, although the layer itself
             // weighs nothing, and the entries are cleared because those values have now been
             // written.
             ValueArrayMask* setMask = f.Mask(true);
             ValueArray* fromDefaults = f.Source(1);
             ValueArrayAdd(defaults, layer, f.Mask(true), 0.0f, false, fromDefaults, setMask);
             EXPECT_EQ(9.0f, fromDefaults->m_FloatValues[0]);
             EXPECT_FALSE(setMask->m_FloatValues[0]);
             EXPECT_FALSE(setMask->m_QuaternionValues[0]);
             EXPECT_FALSE(setMask->m_IntValues[0]);
         }},
        {"an additive layer adds the weighted layer",
         [](ValueArrayFixture& f) {
             ValueArray* result = f.Source(1);
             // The layer is added on top of what is there rather than replacing part of it: 1 +
             // 0.5 * 2 = 2, and (1, 2, 3) + 0.5 * (2, 4, 6) = (2, 4, 6).
             ValueArrayAdd(f.Source(0), f.Source(2), f.Mask(true), 0.5f, true, result, f.Mask(false));
             EXPECT_NEAR(2.0f, result->m_FloatValues[0], kTol);
             ExpectNear4(_float4(2, 4, 6, 0), result->m_PositionValues[0]);
         }},
        {"an integer layer at 0.45 and 0.5 keeps the value beneath, at 0.55 takes the layer",
         [](ValueArrayFixture& f) {
             // The layer's integer wins only strictly above one half. 0.5 is exactly representable
             // as a float, so the middle weight tests the boundary itself.
             for (float w : {0.45f, 0.5f, 0.55f})
             {
                 ValueArray* result = f.Source(1);
                 ValueArrayAdd(f.Source(0), f.Source(7), f.Mask(true), w, false, result, f.Mask(false));
                 EXPECT_EQ(w > 0.5f ? 7 : 1, result->m_IntValues[0]) << w;
             }
         }},
        {"dampers jump with damp time 0 and hold with delta time 0",
         [](ValueArrayFixture&) {
             // The checks on a damper build on one another: each Evaluate starts from the value
             // the previous one left, so their order cannot be changed.
             dynamics::ScalDamp scalar;
             scalar.m_Value = 1.0f;
             scalar.Evaluate(5.0f, 0.1f);
             EXPECT_EQ(5.0f, scalar.m_Value);
             scalar.m_DampTime = 0.3f;
             scalar.Evaluate(9.0f, 0.0f);
             EXPECT_EQ(5.0f, scalar.m_Value);
             // A negative time step moves the value by its magnitude. The expected fraction is 0.1
             // / (0.3 + 0.1) = 0.25, which takes 5 to 6 on the way to 9.
             scalar.Evaluate(9.0f, -0.1f);
             EXPECT_NEAR(5.0f + 4.0f * 0.25f, scalar.m_Value, kTol);
             dynamics::VectorDamp vector;
             vector.Evaluate(_float4(1, 2, 3, 4), 0.5f);
             ExpectNear4(_float4(1, 2, 3, 4), vector.m_Value, 0);
             vector.m_DampTime = 1.0f;
             vector.Evaluate(_float4(3, 2, 1, 0), 0.0f);
             ExpectNear4(_float4(1, 2, 3, 4), vector.m_Value, 0);
             // Here the fraction is 1 / (1 + 1) = 0.5, so the result is the midpoint of (1, 2, 3,
             // 4) and (3, 2, 1, 0).
             vector.Evaluate(_float4(3, 2, 1, 0), 1.0f);
             ExpectNear4(_float4(2, 2, 2, 2), vector.m_Value);
         }},
        {"bool and trigger values are left alone by masks, blending, layering, subtraction and loops",
         [](ValueArrayFixture& f) {
             // The target starts with both bools false while the sources have them true, so a call
             // that wrongly carried bools over would be seen in the checks after the loop
             // correction.
             ValueArray* target = f.Values(0, 0, false, false, _float4(), _float4(0, 0, 0, 1), _float4(1, 1, 1, 1));
             ValueArray* source = f.Source(1);
             ValueArrayCopy(source, target, f.Mask(true));
             Blend(f, target, f.Weight(), f.Mask(false), {{source, 1.0f}}, source);
             ValueArrayAdd(source, source, f.Mask(true), 1.0f, false, target, f.Mask(true));
             ValueArraySub(source, target, f.Mask(true));
             ValueArrayLoop(source, f.Source(2), target, 0.5f, f.Mask(true));
             EXPECT_FALSE(target->m_BoolValues[0]);
             EXPECT_FALSE(target->m_BoolValues[1]);
             // The mask is fully set, so no other kind is copied here. The bools have no mask
             // entries, and this copy takes them over regardless of the mask, unlike the calls
             // above.
             ValueArrayCopyInverseMask(source, target, f.Mask(true));
             EXPECT_TRUE(target->m_BoolValues[0]);
             EXPECT_TRUE(target->m_BoolValues[1]);
         }},
        {"masked and inverse-masked copies select by the mask",
         [](ValueArrayFixture& f) {
             ValueArray* target = f.Source(0);
             ValueArrayMask* mask = f.Mask(false);
             // Only the float is selected. The masked copy thus changes the float and leaves the
             // int at 0; the inverse copy then leaves the float at 3 and brings the int to 4.
             mask->m_FloatValues[0] = true;
             ValueArrayCopy(f.Source(3), target, mask);
             EXPECT_EQ(3.0f, target->m_FloatValues[0]);
             EXPECT_EQ(0, target->m_IntValues[0]);
             ValueArrayCopyInverseMask(f.Source(4), target, mask);
             EXPECT_EQ(3.0f, target->m_FloatValues[0]);
             EXPECT_EQ(4, target->m_IntValues[0]);
         }},
        {"remapped copies skip -1, type mismatches and codes 2 and 5",
         [](ValueArrayFixture& f) {
             // Destination layout: float, int, position, code 2, code 5, trigger.
             const uint32_t types[] = {kValueFloat, kValueInt, kValuePosition, 2, 5, kValueTrigger};
             ValueArrayConstant* dstConstant = CreateValueArrayConstant(types, 6, f.alloc);
             ValueArray* dst = CreateValueArray(dstConstant, f.alloc);
             ValueArray* src = f.Source(6);
             // Indexed by destination value, each entry naming the source value to read, or -1 for
             // none. The last entry sends source value 3, a trigger stored in bool slot 1, to the
             // destination's trigger, which is its bool slot 0: the slot comes from each side's
             // own constant.
             const int32_t map[] = {0, -1, 6 /* scale into position: mismatch */, 7, 8, 3};
             ValueArrayCopy(f.constant, src, dstConstant, dst, map);
             EXPECT_EQ(6.0f, dst->m_FloatValues[0]);
             EXPECT_EQ(0, dst->m_IntValues[0]);
             ExpectNear4(_float4(0, 0, 0, 0), dst->m_PositionValues[0], 0);
             EXPECT_TRUE(dst->m_BoolValues[0]);
             // The same map the other way.
             dst->m_FloatValues[0] = 42.0f;
             dst->m_BoolValues[0] = false;
             ValueArray* back = f.Source(5);
             // The map is now read backwards: value i of the first array is written to value
             // map[i] of the second. The float arrives as 42, and the trigger's false lands in
             // bool slot 1. Bool slot 0 is not named by the map and stays true, while the int (-1)
             // and the position (mismatch) keep the values of Source(5).
             ValueArrayReverseCopy(dstConstant, dst, f.constant, back, map);
             EXPECT_EQ(42.0f, back->m_FloatValues[0]);
             EXPECT_EQ(5, back->m_IntValues[0]);
             ExpectNear4(_float4(5, 10, 15, 0), back->m_PositionValues[0], 0);
             EXPECT_TRUE(back->m_BoolValues[0]);
             EXPECT_FALSE(back->m_BoolValues[1]);
             // The fixture does not know these two, so they are destroyed here, the array before
             // its constant.
             DestroyValueArray(dst, f.alloc);
             DestroyValueArrayConstant(dstConstant, f.alloc);
         }},
        {"subtraction and loop correction",
         [](ValueArrayFixture& f) {
             ValueArray* b = f.Source(3);
             // Subtracts the first array from the second in place: 3 - 1 = 2. The scale is
             // subtracted in all four components, which is why its w goes from 1 to 0.
             ValueArraySub(f.Source(1), b, f.Mask(true));
             EXPECT_NEAR(2.0f, b->m_FloatValues[0], kTol);
             ExpectNear4(_float4(2, 4, 6, 0), b->m_PositionValues[0]);
             ExpectNear4(_float4(2, 2, 2, 0), b->m_ScaleValues[0]);
             // The difference of two rotations is the conjugate of the first times the second. The
             // product is not commutative, so the operands must stay in this order.
             const _float4 expectedQ = math::normalize(math::quatMul(math::quatConj(f.Source(1)->m_QuaternionValues[0]), f.Source(3)->m_QuaternionValues[0]));
             ExpectNear4(expectedQ, b->m_QuaternionValues[0]);
             ValueArray* values = f.Source(1);
             // Removes the share of the drift between the loop's two ends that belongs to the
             // given fraction: 1 - 0.5 * (4 - 2) = 0 for the float, and (1, 2, 3) - 0.5 * (2, 4,
             // 6) = 0 for the position.
             ValueArrayLoop(f.Source(2), f.Source(4), values, 0.5f, f.Mask(true));
             EXPECT_NEAR(0.0f, values->m_FloatValues[0], kTol);
             ExpectNear4(_float4(0, 0, 0, 0), values->m_PositionValues[0]);
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ValueArrayFixture f;
        c.check(f);
    }
}

TEST(KinetraValueArray, MaskOperationsCombineEntryByEntry)
{
    ValueArrayFixture f;
    ValueArrayMask* a = f.Mask(false);
    ValueArrayMask* b = f.Mask(false);
    a->m_FloatValues[0] = true;
    a->m_IntValues[0] = true;
    b->m_IntValues[0] = true;
    b->m_ScaleValues[0] = true;
    ValueArrayMask* orMask = f.Mask(false);
    // Or and And write into their first argument. Copying a first keeps it intact for the And
    // below; combining directly into a would change what that And starts from.
    CopyValueMask(orMask, a);
    OrValueMask(orMask, b);
    EXPECT_TRUE(orMask->m_FloatValues[0] && orMask->m_IntValues[0] && orMask->m_ScaleValues[0]);
    EXPECT_FALSE(orMask->m_PositionValues[0]);
    // Only the int is set in both masks, so a keeps the int alone. The inversion that follows then
    // sets the float and clears the int.
    AndValueMask(a, b);
    EXPECT_FALSE(a->m_FloatValues[0]);
    EXPECT_TRUE(a->m_IntValues[0]);
    EXPECT_FALSE(a->m_ScaleValues[0]);
    InvertValueMask(a);
    EXPECT_TRUE(a->m_FloatValues[0]);
    EXPECT_FALSE(a->m_IntValues[0]);
    ValueArrayWeight* w = f.Weight();
    SetValueWeight(w, 0.25f);
    EXPECT_EQ(0.25f, w->m_QuaternionValues[0]);
    EXPECT_EQ(0u, w->m_BoolCount);
}

// Clears one entry at a time in a mask that is otherwise full, so a check that skipped a kind, or
// looked only at the first entry of one, would fail with that kind and index in the message.
TEST(KinetraValueArray, AMaskIsAllSetOnlyWhileEveryEntryOfEveryKindIsSet)
{
    test::CountingAllocator alloc;
    const uint32_t types[] = {kValueFloat,    kValueFloat,      kValueInt,        kValueBool, kValueBool,
                              kValuePosition, kValueQuaternion, kValueQuaternion, kValueScale};
    ValueArrayConstant* constant = CreateValueArrayConstant(types, 9, alloc);
    ValueArrayMask* mask = CreateValueArrayMask(constant, alloc);
    SetValueMask(mask, true);
    EXPECT_TRUE(ValueMaskAllSet(*mask));
    // The rows refer to the mask's own storage by reference, so writing through a row changes the
    // mask that is being tested.
    const struct
    {
        const char* kind;
        uint32_t count;
        OffsetPtr<bool>& entries;
    } kinds[] = {{"bool", mask->m_BoolCount, mask->m_BoolValues},
                 {"int", mask->m_IntCount, mask->m_IntValues},
                 {"float", mask->m_FloatCount, mask->m_FloatValues},
                 {"position", mask->m_PositionCount, mask->m_PositionValues},
                 {"quaternion", mask->m_QuaternionCount, mask->m_QuaternionValues},
                 {"scale", mask->m_ScaleCount, mask->m_ScaleValues}};
    for (const auto& kind : kinds)
    {
        for (uint32_t i = 0; i < kind.count; ++i)
        {
            kind.entries[i] = false;
            EXPECT_FALSE(ValueMaskAllSet(*mask)) << kind.kind << " " << i;
            // The entry is set again before the next one is cleared; otherwise an earlier clear
            // entry would hide whether the next is looked at.
            kind.entries[i] = true;
            EXPECT_TRUE(ValueMaskAllSet(*mask)) << kind.kind << " " << i;
        }
    }
    SetValueMask(mask, false);
    EXPECT_FALSE(ValueMaskAllSet(*mask));
    // With no entries there is none that is clear, so an empty mask counts as all set.
    EXPECT_TRUE(ValueMaskAllSet(ValueArrayMask())) << "a mask without entries";
    DestroyValueArrayMask(mask, alloc);
    DestroyValueArrayConstant(constant, alloc);
}

TEST(KinetraValueArray, InvertAndCopyInOneWalkIsTheInversionThenTheMaskedCopy)
{
    // Several values of each kind, with masks of every pattern; the last case's mask is made for more values of
    // some kinds than the arrays hold (it is inverted over its own counts, the copy goes over the arrays').
    test::CountingAllocator alloc;
    // Three floats, two ints, one bool, three positions, two quaternions and one scale. The last
    // float stands apart from the others, so values of a kind are not contiguous in the layout.
    // The literal count passed below must match the list.
    const uint32_t types[] = {kValueFloat,      kValueFloat,      kValueInt,   kValueInt,   kValueBool,
                              kValuePosition,   kValuePosition,   kValuePosition, kValueQuaternion,
                              kValueQuaternion, kValueScale,      kValueFloat};
    // One more int, float and position than above, with the other kinds equal. A mask made from
    // this layout is longer than the arrays for exactly those three kinds.
    const uint32_t typesOfMoreValues[] = {kValueFloat,    kValueFloat,      kValueInt,        kValueInt,
                                          kValueInt,      kValueBool,       kValuePosition,   kValuePosition,
                                          kValuePosition, kValuePosition,   kValueQuaternion, kValueQuaternion,
                                          kValueScale,    kValueFloat,      kValueFloat};
    ValueArrayConstant* constant = CreateValueArrayConstant(types, 12, alloc);
    ValueArrayConstant* moreValues = CreateValueArrayConstant(typesOfMoreValues, 15, alloc);
    // Different k give different contents in each kind: with 2 the ints are 20, 21 and the bool is
    // true, with 1 they are 10, 11 and false. The quaternions are not unit length, which is fine
    // because they are only copied.
    auto fill = [](ValueArray* v, float k) {
        for (uint32_t i = 0; i < v->m_FloatCount; ++i)
            v->m_FloatValues[i] = k + (float)i;
        for (uint32_t i = 0; i < v->m_IntCount; ++i)
            v->m_IntValues[i] = (int32_t)k * 10 + (int32_t)i;
        for (uint32_t i = 0; i < v->m_BoolCount; ++i)
            v->m_BoolValues[i] = k > 1.5f;
        for (uint32_t i = 0; i < v->m_PositionCount; ++i)
            v->m_PositionValues[i] = _float4(k, (float)i, -k, 0.0f);
        for (uint32_t i = 0; i < v->m_QuaternionCount; ++i)
            v->m_QuaternionValues[i] = _float4(0.0f, k, (float)i, 1.0f);
        for (uint32_t i = 0; i < v->m_ScaleCount; ++i)
            v->m_ScaleValues[i] = _float4(k, k, (float)i, 1.0f);
    };
    // Compares both outputs of the operation, the copied values and the inverted mask. The array
    // loops use the arrays' counts and the mask loops the mask's own, because the mask may have
    // entries beyond the arrays, and those must be inverted as well.
    auto expectSame = [](const ValueArray* a, const ValueArray* b, const ValueArrayMask* ma, const ValueArrayMask* mb) {
        for (uint32_t i = 0; i < a->m_FloatCount; ++i)
            EXPECT_EQ(a->m_FloatValues[i], b->m_FloatValues[i]) << "float " << i;
        for (uint32_t i = 0; i < a->m_IntCount; ++i)
            EXPECT_EQ(a->m_IntValues[i], b->m_IntValues[i]) << "int " << i;
        for (uint32_t i = 0; i < a->m_BoolCount; ++i)
            EXPECT_EQ(a->m_BoolValues[i], b->m_BoolValues[i]) << "bool " << i;
        for (uint32_t i = 0; i < a->m_PositionCount; ++i)
            ExpectNear4(a->m_PositionValues[i], b->m_PositionValues[i], 0);
        for (uint32_t i = 0; i < a->m_QuaternionCount; ++i)
            ExpectNear4(a->m_QuaternionValues[i], b->m_QuaternionValues[i], 0);
        for (uint32_t i = 0; i < a->m_ScaleCount; ++i)
            ExpectNear4(a->m_ScaleValues[i], b->m_ScaleValues[i], 0);
        const OffsetPtr<bool>* slotsA[] = {&ma->m_IntValues, &ma->m_FloatValues, &ma->m_PositionValues,
                                           &ma->m_QuaternionValues, &ma->m_ScaleValues};
        const OffsetPtr<bool>* slotsB[] = {&mb->m_IntValues, &mb->m_FloatValues, &mb->m_PositionValues,
                                           &mb->m_QuaternionValues, &mb->m_ScaleValues};
        const uint32_t counts[] = {ma->m_IntCount, ma->m_FloatCount, ma->m_PositionCount, ma->m_QuaternionCount,
                                   ma->m_ScaleCount};
        for (int kind = 0; kind < 5; ++kind)
        {
            for (uint32_t i = 0; i < counts[kind]; ++i)
                EXPECT_EQ((*slotsA[kind])[i], (*slotsB[kind])[i]) << "mask kind " << kind << " entry " << i;
        }
    };
    struct Case
    {
        const char* name;
        const ValueArrayConstant* maskConstant;
        uint32_t pattern; // bit n of the pattern sets the n-th entry of the mask, counted over the kinds in order
    };
    const Case cases[] = {
        {"a mask of nothing selected: every value is the source's", constant, 0u},
        {"a mask of everything: no value is copied", constant, ~0u},
        {"alternate entries", constant, 0x5555u},
        {"the other entries", constant, 0xaaaau},
        {"a mask for more values than the arrays", moreValues, 0x1234u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ValueArray* source = CreateValueArray(constant, alloc);
        ValueArray* walked = CreateValueArray(constant, alloc);
        ValueArray* twoCalls = CreateValueArray(constant, alloc);
        // Source and destinations differ, so a copied value can be told from one left alone. Both
        // destinations start equal, so any later difference comes from the calls compared.
        fill(source, 2.0f);
        fill(walked, 1.0f);
        fill(twoCalls, 1.0f);
        ValueArrayMask* walkedMask = CreateValueArrayMask(c.maskConstant, alloc);
        ValueArrayMask* twoCallsMask = CreateValueArrayMask(c.maskConstant, alloc);
        uint32_t bit = 0;
        for (ValueArrayMask* mask : {walkedMask, twoCallsMask})
        {
            // Restarts the numbering for the second mask so that both receive the same pattern.
            bit = 0;
            OffsetPtr<bool>* slots[] = {&mask->m_IntValues, &mask->m_FloatValues, &mask->m_PositionValues,
                                        &mask->m_QuaternionValues, &mask->m_ScaleValues};
            const uint32_t counts[] = {mask->m_IntCount, mask->m_FloatCount, mask->m_PositionCount,
                                       mask->m_QuaternionCount, mask->m_ScaleCount};
            for (int kind = 0; kind < 5; ++kind)
            {
                // Bits run over ints, floats, positions, quaternions, scales. For 0x1234 on the
                // longer mask, bits 2, 4, 5, 9 and 12 are set: int 2, floats 1 and 2, position 2
                // and quaternion 1. After inversion the copy therefore takes ints 0 and 1 and
                // float 0, while int 2 exists only in the mask.
                for (uint32_t i = 0; i < counts[kind]; ++i, ++bit)
                    (*slots[kind])[i] = ((c.pattern >> (bit % 32)) & 1u) != 0;
            }
        }
        InvertValueMaskAndCopy(source, walked, walkedMask);
        // The inversion must come first, since the copy then selects by the inverted entries: what
        // was clear in the pattern is what gets copied.
        InvertValueMask(twoCallsMask);
        ValueArrayCopy(source, twoCalls, twoCallsMask);
        expectSame(walked, twoCalls, walkedMask, twoCallsMask);
        DestroyValueArrayMask(twoCallsMask, alloc);
        DestroyValueArrayMask(walkedMask, alloc);
        DestroyValueArray(twoCalls, alloc);
        DestroyValueArray(walked, alloc);
        DestroyValueArray(source, alloc);
    }
    // The constants are shared by all the cases, so they are destroyed only after the loop, when
    // no array or mask made from them is left.
    DestroyValueArrayConstant(moreValues, alloc);
    DestroyValueArrayConstant(constant, alloc);
}
