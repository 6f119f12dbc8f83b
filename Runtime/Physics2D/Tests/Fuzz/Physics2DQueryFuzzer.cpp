// Fuzz entry of the 2D world queries, whose arguments come from scripts. A
// fixed small world (a box, a circle on a rigidbody, a polygon of two pieces,
// an edge chain and a trigger box, on different layers and depths) answers a
// sequence of queries decoded from the input: each operation is a kind byte,
// a flags byte, a capacity byte, a layer mask and twelve raw floats (any bit
// pattern: NaN, infinities, huge values); a batched cast reads its rays from
// the bytes that follow.
// Properties: no crash or hang; every hit names one of the world's colliders;
// no query writes past the capacity it was given (guard elements after each
// buffer stay untouched) and a count never exceeds it.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "Runtime/Core/Misc/RuntimeInitializeAndCleanup.h"
#include "Runtime/Core/Modules/ModuleRegistration.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/Geometry/Ray.h"
#include "Runtime/Objects/ClassRegistration.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Transform.h"
#include "Runtime/Physics2D/BoxCollider2D.h"
#include "Runtime/Physics2D/CircleCollider2D.h"
#include "Runtime/Physics2D/EdgeCollider2D.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/PolygonCollider2D.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialize/Tests/Fuzz/ObjectReadFuzzSupport.h"

