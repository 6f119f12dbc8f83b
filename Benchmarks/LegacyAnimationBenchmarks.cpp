/*
 * Times the legacy animation path at three depths: a whole UpdateAnimation pass, the blend step
 * alone, and the binding of curves to transforms. Each benchmark builds its own Rig, whose clips
 * address the children by name, and then drives the Animation component or the binder directly.
 * Work that should stay out of the measurement, such as the first bind or the gathering of states,
 * is done before the timed loop. The blend and bind benchmarks take an argument of 0 or 1 that
 * picks the variant, and the label reports which one ran.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "Benchmarks/ObjectModelSetup.h"
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationBinder.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"

// The legacy Animation component's hot paths:
//   one UpdateAnimation pass with 8 playing states over 60 bound transforms
//   (steady state; the "allocations" counter sums the growth of the live
//   allocation counts of every engine allocator, which global new also
//   feeds, over the timed passes: 0 when a pass keeps nothing);
//   the optimized blend (32-slot state masks) against the generic blend over
//   32 states x 200 curves;
//   binding the curves the first time (type trees generated) against again
//   (type trees cached).

namespace
{
// Sums live allocations, so a single value means little and callers subtract two of them. A block
// allocated and freed between the two calls cancels out. Allocator slots may be null and are
// skipped.
long long EngineAllocationCount()
{
    long long count = 0;
    MemoryManager& manager = GetMemoryManager();
    for (int i = 0; i < manager.GetAllocatorCount(); ++i)
    {
        if (BaseAllocator* allocator = manager.GetAllocatorAtIndex(i))
            count += allocator->GetNumberOfAllocations();
    }
    return count;
}

/// A root with `transforms` children named T0..Tn and an Animation playing
/// `states` clips, each moving every child.
struct Rig
{
    Orvel::GameObject* root = nullptr;
    Animation* animation = nullptr;

    // With floatCurves each clip gets one float curve per child, otherwise a position and a
    // rotation curve per child: Rig(32, 200, true) has 200 curves per clip, Rig(8, 60, false) has
    // 120.
    Rig(int states, int transforms, bool floatCurves)
    {
        EnsureObjectModelForBenchmarks();
        gIsWorldPlaying = true;
        root = NewBenchmarkGameObject();
        root->Activate();
        for (int t = 0; t < transforms; ++t)
        {
            Orvel::GameObject* child = NewBenchmarkGameObject();
            child->SetName(("T" + std::to_string(t)).c_str());
            child->GetComponentTransform().SetParent(&root->GetComponentTransform(), Transform::kKeepLocalPose);
            child->Activate();
        }
        animation = static_cast<Animation*>(
            AddComponentUnchecked(*root, ClassTraits_Animation::kClassID, (MonoScript*)nullptr, nullptr));
        Animation::Clips clips;
        for (int s = 0; s < states; ++s)
        {
            AnimationClip* clip = static_cast<AnimationClip*>(
                Object::Produce(ClassTraits_AnimationClip::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
            clip->SetName(("Clip" + std::to_string(s)).c_str());
            clip->SetLegacy(true);
            // The keys span one second while the update benchmark moves time on by 0.016 per pass,
            // so it runs past the end after about 63 passes. Repeating keeps the states playing
            // however many iterations are run.
            clip->SetWrapMode(kWrapRepeat);
            for (int t = 0; t < transforms; ++t)
            {
                // The path must equal the child's name set above, or the curve finds no transform
                // to bind to.
                const std::string path = "T" + std::to_string(t);
                if (floatCurves)
                {
                    AnimationCurveTpl<float> curve;
                    // Values depend on both clip and child, so the states blend different inputs:
                    // clip 3 moves T5 from 3 to 5.
                    curve.AddKey(KeyframeTpl<float>(0.0f, (float)s));
                    curve.AddKey(KeyframeTpl<float>(1.0f, (float)t));
                    clip->AddFloatCurve(curve, path.c_str(), 4, "m_LocalPosition.x");
                }
                else
                {
                    AnimationCurveTpl<Vector3f> position;
                    position.AddKey(KeyframeTpl<Vector3f>(0.0f, Vector3f((float)s, 0, 0)));
                    position.AddKey(KeyframeTpl<Vector3f>(1.0f, Vector3f(0, (float)t, 0)));
                    clip->AddPositionCurve(position, path.c_str());
                    AnimationCurveTpl<Quaternionf> rotation;
                    rotation.AddKey(KeyframeTpl<Quaternionf>(0.0f, Quaternionf(0, 0, 0, 1)));
                    // A unit quaternion, as 0.36 + 0.64 = 1: a turn of about 74 degrees around y.
                    rotation.AddKey(KeyframeTpl<Quaternionf>(1.0f, Quaternionf(0, 0.6f, 0, 0.8f)));
                    clip->AddQuaternionCurve(rotation, path.c_str());
                }
            }
            clips.push_back(PPtr<AnimationClip>(clip));
        }
        animation->SetClips(clips);
        // Runs after SetClips because the states come from the clips. Each is enabled at full
        // weight so that all of them take part in the blend.
        for (int s = 0; s < animation->GetStateCount(); ++s)
        {
            AnimationState& state = animation->GetStateAtIndex(s);
            state.SetEnabled(true);
            state.SetWeightTargetImmediate(1.0f, false);
        }
    }
    ~Rig() { DestroyObjectHighLevel(root, true); }
};
} // namespace

static void BM_LegacyUpdateAnimation(benchmark::State& state)
{
    Rig rig(8, 60, false);
    double time = 0.0;
    rig.animation->UpdateAnimation(time += 0.016); // binds
    // A second untimed pass lets the timed loop start after the binding pass, at time 0.048.
    rig.animation->UpdateAnimation(time += 0.016);
    long long allocations = 0;
    for (auto _ : state)
    {
        const long long before = EngineAllocationCount();
        rig.animation->UpdateAnimation(time += 0.016);
        allocations += EngineAllocationCount() - before;
    }
    // This is the total over all iterations, not an average per pass.
    state.counters["allocations"] = (double)allocations;
}
BENCHMARK(BM_LegacyUpdateAnimation);

static void BM_LegacyBlend(benchmark::State& state)
{
    const bool generic = state.range(0) != 0;
    Rig rig(32, 200, true);
    // Both blend functions work on what this call prepares, so it has to come before the loop.
    rig.animation->Sample(); // binds and gathers the 32 states
    for (auto _ : state)
    {
        if (generic)
            rig.animation->BlendGeneric();
        else
            rig.animation->BlendOptimized();
    }
    state.SetLabel(generic ? "generic" : "optimized");
}
BENCHMARK(BM_LegacyBlend)->Arg(0)->Arg(1);

static void BM_LegacyBindCurves(benchmark::State& state)
{
    const bool cached = state.range(0) != 0;
    Rig rig(1, 60, true);
    CurveIDLookup lookup;
    AnimationBinder::InitCurveIDLookup(lookup);
    AnimationClip& clip = *rig.animation->GetStateAtIndex(0).GetClip();
    // The curve is taken by reference, so the string pointers handed to CurveID point into the
    // clip and stay valid after the loop body ends.
    for (size_t i = 0; i < clip.GetFloatCurves().size(); ++i)
    {
        AnimationClip::FloatCurve& curve = clip.GetFloatCurves()[i];
        CurveID id(curve.path.c_str(), curve.classID, curve.attribute.c_str(), nullptr, 0);
        id.CalculateHash();
        AnimationBinder::InsertCurveIDIntoLookup(lookup, id);
    }
    // The outputs are declared outside the loop, which keeps their construction out of the timing
    // and hands the same containers to every bind.
    dynamic_array<BoundCurveDeprecated> bound;
    std::vector<Transform*> roots;
    int mask = 0;
    for (auto _ : state)
    {
        // A fresh binder has no type trees: every bind generates the Transform's once.
        AnimationBinder fresh;
        // The local binder is constructed in both modes, so its cost is part of both results. The
        // cached mode uses the shared binder, which outlives the iteration and keeps its type
        // trees.
        AnimationBinder& binder = cached ? GetAnimationBinder() : fresh;
        binder.BindCurves(lookup, rig.root->GetComponentTransform(), bound, roots, mask);
        benchmark::DoNotOptimize(bound.data());
    }
    state.SetLabel(cached ? "cached type trees" : "first bind");
}
BENCHMARK(BM_LegacyBindCurves)->Arg(0)->Arg(1);
