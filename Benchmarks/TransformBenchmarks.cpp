// Transform hot paths: the world position of a 30-deep chain against a
// hand-written loop over the same values; the world matrices of 1,000 siblings
// after their father moved (one father refill plus one product per sibling)
// against a fully cached pass; a change notification over 10,000
// Transforms that nobody listens to; and Euler-angle writes to 10,000
// Transforms, at one angle and at an angle each.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Player/RegisterAllClasses.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/ObjectDestruction.h"
#include "Runtime/Objects/Transform.h"

namespace
{
/// The class registry as start-up leaves it, unless another benchmark set it up already.
void EnsureClassesRegistered()
{
    RegisterRuntimeInitializeAndCleanup::ExecuteInitializations();
    if (Object::ClassIDToRTTI(ClassTraits_Transform::kClassID) == nullptr)
    {
        RegisterAllClasses();
        Object::InitializeAllClasses();
    }
}

/// Transforms without game objects: nothing listens, nothing is dispatched.
class TransformForest
{
public:
    ~TransformForest()
    {
        for (Transform* t : m_All)
        {
            t->m_Children.clear();
            t->m_Father = nullptr;
        }
        for (Transform* t : m_All)
            DestroySingleObject(t);
    }

    Transform* Add(Transform* father, float seed)
    {
        Transform* t = static_cast<Transform*>(
            Object::Produce(ClassTraits_Transform::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        t->Reset();
        t->m_LocalPosition = Vector3f(0.1f * seed, 1.0f, -0.5f);
        t->m_LocalRotation = Quaternionf(0.0f, std::sin(0.01f * seed), 0.0f, std::cos(0.01f * seed));
        t->m_LocalScale = Vector3f(1.0f, 1.0f + 0.001f * seed, 1.0f);
        t->RecalculateTransformType();
        if (father != nullptr)
        {
            t->m_Father = father;
            father->m_Children.push_back(ImmediatePtr<Transform>(t));
        }
        m_All.push_back(t);
        return t;
    }

private:
    std::vector<Transform*> m_All;
};

const int kChainDepth = 30;

void BM_GetPositionOfA30DeepChain(benchmark::State& state)
{
    EnsureClassesRegistered();
    TransformForest forest;
    Transform* leaf = nullptr;
    for (int i = 0; i < kChainDepth; ++i)
        leaf = forest.Add(leaf, (float)i);
    for (auto _ : state)
        benchmark::DoNotOptimize(leaf->GetPosition());
}

/// The same chain as plain arrays, composed by a loop written out by hand.
void BM_GetPositionHandWrittenLoop(benchmark::State& state)
{
    struct Level
    {
        Quaternionf rotation;
        Vector3f position;
        Vector3f scale;
    };
    std::vector<Level> chain;
    for (int i = 0; i < kChainDepth; ++i)
    {
        const float seed = (float)i;
        chain.push_back(Level{Quaternionf(0.0f, std::sin(0.01f * seed), 0.0f, std::cos(0.01f * seed)),
                              Vector3f(0.1f * seed, 1.0f, -0.5f), Vector3f(1.0f, 1.0f + 0.001f * seed, 1.0f)});
    }
    for (auto _ : state)
    {
        Vector3f p = chain.back().position;
        for (int i = kChainDepth - 2; i >= 0; --i)
        {
            const Level& l = chain[(size_t)i];
            const Quaternionf& q = l.rotation;
            const Vector3f v(p.x * l.scale.x, p.y * l.scale.y, p.z * l.scale.z);
            const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
            const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2, xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
            const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
            p = Vector3f((1.0f - (yy + zz)) * v.x + (xy - wz) * v.y + (xz + wy) * v.z + l.position.x,
                         (xy + wz) * v.x + (1.0f - (xx + zz)) * v.y + (yz - wx) * v.z + l.position.y,
                         (xz - wy) * v.x + (yz + wx) * v.y + (1.0f - (xx + yy)) * v.z + l.position.z);
        }
        benchmark::DoNotOptimize(p);
    }
}

const int kSiblingCount = 1000;

void SiblingMatrices(benchmark::State& state, bool fatherMoves)
{
    EnsureClassesRegistered();
    TransformForest forest;
    Transform* grandfather = forest.Add(nullptr, 1.0f);
    Transform* father = forest.Add(grandfather, 2.0f);
    std::vector<Transform*> siblings;
    for (int i = 0; i < kSiblingCount; ++i)
        siblings.push_back(forest.Add(father, (float)i));
    Matrix4x4f world;
    for (Transform* sibling : siblings)
        sibling->CalculateTransformMatrix(world);
    for (auto _ : state)
    {
        if (fatherMoves)
        {
            state.PauseTiming();
            father->SetCacheDirty();
            state.ResumeTiming();
        }
        for (Transform* sibling : siblings)
        {
            sibling->CalculateTransformMatrix(world);
            benchmark::DoNotOptimize(world);
        }
    }
    state.SetItemsProcessed(state.iterations() * kSiblingCount);
}

void BM_SiblingMatricesAfterTheirFatherMoved(benchmark::State& state)
{
    SiblingMatrices(state, true);
}

void BM_SiblingMatricesFullyCached(benchmark::State& state)
{
    SiblingMatrices(state, false);
}

void BM_SendTransformChangedOver10000Transforms(benchmark::State& state)
{
    EnsureClassesRegistered();
    TransformForest forest;
    std::vector<Transform*> all;
    all.push_back(forest.Add(nullptr, 0.0f));
    // Four children per Transform, breadth first.
    for (int i = 1; i < 10000; ++i)
        all.push_back(forest.Add(all[(size_t)(i - 1) / 4], (float)i));
    for (auto _ : state)
        all[0]->SendTransformChanged(Transform::kChangedPosition);
    state.SetItemsProcessed(state.iterations() * (int64_t)all.size());
}

/// A turn about the vertical axis written as Euler angles to 10,000 root
/// Transforms, each frame's angle one step on: all of them at the frame's
/// angle (objects turned together, as the sample's spinners are), or each at
/// an angle of its own (every write converts).
void EulerWritesOver10000Transforms(benchmark::State& state, bool sameAngle)
{
    EnsureClassesRegistered();
    TransformForest forest;
    std::vector<Transform*> all;
    for (int i = 0; i < 10000; ++i)
        all.push_back(forest.Add(nullptr, (float)i));
    float angle = 0.0f;
    for (auto _ : state)
    {
        angle += 0.9f;
        if (angle >= 360.0f)
            angle -= 360.0f;
        float own = angle;
        for (Transform* t : all)
        {
            if (!sameAngle)
                own += 0.0137f;
            t->SetLocalEulerAngles(Vector3f(0.0f, own, 0.0f), math::kOrderZXY);
        }
    }
    state.SetItemsProcessed(state.iterations() * (int64_t)all.size());
}

void BM_EulerWritesOver10000TransformsAtOneAngle(benchmark::State& state)
{
    EulerWritesOver10000Transforms(state, true);
}

void BM_EulerWritesOver10000TransformsAtTheirOwnAngles(benchmark::State& state)
{
    EulerWritesOver10000Transforms(state, false);
}
}

BENCHMARK(BM_GetPositionOfA30DeepChain);
BENCHMARK(BM_GetPositionHandWrittenLoop);
BENCHMARK(BM_SiblingMatricesAfterTheirFatherMoved)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SiblingMatricesFullyCached)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SendTransformChangedOver10000Transforms)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EulerWritesOver10000TransformsAtOneAngle)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EulerWritesOver10000TransformsAtTheirOwnAngles)->Unit(benchmark::kMicrosecond);