namespace
{
// The values are the kind bytes of stored inputs, taken modulo kQueryKindCount, so inserting or
// reordering entries changes what existing inputs do. The bad-arguments seed loops over the values
// below kBatchIntersect, so kinds that need only the common arguments belong before it.
enum QueryKind
{
    kRaycast,
    kRaycastAll,
    kLinecast,
    kLinecastAll,
    kOverlapPoint,
    kOverlapPointAll,
    kOverlapCircle,
    kOverlapCircleAll,
    kOverlapArea,
    kOverlapAreaAll,
    kGetRayIntersection,
    kGetRayIntersectionAll,
    kInterfaceRaycast,
    kCircleCast,
    kCircleCastAll,
    kBoxCast,
    kBoxCastAll,
    kBatchIntersect,
    kSettings,
    kQueryKindCount
};

// Bounds the work of one input, so a long input cannot pass for a hang.
const int kMaxOperations = 64;
// Capacities run from 0 to 7, as the byte is taken modulo 8. Buffers are sized for the largest
// capacity plus the guards, 9 elements, and a smaller capacity moves the guards forward.
const int kMaxCapacity = 7;
const int kMaxBatchRays = 6;
const int kGuardCount = 2;
const int kFloatCount = 12;

// Filled once by GetQueryWorld and kept for the whole process. The pointers are borrowed from the
// object system and nothing here frees them. The colliders array must list each collider in the
// world, since a hit on one that is missing from it aborts the run.
struct QueryWorld
{
    Physics2DManager* manager;
    Physics2DSettings* settings;
    Collider2D* colliders[5];
};

// The z of the position serves as the object's depth, which the minDepth and maxDepth arguments of
// the queries filter on. The Transform is requested by name in the null-terminated component list,
// so it exists when the position is set.
Orvel::GameObject& NewQueryObject(const char* name, const Vector3f& position, int layer)
{
    Orvel::GameObject& go = CreateGameObject(name, "Transform", nullptr);
    go.GetComponentTransform().SetPosition(position);
    go.SetLayer(layer);
    return go;
}

template<class T>
T& AddQueryCollider(Orvel::GameObject& go)
{
    return *static_cast<T*>(AddComponent(go, T::GetClassIDStatic(), nullptr, nullptr));
}

Polygon2D::TPath QueryFuzzPath(std::initializer_list<Vector2f> points)
{
    Polygon2D::TPath path(kMemDynamicArray);
    path.assign(points.begin(), points.end());
    return path;
}

// Builds the world on the first call and returns the same one afterwards. Setup is costly, and the
// queries are not meant to change the colliders, so inputs share them; only the two query settings
// vary, and the entry point sets those again for each input.
QueryWorld& GetQueryWorld()
{
    static QueryWorld world;
    static bool initialized = false;
    if (initialized)
        return world;
    FuzzEntrySupport::InitializeObjectModelFuzzEntry();
    Orvel::GameObject::InitializeMessageIdentifiers();
    Object::CallInitializeClass();
    Object::CallPostInitializeClass();
    Orvel::GameObject::InitializeMessageHandlers();
    // The engine's start order: the module's manager, then the world state.
    if (GetPhysicsWorld2D() != nullptr)
        CleanupPhysicsManager2D();
    InitializeModule_Physics2D();
    InitializePhysicsManager2D();
    world.settings = static_cast<Physics2DSettings*>(
        Object::Produce(Physics2DSettings::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
    world.settings->Reset();
    // Registers the same settings object that kSettings changes later, so the queries and the
    // fuzzer work on one instance.
    SetManagerPtrInContext(ManagerContext::kPhysics2DSettings, world.settings);
    // Fetched only after InitializePhysicsManager2D above.
    world.manager = GetPhysicsManager2D();

    BoxCollider2D& box = AddQueryCollider<BoxCollider2D>(NewQueryObject("Box", Vector3f(0, 0, 0), 0));
    box.SetSize(Vector2f(2, 2));
    Orvel::GameObject& ballObject = NewQueryObject("Ball", Vector3f(4, 0, 1), 1);
    static_cast<Rigidbody2D*>(AddComponent(ballObject, "Rigidbody2D", nullptr))->Create();
    CircleCollider2D& ball = AddQueryCollider<CircleCollider2D>(ballObject);
    ball.SetRadius(1.0f);
    PolygonCollider2D& pieces = AddQueryCollider<PolygonCollider2D>(NewQueryObject("Pieces", Vector3f(0, 4, -2), 2));
    // The path count comes first so that indices 0 and 1 exist, and RefreshPoly follows once both
    // paths are in place. In world space the pieces cover x from -3 to -2 and from 2 to 3, both at
    // y from 4 to 5, with a gap between them.
    pieces.GetPoly().SetPathCount(2);
    pieces.GetPoly().SetPath(0, QueryFuzzPath({Vector2f(-3, 0), Vector2f(-2, 0), Vector2f(-2, 1), Vector2f(-3, 1)}));
    pieces.GetPoly().SetPath(1, QueryFuzzPath({Vector2f(2, 0), Vector2f(3, 0), Vector2f(3, 1), Vector2f(2, 1)}));
    pieces.RefreshPoly();
    EdgeCollider2D& chain = AddQueryCollider<EdgeCollider2D>(NewQueryObject("Chain", Vector3f(0, -3, 3), 3));
    const Vector2f points[4] = {Vector2f(-6, 0), Vector2f(-2, -1), Vector2f(2, 1), Vector2f(6, 0)};
    chain.SetPoints(points, 4);
    BoxCollider2D& trigger = AddQueryCollider<BoxCollider2D>(NewQueryObject("Trigger", Vector3f(-4, 0, 0), 0));
    trigger.SetSize(Vector2f(1.5f, 3));
    // Makes this collider's hits depend on SetQueriesHitTriggers. It shares layer 0 with the box,
    // so a layer mask cannot tell the two apart.
    trigger.SetIsTrigger(true);
    world.colliders[0] = &box;
    world.colliders[1] = &ball;
    world.colliders[2] = &pieces;
    world.colliders[3] = &chain;
    world.colliders[4] = &trigger;
    // Set last, when all five collider pointers are filled in.
    initialized = true;
    return world;
}

// The text names the property that should hold, so the message printed before the abort reads as
// the broken rule.
void Check(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "2D query property broken: %s\n", what);
    abort();
}

// Compares addresses only and never follows the pointer, so a stray value is reported instead of
// being read through. Null is rejected as well, because none of the known colliders is null.
void CheckCollider(const QueryWorld& world, const Collider2D* collider, const char* what)
{
    for (const Collider2D* known : world.colliders)
        if (collider == known)
            return;
    Check(false, what);
}

const int kGuardInstanceID = 0x5eed;

/// A buffer of capacity hits with guard hits after it.
struct GuardedHits
{
    RaycastHit2D hits[kMaxCapacity + kGuardCount];
    explicit GuardedHits(int capacity) : m_Capacity(capacity)
    {
        // Marks every slot, not just the guards, because where the guards begin depends on the
        // capacity. 12345 is exact as a float, so the later equality test is reliable, and a NaN
        // written over it fails that test too.
        for (RaycastHit2D& hit : hits)
            hit.distance = 12345.0f;
    }
    void CheckAfter(const QueryWorld& world, int count) const
    {
        // Comes first because the loop below indexes hits with count. With a capacity of 0 the
        // only accepted count is 0.
        Check(count >= 0 && count <= m_Capacity, "a count within the capacity");
        for (int i = 0; i < count; ++i)
            CheckCollider(world, hits[i].collider, "a hit names a world collider");
        // For a capacity of 3 this looks at slots 3 and 4. The collider test relies on a
        // default-constructed hit holding null, as the constructor sets only the distance.
        for (int i = m_Capacity; i < m_Capacity + kGuardCount; ++i)
            Check(hits[i].distance == 12345.0f && hits[i].collider == nullptr, "nothing written past the capacity");
    }
    int m_Capacity;
};

void CheckHitArray(const QueryWorld& world, const dynamic_array<RaycastHit2D>& hits, int count)
{
    // The sign is tested before the cast, since a negative count would turn into a huge size_t.
    Check(count >= 0 && (size_t)count == hits.size(), "the count is the array's");
    for (const RaycastHit2D& hit : hits)
        CheckCollider(world, hit.collider, "a hit names a world collider");
}

void CheckColliderArray(const QueryWorld& world, const dynamic_array<Collider2D*>& found, int count)
{
    Check(count >= 0 && (size_t)count == found.size(), "the count is the array's");
    for (const Collider2D* collider : found)
        CheckCollider(world, collider, "a found collider is a world collider");
}

float ReadQueryFloat(FuzzEntrySupport::InputCursor& input)
{
    // A braced list evaluates its elements from left to right, so the bytes keep their input
    // order; as arguments of a function call they would have no fixed order.
    uint8_t bytes[4] = {input.Byte(), input.Byte(), input.Byte(), input.Byte()};
    float value;
    // Copies the bits instead of converting a number, so NaN payloads, infinities and denormals
    // all reach the queries. The byte order is the machine's own, matching how the seeds are
    // written.
    memcpy(&value, bytes, 4);
    return value;
}

int32_t ReadQueryInt(FuzzEntrySupport::InputCursor& input)
{
    uint8_t bytes[4] = {input.Byte(), input.Byte(), input.Byte(), input.Byte()};
    int32_t value;
    memcpy(&value, bytes, 4);
    return value;
}

// The ray data follows the operation's common arguments: a count byte, a limit byte and then seven
// floats, 28 bytes, for each ray. The twelve common floats are read by RunOperation but not used
// here.
void RunBatch(const QueryWorld& world, FuzzEntrySupport::InputCursor& input, int capacity, uint32_t mask)
{
    // Gives 0 to 6 rays, so an empty batch is tested too.
    const int rayCount = input.Byte() % (kMaxBatchRays + 1);
    // Read as signed to reach negative limits: the byte 255 becomes -1. The check on the limit
    // below is skipped for those.
    const int limit = (int8_t)input.Byte();
    dynamic_array<BatchedRaycast, 4> rays(kMemTempAlloc);
    for (int i = 0; i < rayCount; ++i)
    {
        BatchedRaycast ray;
        // Numbers the rays by position, which lets the results be tested against rayCount.
        ray.index = (uint32_t)i;
        ray.from = Vector3f(ReadQueryFloat(input), ReadQueryFloat(input), ReadQueryFloat(input));
        ray.to = Vector3f(ReadQueryFloat(input), ReadQueryFloat(input), ReadQueryFloat(input));
        ray.radius = ReadQueryFloat(input);
        rays.push_back(ray);
    }
    BatchedRaycastResult guard;
    // Larger than any ray index, so a slot that is counted but was never written fails the ray
    // test below. Its collider ID would have to match a world collider to pass the other test.
    guard.rayIndex = 0xA5A5A5A5u;
    guard.point = guard.normal = Vector3f(-1.5f, -2.5f, -3.5f);
    guard.colliderInstanceID = guard.bodyInstanceID = kGuardInstanceID;
    BatchedRaycastResult storage[kMaxCapacity + kGuardCount];
    for (BatchedRaycastResult& result : storage)
        result = guard;
    dynamic_array<BatchedRaycastResult, 4> results(kMemTempAlloc);
    // Lets the array use the stack buffer with a size of capacity, which puts the guard elements
    // directly behind its end. storage must outlive results, and does, being declared first.
    results.assign_external(storage, (size_t)capacity);
    const int count = world.manager->BatchIntersect(rays, results, mask, limit);
    // The smallest of the bounds wins: four rays with room for two allow at most 2 results.
    Check(count >= 0 && count <= capacity && count <= rayCount, "a batch writes at most one result per slot and ray");
    // The result that reaches the limit still counts, hence the + 1: a limit of 0 allows one
    // result, a limit of 5 allows six.
    Check(limit < 0 || count <= limit + 1, "a batch stops after the result at its limit");
    // Catches a batch that moved to a larger allocation. Its extra results would land elsewhere,
    // and the guards in storage would look untouched.
    Check(results.size() == (size_t)capacity && results.data() == storage, "the results array is not grown");
    for (int i = 0; i < count; ++i)
    {
        bool known = false;
        // Results carry instance IDs instead of pointers, so the known colliders are searched by
        // ID.
        for (const Collider2D* collider : world.colliders)
            known = known || collider->GetInstanceID() == storage[i].colliderInstanceID;
        Check(known, "a batch result names a world collider");
        Check(storage[i].rayIndex < (uint32_t)rayCount, "a batch result names one of the rays");
    }
    // Every field set in the guard is compared, so a write that touches just one of them is still
    // noticed.
    for (int i = capacity; i < capacity + kGuardCount; ++i)
        Check(storage[i].rayIndex == guard.rayIndex && storage[i].point == guard.point &&
                  storage[i].normal == guard.normal && storage[i].colliderInstanceID == kGuardInstanceID &&
                  storage[i].bodyInstanceID == kGuardInstanceID,
              "nothing written past the batch's results");
}

// Each operation takes 55 bytes before any batch data: three single bytes, four of mask and 48 of
// floats. All of them are read whatever the kind, so changing a kind byte between two kinds
// without extra data leaves the later operations aligned.
void RunOperation(const QueryWorld& world, FuzzEntrySupport::InputCursor& input)
{
    // There are 19 kinds, so a byte of 20 selects kRaycastAll.
    const QueryKind kind = (QueryKind)(input.Byte() % kQueryKindCount);
    const uint8_t flags = input.Byte();
    const int capacity = input.Byte() % (kMaxCapacity + 1);
    const int mask = ReadQueryInt(input);
    float f[kFloatCount];
    for (float& value : f)
        value = ReadQueryFloat(input);
    const bool force = (flags & 1) != 0;
    // The floats are shared out once for all kinds, and some serve twice: f[0] and f[1] are both
    // the point a and the x and y of the 3D direction, while f[8] and f[9] belong to the 3D origin
    // and also to the box casts.
    const Vector2f a(f[0], f[1]), b(f[2], f[3]);
    const float scalar = f[4], angle = f[5], minDepth = f[6], maxDepth = f[7];
    const Vector3f origin(f[8], f[9], f[10]), direction(f[0], f[1], f[11]);
    Physics2DManager& manager = *world.manager;
    GuardedHits guarded(capacity);
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    dynamic_array<Collider2D*> found(kMemTempAlloc);
    switch (kind)
    {
        case kRaycast:
            // The query runs while the arguments are evaluated, so the buffer is already filled
            // when CheckAfter looks at it. The pointer stays valid at capacity 0, where the first
            // two slots are the guards.
            guarded.CheckAfter(world, manager.Raycast(a, b, scalar, mask, minDepth, maxDepth, force, guarded.hits,
                                                      capacity));
            break;
        case kRaycastAll:
            // hits is passed to the check by reference, so the check sees what the query put in,
            // although hits stands before the query in the argument list.
            CheckHitArray(world, hits, manager.RaycastAll(a, b, scalar, mask, minDepth, maxDepth, force, hits));
            break;
        case kLinecast:
            guarded.CheckAfter(world,
                               manager.Linecast(a, b, mask, minDepth, maxDepth, force, guarded.hits, capacity));
            break;
        case kLinecastAll:
            CheckHitArray(world, hits, manager.LinecastAll(a, b, mask, minDepth, maxDepth, force, hits));
            break;
        case kOverlapPoint:
            // Finding nothing is a valid answer, so null is skipped here rather than handed to
            // CheckCollider, which would abort on it.
            if (Collider2D* collider = manager.OverlapPoint(a, mask, minDepth, maxDepth))
                CheckCollider(world, collider, "the point's collider");
            break;
        case kOverlapPointAll:
            CheckColliderArray(world, found, manager.OverlapPointAll(a, mask, minDepth, maxDepth, found));
            break;
        case kOverlapCircle:
            if (Collider2D* collider = manager.OverlapCircle(a, scalar, mask, minDepth, maxDepth))
                CheckCollider(world, collider, "the circle's collider");
            break;
        case kOverlapCircleAll:
            CheckColliderArray(world, found, manager.OverlapCircleAll(a, scalar, mask, minDepth, maxDepth, found));
            break;
        case kOverlapArea:
            if (Collider2D* collider = manager.OverlapArea(a, b, mask, minDepth, maxDepth))
                CheckCollider(world, collider, "the area's collider");
            break;
        case kOverlapAreaAll:
            CheckColliderArray(world, found, manager.OverlapAreaAll(a, b, mask, minDepth, maxDepth, found));
            break;
        case kGetRayIntersection:
            guarded.CheckAfter(world,
                               manager.GetRayIntersection(origin, direction, scalar, mask, guarded.hits, capacity));
            break;
        case kGetRayIntersectionAll:
            CheckHitArray(world, hits, manager.GetRayIntersectionAll(origin, direction, scalar, mask, hits));
            break;
        case kInterfaceRaycast:
        {
            RaycastHit2D hit;
            // The cast selects the Raycast of the interface, which takes a Ray and fills a single
            // hit. The hit is examined only when the call reports one.
            if (static_cast<IPhysics2D&>(manager).Raycast(Ray(origin, direction), scalar, mask, hit))
            {
                CheckCollider(world, hit.collider, "the ray's collider");
                Check(manager.GetGameObjectForRaycastHit(hit) != nullptr, "a hit has a game object");
            }
            break;
        }
        case kCircleCast:
            // Here f[5], called angle, goes in as the cast's distance; a circle has no use for a
            // rotation.
            guarded.CheckAfter(world, manager.CircleCast(a, scalar, b, angle, mask, minDepth, maxDepth, guarded.hits,
                                                         capacity));
            break;
        case kCircleCastAll:
            CheckHitArray(world, hits, manager.CircleCastAll(a, scalar, b, angle, mask, minDepth, maxDepth, hits));
            break;
        case kBoxCast:
            // The box takes its height from f[8] and its distance from f[9], because scalar
            // already is the width and f[5] really is the angle.
            guarded.CheckAfter(world, manager.BoxCast(a, Vector2f(scalar, f[8]), angle, b, f[9], mask, minDepth,
                                                      maxDepth, guarded.hits, capacity));
            break;
        case kBoxCastAll:
            CheckHitArray(world, hits, manager.BoxCastAll(a, Vector2f(scalar, f[8]), angle, b, f[9], mask, minDepth,
                                                          maxDepth, hits));
            break;
        case kBatchIntersect:
            RunBatch(world, input, capacity, (uint32_t)mask);
            break;
        case kSettings:
            // Lasts for the remaining operations of this input. Bit 1 controls triggers and bit 2
            // starting inside colliders, so flags of 6 turn both on and 0 turns both off. Bit 0 is
            // left to force.
            world.settings->SetQueriesHitTriggers((flags & 2) != 0);
            world.settings->SetQueriesStartInColliders((flags & 4) != 0);
            break;
        // The modulo above never yields this value; the case completes the switch over the enum.
        case kQueryKindCount:
            break;
    }
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QueryWorld& world = GetQueryWorld();
    // The world outlives the input, so settings left by an earlier kSettings would change what
    // this one does, and a crash could not be reproduced from its input alone.
    world.settings->SetQueriesHitTriggers(true);
    world.settings->SetQueriesStartInColliders(true);
    FuzzEntrySupport::InputCursor input(data, size);
    // The end is tested between operations only, so the last one may run out of bytes while it is
    // being read.
    for (int operation = 0; operation < kMaxOperations && !input.AtEnd(); ++operation)
        RunOperation(world, input);
    return 0;
}

namespace
{
/// One operation's bytes, as RunOperation reads them.
void AppendQueryOperation(dynamic_array<uint8_t>& seed, QueryKind kind, uint8_t flags, uint8_t capacity, int32_t mask,
                          std::initializer_list<float> values)
{
    seed.push_back((uint8_t)kind);
    seed.push_back(flags);
    seed.push_back(capacity);
    const uint8_t* maskBytes = reinterpret_cast<const uint8_t*>(&mask);
    seed.insert(seed.end(), maskBytes, maskBytes + 4);
    int written = 0;
    for (float value : values)
    {
        // With more than twelve values the extra ones are dropped. The increment has then already
        // taken written to 13, so the padding loop below does not run.
        if (written++ == kFloatCount)
            break;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
        seed.insert(seed.end(), bytes, bytes + 4);
    }
    // Pads with zeros to twelve floats, so a short or empty list still makes a full 55-byte
    // operation and the next one starts where RunOperation expects it.
    for (; written < kFloatCount; ++written)
    {
        const float zero = 0.0f;
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&zero);
        seed.insert(seed.end(), bytes, bytes + 4);
    }
}

// Appends exactly what it is given, without padding. For a batch that has to be seven floats per
// ray and as many rays as the count byte says, or the following operation is read from the wrong
// place.
void AppendQueryFloats(dynamic_array<uint8_t>& seed, std::initializer_list<float> values)
{
    for (float value : values)
    {
        const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&value);
        seed.insert(seed.end(), bytes, bytes + 4);
    }
}
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Every kind once with values that meet the world: a ray and a line
    // through it, overlaps at the box, a 3D ray down the z axis, casts along x.
    dynamic_array<uint8_t> all(kMemTempAlloc);
    AppendQueryOperation(all, kRaycast, 1, 3, -1, {-8, 0, 1, 0, 20, 0, -inf, inf});
    // Has an infinite distance, and its capacity stays 0 because the variants that fill an array
    // do not use it.
    AppendQueryOperation(all, kRaycastAll, 0, 0, -1, {-8, 0.5f, 1, 0, inf, 0, -inf, inf});
    AppendQueryOperation(all, kLinecast, 0, 2, -1, {-8, 0, 8, 4, 0, 0, -10, 10});
    // A line of no length, with a minimum depth above the maximum.
    AppendQueryOperation(all, kLinecastAll, 1, 0, -1, {0, 0, 0, 0, 0, 0, 5, -5});
    AppendQueryOperation(all, kOverlapPoint, 0, 0, -1, {0, 0, 0, 0, 0, 0, -inf, inf});
    AppendQueryOperation(all, kOverlapPointAll, 0, 0, -1, {-4, 0, 0, 0, 0, 0, -inf, inf});
    AppendQueryOperation(all, kOverlapCircle, 0, 0, -1, {2, 0, 0, 0, 1.5f, 0, -inf, inf});
    // The mask 15 sets bits 0 to 3, the four layers the world uses.
    AppendQueryOperation(all, kOverlapCircleAll, 0, 0, 15, {0, -3, 0, 0, 2, 0, -inf, inf});
    // The corners are given in reverse, upper right first.
    AppendQueryOperation(all, kOverlapArea, 0, 0, -1, {5, 5, -5, -5, 0, 0, -inf, inf});
    AppendQueryOperation(all, kOverlapAreaAll, 0, 0, -1, {-6, -4, 6, 5, 0, 0, -inf, inf});
    // The last four values make the origin (0, 0, -10), and the direction is (0, 0, 1) from f[0],
    // f[1] and f[11], so the ray runs along z into the box.
    AppendQueryOperation(all, kGetRayIntersection, 0, 2, -1, {0, 0, 0, 0, inf, 0, 0, 0, 0, 0, -10, 1});
    AppendQueryOperation(all, kGetRayIntersectionAll, 0, 0, -1, {0.1f, 0, 0, 0, 30, 0, 0, 0, 0, 0, -10, 1});
    // The origin is (4, 0, -10) here, which aims the ray at the ball.
    AppendQueryOperation(all, kInterfaceRaycast, 0, 0, -1, {0, 0, 0, 0, 100, 0, 0, 0, 4, 0, -10, 1});
    AppendQueryOperation(all, kCircleCast, 0, 4, -1, {-8, 0, 1, 0, 0.5f, 20, -inf, inf});
    AppendQueryOperation(all, kCircleCastAll, 0, 0, -1, {-8, 0.2f, 1, 0.1f, 0.25f, inf, -inf, inf});
    AppendQueryOperation(all, kBoxCast, 0, 4, -1, {-8, 0, 1, 0, 4, 90, -inf, inf, 1, 20});
    AppendQueryOperation(all, kBoxCastAll, 0, 0, -1, {0, 8, 0, -1, 1, 30, -inf, inf, 2, 20});
    // Flags of 0 turn both settings off, so the two queries after it run with triggers ignored and
    // without hits on colliders they start in. The circle cast starts at the centre of the box to
    // meet the second case.
    AppendQueryOperation(all, kSettings, 0, 0, 0, {});
    AppendQueryOperation(all, kRaycastAll, 0, 0, -1, {-8, 0, 1, 0, 20, 0, -inf, inf});
    AppendQueryOperation(all, kCircleCastAll, 0, 0, -1, {0, 0, 1, 0, 0.5f, 10, -inf, inf});
    FuzzEntrySupport::WriteSeed(folder, "every-query", all);

