/*
 * Compares writing animated values into Transform objects through the generic bindings with a
 * direct loop over the same 1000 children. BindingRig builds the hierarchy, a clip with two curves
 * per child, the bindings and a filled value array. The writer consumes the bindings as they are,
 * while the baseline first resolves them into per-child indices, outside the timing. The bindings
 * refer to the hierarchy and the clip, so those objects are destroyed last.
 */
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AnimatorGenericBindings.h"
#include "Runtime/Animation/Tests/BoundClipFixture.h"
#include "Runtime/Animation/kinetra/ControllerBindingConstant.h"
#include "Runtime/Animation/kinetra/ValueArray.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/Transform.h"

// The Animator's transform writer against a hand-written loop: the values of
// 1000 bound transforms (a position and a rotation each) stored with their
// changed flags, through SetGenericTransformPropertyValues and then directly
// (the same normalised rotations, the same flags). Read as the ratio of the
// two times per transform.

namespace
{
const int kBoundTransforms = 1000;

/// The benchmarks' object model with the animation module's classes (the
/// benchmark program installs no module table).
void EnsureAnimationClassesForBenchmarks()
{
    EnsureObjectModelForBenchmarks();
    // A registered clip class means the animation module is already present, so registration is
    // not repeated. Otherwise the classes have to be registered before InitializeAllClasses can
    // set them up.
    if (Object::ClassIDToRTTI(ClassTraits_AnimationClip::kClassID) != nullptr)
        return;
    RegisterModuleClasses_Animation();
    Object::InitializeAllClasses();
}

/// A root with children T0..T999, one clip moving and turning each, the set
/// bindings of that clip bound to the hierarchy, and a value array of the bound layout.
struct BindingRig
{
    Orvel::GameObject* root = nullptr;
    std::vector<Transform*> children;
    AnimationClip* clip = nullptr;
    kinetra::memory::KinetraAllocator alloc{kMemAnimation};
    OrvelEngine::Animation::AnimationSetBindings* set = nullptr;
    OrvelEngine::Animation::AnimatorGenericBindingConstant* constant = nullptr;
    kinetra::ValueArray* values = nullptr;