    // Batches: more hitting rays than room, a limit of 0, a thin ray.
    dynamic_array<uint8_t> batch(kMemTempAlloc);
    // Has room for 2 results. The next two bytes are the ray count, 4, and the limit, 5, so the
    // capacity is what stops this batch.
    AppendQueryOperation(batch, kBatchIntersect, 0, 2, -1, {});
    batch.push_back(4);
    batch.push_back(5);
    AppendQueryFloats(batch, {-8, 0, 0, 8, 0, 3, 0.1f});
    AppendQueryFloats(batch, {-8, 0.5f, 0, 8, 0.5f, 0, 0.2f});
    AppendQueryFloats(batch, {-8, 0, 0, 8, 0, 0, 0.0001f});
    // Starts and ends at the same point, inside the ball.
    AppendQueryFloats(batch, {4, 0, 0, 4, 0, 0, 0.3f});
    // Now there is room for 7 and the limit byte is 0, so at most one of the three rays may give a
    // result.
    AppendQueryOperation(batch, kBatchIntersect, 0, 7, -1, {});
    batch.push_back(3);
    batch.push_back(0);
    AppendQueryFloats(batch, {-8, 0, 0, 8, 0, 3, 0.1f});
    // Runs at the height of the two polygon pieces, which lie at y from 4 to 5.
    AppendQueryFloats(batch, {-8, 4.5f, 0, 8, 4.5f, 0, 0.1f});
    AppendQueryFloats(batch, {nan, 0, 0, 8, 0, 3, 0.1f});
    FuzzEntrySupport::WriteSeed(folder, "batches", batch);

    // Non-finite and extreme arguments for every kind.
    dynamic_array<uint8_t> bad(kMemTempAlloc);
    // Stops before kBatchIntersect, which would take its count, limit and rays from the bytes of
    // the next operation.
    for (int kind = 0; kind < kBatchIntersect; ++kind)
    {
        AppendQueryOperation(bad, (QueryKind)kind, 1, 7, -1, {nan, 0, 1, nan, nan, nan, nan, 5, nan, 0, 0, 1});
        AppendQueryOperation(bad, (QueryKind)kind, 0, 7, -1, {inf, -inf, inf, 0, inf, inf, -inf, inf, inf, 0, 0, inf});
        // Each value fits a float, but the difference between 3e38 and -3e38 is 6e38 and overflows
        // to infinity, so finite input still leads to non-finite results inside a query.
        AppendQueryOperation(bad, (QueryKind)kind, 1, 1, -1,
                             {3e38f, -3e38f, -3e38f, 3e38f, 3e38f, 1e30f, -3e38f, 3e38f, 3e38f, 1, -3e38f, 3e38f});
        // The opposite end: 1e-30 squared is too small for a float and becomes 0, so a direction
        // that is not zero can have a squared length of zero. The mask of 0 also selects no layer.
        AppendQueryOperation(bad, (QueryKind)kind, 0, 5, 0, {1e-30f, 0, 0, 1e-30f, 1e-6f, 0, 0, 0, 0, 0, 0, 1e-7f});
    }
    FuzzEntrySupport::WriteSeed(folder, "bad-arguments", bad);
}