    BindingRig()
    {
        EnsureAnimationClassesForBenchmarks();
        root = NewBenchmarkGameObject();
        std::vector<BoundClipFixture::Curve> curves;
        for (int t = 0; t < kBoundTransforms; ++t)
        {
            Orvel::GameObject* child = NewBenchmarkGameObject();
            // The name doubles as the curve path, which is how the bindings find the child. A
            // mismatch between the two would leave that transform unbound.
            const std::string name = "T" + std::to_string(t);
            child->SetName(name.c_str());
            child->GetComponentTransform().SetParent(&root->GetComponentTransform(), Transform::kKeepLocalPose);
            children.push_back(&child->GetComponentTransform());
            // Bind type 1 is the position and 2 the rotation, the same distinction
            // HandWrittenIndices makes, giving 2000 curves in all.
            curves.push_back({BoundClipFixture::Transform(name.c_str(), 1), false, {}});
            curves.push_back({BoundClipFixture::Transform(name.c_str(), 2), false, {}});
        }
        clip = static_cast<AnimationClip*>(
            Object::Produce(ClassTraits_AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        BoundClipFixture::Compile(*clip, curves);
        dynamic_array<AnimationClip*> clips(kMemDynamicArray);
        clips.push_back(clip);
        // Each step builds on the previous one: the clip yields the set, the set and the root
        // yield the bindings, and the layout inside the bindings sizes the value array.
        set = OrvelEngine::Animation::CreateAnimationSetBindings(clips, alloc);
        constant = OrvelEngine::Animation::CreateAnimatorGenericBindings(*set, root->GetComponentTransform(), nullptr,
                                                                          nullptr, false, alloc, nullptr);
        values = kinetra::CreateValueArray(constant->controllerBindingConstant->m_ValuesConstant, alloc);
        for (uint32_t i = 0; i < values->m_PositionCount; ++i)
            values->m_PositionValues[i] = math::_float4((float)i, 1.0f, 2.0f, 0.0f);
        for (uint32_t i = 0; i < values->m_QuaternionCount; ++i)
        {
            const float angle = 0.001f * (float)i;
            // Sine and cosine of one angle form a unit quaternion that turns about y by twice that
            // angle: i = 500 gives 0.5 and so a turn of 1 radian.
            values->m_QuaternionValues[i] = math::_float4(0.0f, std::sin(angle), 0.0f, std::cos(angle));
        }
    }
    ~BindingRig()
    {
        // Runs in reverse order of creation, ending with the objects.
        kinetra::DestroyValueArray(values, alloc);
        OrvelEngine::Animation::DestroyAnimatorGenericBindings(constant, alloc);
        OrvelEngine::Animation::DestroyAnimationSetBindings(set, alloc);
        DestroyObjectHighLevel(root, true);
        DestroyObjectHighLevel(clip, true);
    }

    /// Where child t's values lie: the set orders positions and rotations by path hash.
    void HandWrittenIndices(std::vector<uint32_t>& positions, std::vector<uint32_t>& rotations) const
    {
        positions.assign(children.size(), 0);
        rotations.assign(children.size(), 0);
        // Positions and rotations lie in separate arrays, so each kind is counted on its own.
        // Bindings ordered position, position, rotation get the indices 0, 1 and 0.
        uint32_t counters[2] = {0, 0};
        for (uint64_t i = 0; i < constant->transformBindingsCount; ++i)
        {
            const BoundCurve& curve = constant->transformBindings[i];
            // Treats everything other than type 1 as a rotation, which holds because the rig
            // creates only types 1 and 2.
            const int kind = curve.bindType == 1 ? 0 : 1;
            const uint32_t index = counters[kind]++;
            // Scans all children for each binding, which is slow but runs only once, before the
            // timed loop.
            for (size_t t = 0; t < children.size(); ++t)
            {
                if (children[t] == curve.targetObject)
                    (kind == 0 ? positions : rotations)[t] = index;
            }
        }
    }
};
} // namespace

static void BM_SetGenericTransformPropertyValues(benchmark::State& state)
{
    BindingRig rig;
    for (auto _ : state)
    {
        OrvelEngine::Animation::SetGenericTransformPropertyValues(*rig.constant, *rig.values, nullptr);
        benchmark::ClobberMemory();
    }
    // The counter multiplies 1000 by the iteration count, divides by the measured time and inverts
    // the result into seconds per transform. For instance, 10,000 iterations in one second give 10
    // million transforms per second, shown as 100 ns.
    state.counters["time_per_transform"] =
        benchmark::Counter(kBoundTransforms, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_SetGenericTransformPropertyValues);

static void BM_HandWrittenTransformWrites(benchmark::State& state)
{
    BindingRig rig;
    std::vector<uint32_t> positions, rotations;
    // Resolving the indices up front leaves only array lookups and the writes themselves in the
    // loop.
    rig.HandWrittenIndices(positions, rotations);
    for (auto _ : state)
    {
        for (size_t t = 0; t < rig.children.size(); ++t)
        {
            Transform& transform = *rig.children[t];
            const math::_float4& p = rig.values->m_PositionValues[positions[t]];
            const math::_float4& q = rig.values->m_QuaternionValues[rotations[t]];
            // Assigns the members directly rather than through setters, so the loop has to raise
            // the matching change flags itself. The fourth component of the stored position is
            // dropped.
            transform.m_LocalPosition = Vector3f(p.x, p.y, p.z);
            transform.m_PendingChangeMask |= Transform::kChangedPosition;
            // Normalises even though the rig's rotations are already of unit length, so that the
            // baseline does the same arithmetic as the writer.
            transform.m_LocalRotation = NormalizeSafe(Quaternionf(q.x, q.y, q.z, q.w));
            transform.m_PendingChangeMask |= Transform::kChangedRotation;
        }
        // Keeps the compiler from dropping or merging the stores across iterations, since nothing
        // in this function reads the transforms back.
        benchmark::ClobberMemory();
    }
    state.counters["time_per_transform"] =
        benchmark::Counter(kBoundTransforms, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_HandWrittenTransformWrites);
