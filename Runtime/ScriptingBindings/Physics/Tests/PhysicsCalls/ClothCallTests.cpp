// The calls of OrvelEngine.Cloth as scripts make them: particles, normals and
// coefficients one per particle, the byte-wide solver frequency, the flags
// carried as floats, the settings, the collider lists and the null tests.

#include "Runtime/Physics/Tests/Managed/PhysicsCallTestSupport.h"

#include <cfloat>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <mono/metadata/exception.h>

#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/SkinnedMeshRenderer.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Physics/CapsuleCollider.h"
#include "Runtime/Physics/Cloth.h"
#include "Runtime/Physics/SphereCollider.h"

namespace
{
// The tests call the methods of the managed Cloth class directly, with arguments in the form the
// native side receives, and compare the component's fields and the PhysX cloth with what was sent.
// The fixture supplies a cube mesh, cloths, colliders and short wrappers around the property
// calls. NewCloth remembers each renderer it adds, and TearDown detaches the cloths from them
// before the base class cleans up. Arrays are read and written in place by element size, so the
// native structs here must match the managed layout.
class ClothCallTest : public PhysicsCallFakeTest
{
protected:
    // The renderers must still exist at this point. A test may destroy a cloth, but destroying its
    // whole game object would leave a dangling pointer in the list.
    void TearDown() override
    {
        for (SkinnedMeshRenderer* renderer : m_ClothRenderers)
            renderer->SetCloth(nullptr);
        m_ClothRenderers.clear();
        PhysicsCallFakeTest::TearDown();
    }

    /// A cube of side 1 as a mesh draws it: four vertices per face (24),
    /// eight distinct corners.
    Mesh* CubeMesh()
    {
        // Corners 0 to 3 lie at z = 0 and corners 4 to 7 at z = 1, in the same order around the
        // square.
        const Vector3f corners[8] = {Vector3f(0, 0, 0), Vector3f(1, 0, 0), Vector3f(1, 1, 0), Vector3f(0, 1, 0),
                                     Vector3f(0, 0, 1), Vector3f(1, 0, 1), Vector3f(1, 1, 1), Vector3f(0, 1, 1)};
        // The corners of each face are ordered so that the cross product of its first two edges
        // points out of the cube. The first face also fixes the particle order that a test relies
        // on.
        const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {3, 7, 6, 2}, {0, 4, 7, 3}, {1, 2, 6, 5}};
        std::vector<Vector3f> positions;
        std::vector<uint32_t> triangles;
        for (const int* face : faces)
        {
            // Taken before the four vertices are added, so it is the index of the first of them: 0
            // for the first face, 4 for the second.
            const uint32_t first = (uint32_t)positions.size();
            for (int k = 0; k < 4; ++k)
                positions.push_back(corners[face[k]]);
            // Splits the face along its diagonal. The second face gives (4, 5, 6) and (4, 6, 7);
            // six faces make 36 indices.
            triangles.insert(triangles.end(), {first, first + 1, first + 2, first, first + 2, first + 3});
        }
        Mesh* mesh = NewObject<Mesh>(ClassTraits_Mesh::kClassID);
        mesh->SetVertices(positions.data(), (unsigned)positions.size());
        // The submesh has to exist before indices are set for submesh 0.
        mesh->SetSubMeshCount(1);
        mesh->SetIndices(triangles.data(), (unsigned)triangles.size(), 0, kPrimitiveTriangles);
        return mesh;
    }

    /// A cloth on a skinned mesh renderer; built from the mesh when one is given.
    Orvel::Cloth& NewCloth(Mesh* mesh)
    {
        Orvel::GameObject& go = NewGameObject("Cloth");
        SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(
            AddComponentUnchecked(go, ClassTraits_SkinnedMeshRenderer::kClassID, nullptr, nullptr));
        Orvel::Cloth* cloth =
            static_cast<Orvel::Cloth*>(AddComponentUnchecked(go, ClassTraits_Cloth::kClassID, nullptr, nullptr));
        // Recorded for cloths without a mesh too, so TearDown treats both kinds alike.
        m_ClothRenderers.push_back(renderer);
        if (mesh != nullptr)
        {
            // The mesh must be on the renderer before Create, which builds the particles from it.
            // Without a mesh Create is not called and the cloth stays unbuilt.
            renderer->SetMesh(mesh);
            cloth->Create();
        }
        return *cloth;
    }

    // Placed before the collider is added, so the collider starts at its final position.
    SphereCollider& NewSphere(const Vector3f& at)
    {
        Orvel::GameObject& go = NewGameObject("Sphere");
        go.GetComponentTransform().SetPosition(at);
        return *static_cast<SphereCollider*>(
            AddComponentUnchecked(go, ClassTraits_SphereCollider::kClassID, nullptr, nullptr));
    }
    CapsuleCollider& NewCapsule(const Vector3f& at)
    {
        Orvel::GameObject& go = NewGameObject("Capsule");
        go.GetComponentTransform().SetPosition(at);
        return *static_cast<CapsuleCollider*>(
            AddComponentUnchecked(go, ClassTraits_CapsuleCollider::kClassID, nullptr, nullptr));
    }

    // Expects no exception, as it has no place to return one; the test of the destroyed cloth
    // calls Engine with an exception argument instead.
    static MonoObject* ClothGet(MonoObject* self, const std::string& property)
    {
        return Engine("Cloth", ("get_" + property).c_str(), {}, self);
    }
    // A value type is passed as the address of a variable of exactly the managed type, so a byte
    // setting needs a uint8_t. References are passed as the object itself.
    static void ClothSet(MonoObject* self, const std::string& property, void* value)
    {
        Engine("Cloth", ("set_" + property).c_str(), {value}, self);
    }
    // The cast is unchecked, so the property must be one that returns an array.
    static MonoArray* ClothArray(MonoObject* self, const char* property)
    {
        return reinterpret_cast<MonoArray*>(ClothGet(self, property));
    }

    /// "<class>: <message>" of a raised exception, "" for none.
    static std::string ClothRaised(MonoObject* exception)
    {
        if (exception == nullptr)
            return std::string();
        // Looked up on the base exception class, which serves whatever class of exception was
        // raised.
        MonoMethod* getMessage = mono_class_get_method_from_name(mono_get_exception_class(), "get_Message", 0);
        MonoObject* inner = nullptr;
        MonoObject* message = mono_runtime_invoke(getMessage, exception, nullptr, &inner);
        // Mono allocates this text; it is copied into the result and then released with mono_free.
        char* text = message != nullptr ? mono_string_to_utf8(reinterpret_cast<MonoString*>(message)) : nullptr;
        const std::string result = ExceptionClass(exception) + ": " + (text != nullptr ? text : "");
        mono_free(text);
        return result;
    }

    // Plain pointers without ownership, kept solely for the detaching in TearDown.
    std::vector<SkinnedMeshRenderer*> m_ClothRenderers;
};

/// The managed ClothSphereColliderPair as native code sees it.
struct ClothCallPair
{
    // The field order has to match the managed struct. Two pointers make the 16 bytes passed as
    // the element size, and stores into an array element go through the collector's write barrier.
    MonoObject* first;
    MonoObject* second;
};
}

// A cloth never built has no particles; a cube of 24 vertices at 8 corners
// has 8 particles, each with one position, one normal and one coefficient.
TEST_F(ClothCallTest, VerticesNormalsAndCoefficientsArePerParticle)
{
    Orvel::Cloth& unbuilt = NewCloth(nullptr);
    MonoObject* none = Wrap(&unbuilt);
    for (const char* property : {"vertices", "normals", "coefficients"})
    {
        MonoArray* array = ClothArray(none, property);
        // An unbuilt cloth answers with an empty array, never with null, so a script can loop over
        // the result.
        ASSERT_NE(nullptr, array) << property;
        EXPECT_EQ(0, scripting_array_length(array)) << property;
    }

    Orvel::Cloth& cloth = NewCloth(CubeMesh());
    ASSERT_NE(nullptr, cloth.GetPxCloth());
    // The mesh repeats each corner in three faces, and building the cloth merges these: 24 / 3 =
    // 8.
    ASSERT_EQ(8u, cloth.m_NumParticles);
    MonoObject* self = Wrap(&cloth);
    MonoArray* vertices = ClothArray(self, "vertices");
    MonoArray* normals = ClothArray(self, "normals");
    MonoArray* coefficients = ClothArray(self, "coefficients");
    ASSERT_EQ(8, scripting_array_length(vertices));
    ASSERT_EQ(8, scripting_array_length(normals));
    ASSERT_EQ(8, scripting_array_length(coefficients));
    // The length says nothing of the element type, which the element sizes used below depend on.
    EXPECT_EQ(TestClass("OrvelEngine", "Vector3"), mono_class_get_element_class(mono_object_get_class((MonoObject*)vertices)));
    EXPECT_EQ(TestClass("OrvelEngine", "ClothSkinningCoefficient"),
              mono_class_get_element_class(mono_object_get_class((MonoObject*)coefficients)));
    for (int i = 0; i < 8; ++i)
    {
        // 12 bytes are the three floats of a vector; the 8 used for a coefficient are its two
        // floats.
        EXPECT_EQ(cloth.m_Vertices[(size_t)i], *static_cast<Vector3f*>(scripting_array_element_ptr(vertices, i, 12))) << i;
        EXPECT_EQ(cloth.m_Normals[(size_t)i], *static_cast<Vector3f*>(scripting_array_element_ptr(normals, i, 12))) << i;
        const ClothConstrainCoefficients* read =
            static_cast<ClothConstrainCoefficients*>(scripting_array_element_ptr(coefficients, i, 8));
        // A newly built cloth starts with both limits at the largest float.
        EXPECT_EQ(FLT_MAX, read->maxDistance) << i;
        EXPECT_EQ(FLT_MAX, read->collisionSphereDistance) << i;
    }
    // Particles in the order the corners first occur: the first face's 0, 3, 2, 1.
    EXPECT_EQ(Vector3f(1, 1, 0), *static_cast<Vector3f*>(scripting_array_element_ptr(vertices, 2, 12)));
}

// The frequency crosses in one byte: 0 is reported and becomes 1, a stored
// 300 reads back as its low 8 bits.
TEST_F(ClothCallTest, SolverFrequencyCrossesInOneByte)
{
    Orvel::Cloth& cloth = NewCloth(CubeMesh());
    MonoObject* self = Wrap(&cloth);
    {
        LogRecorder log;
        uint8_t zero = 0;
        ClothSet(self, "solverFrequency", &zero);
        // Stops the test when nothing was logged, as the next lines read entry 0.
        ASSERT_EQ(1u, log.entries().size());
        EXPECT_EQ("value must be greater than or equal to 1", log.entries()[0].text);
        EXPECT_EQ(kLogModeError, log.entries()[0].mode);
    }
    // The refused 0 is replaced by 1, the lowest value allowed, instead of leaving the old one.
    EXPECT_EQ(1u, cloth.m_SolverFrequency);
    uint8_t byte = 250;
    ClothSet(self, "solverFrequency", &byte);
    EXPECT_EQ(250u, cloth.m_SolverFrequency);
    EXPECT_EQ(250, Unbox<uint8_t>(ClothGet(self, "solverFrequency")));
    // Written straight to the field, because the setter's single byte cannot carry a number above
    // 255.
    cloth.m_SolverFrequency = 300;
    // 300 - 256 = 44.
    EXPECT_EQ(44, Unbox<uint8_t>(ClothGet(self, "solverFrequency")));
}

// Continuous collision and virtual particles cross as floats: anything but
// 0.0 is true, and they read back as 1.0 or 0.0.
TEST_F(ClothCallTest, FlagsCarriedAsFloatsAreTrueForAnythingButZero)
{
    Orvel::Cloth& cloth = NewCloth(CubeMesh());
    MonoObject* self = Wrap(&cloth);
    struct ClothFloatFlag
    {
        const char* property;
        // Reads the field at the time of the call, so one table serves for all the values tried.
        std::function<bool()> stored;
    };
    const ClothFloatFlag flags[] = {
        {"useContinuousCollision", [&] { return cloth.m_UseContinuousCollision; }},
        {"useVirtualParticles", [&] { return cloth.m_UseVirtualParticles; }},
    };
    struct ClothFloatCase
    {
        float in;
        bool on;
    };
    // The first four values alternate between true and false, so a store that did nothing would be
    // noticed. -0.0 compares equal to zero and counts as false, while NaN compares unequal and
    // counts as true.
    const ClothFloatCase cases[] = {{0.5f, true},  {0.0f, false}, {-2.0f, true},
                                    {-0.0f, false}, {std::numeric_limits<float>::quiet_NaN(), true}, {1.0f, true}};
    for (const ClothFloatFlag& flag : flags)
        for (const ClothFloatCase& c : cases)
        {
            float value = c.in;
            ClothSet(self, flag.property, &value);
            EXPECT_EQ(c.on, flag.stored()) << flag.property << " " << c.in;
            // The value itself is not kept: 0.5 and -2 both read back as 1.
            EXPECT_EQ(c.on ? 1.0f : 0.0f, Unbox<float>(ClothGet(self, flag.property))) << flag.property << " " << c.in;
        }
}

// Coefficients of another count than the list's are refused with the error
// (no object) and change nothing; the right count is copied raw.
TEST_F(ClothCallTest, CoefficientsMustMatchTheParticles)
{
    Orvel::Cloth& cloth = NewCloth(CubeMesh());
    MonoObject* self = Wrap(&cloth);
    // One too many, one too few, and 0, which stands for a null array and is treated as a list of
    // no elements.
    for (uintptr_t length : {9u, 7u, 0u})
    {
        LogRecorder log;
        MonoArray* array = length != 0 ? EngineArray("ClothSkinningCoefficient", length) : nullptr;
        Engine("Cloth", "set_coefficients", {array}, self);
        ASSERT_EQ(1u, log.entries().size()) << length;
        EXPECT_EQ("Number of coefficients must match number of vertices!", log.entries()[0].text);
        EXPECT_EQ(kLogModeError, log.entries()[0].mode);
        EXPECT_EQ(0, log.entries()[0].instanceID);
        // The first element still has its starting value, so the refusal came before anything was
        // copied.
        EXPECT_EQ(FLT_MAX, cloth.m_Coefficients[0].maxDistance) << length;
    }
    ASSERT_EQ(8u, cloth.m_Coefficients.size());

    MonoArray* array = EngineArray("ClothSkinningCoefficient", 8);
    for (int i = 0; i < 8; ++i)
    {
        ClothConstrainCoefficients* element =
            static_cast<ClothConstrainCoefficients*>(scripting_array_element_ptr(array, i, 8));
        // Gives each particle its own value, so that a shifted copy would show: element 7 gets 0.5
        // * 7 = 3.5.
        element->maxDistance = 0.5f * (float)i;
        element->collisionSphereDistance = 0.25f;
    }
    LogRecorder log;
    Engine("Cloth", "set_coefficients", {array}, self);
    EXPECT_TRUE(log.entries().empty());
    EXPECT_EQ(3.5f, cloth.m_Coefficients[7].maxDistance);
    EXPECT_EQ(0.25f, cloth.m_Coefficients[0].collisionSphereDistance);

    // A cloth not built takes only an empty list.
    Orvel::Cloth& unbuilt = NewCloth(nullptr);
    LogRecorder unbuiltLog;
    // No particles and no coefficients agree, so this passes without an error.
    Engine("Cloth", "set_coefficients", {EngineArray("ClothSkinningCoefficient", 0)}, Wrap(&unbuilt));
    EXPECT_TRUE(unbuiltLog.entries().empty());
    // The log still holds nothing from the call before, so the single entry counted next belongs
    // to this one.
    Engine("Cloth", "set_coefficients", {EngineArray("ClothSkinningCoefficient", 1)}, Wrap(&unbuilt));
    EXPECT_EQ(1u, unbuiltLog.entries().size());
    EXPECT_TRUE(unbuilt.m_Coefficients.empty());
}

// Every float setting passes through its setter (which clamps) and reads its
// stored field; bytes other than 0 are true; the vectors and the remaining
// calls reach the component.
TEST_F(ClothCallTest, SettingsPassThroughTheirSetters)
{
    Orvel::Cloth& cloth = NewCloth(CubeMesh());
    MonoObject* self = Wrap(&cloth);
    struct ClothFloatSetting
    {
        const char* property;
        float value;
        // The value expected after the setter, which differs from the one sent where the setter
        // clamps.
        float stored;
        std::function<float()> field;
    };
    // Two rows go out of range: a bending stiffness of 2 becomes 1 and a damping of -1 becomes 0.
    // Each follows a valid row for the same property, so the clamped value has to replace another
    // one.
    const ClothFloatSetting settings[] = {
        {"sleepThreshold", 0.3f, 0.3f, [&] { return cloth.m_SleepThreshold; }},
        {"bendingStiffness", 0.4f, 0.4f, [&] { return cloth.m_BendingStiffness; }},
        {"bendingStiffness", 2.0f, 1.0f, [&] { return cloth.m_BendingStiffness; }},
        {"stretchingStiffness", 0.6f, 0.6f, [&] { return cloth.m_StretchingStiffness; }},
        {"damping", 0.2f, 0.2f, [&] { return cloth.m_Damping; }},
        {"damping", -1.0f, 0.0f, [&] { return cloth.m_Damping; }},
        {"friction", 0.7f, 0.7f, [&] { return cloth.m_Friction; }},
        {"collisionMassScale", 1.5f, 1.5f, [&] { return cloth.m_CollisionMassScale; }},
        {"worldVelocityScale", 0.25f, 0.25f, [&] { return cloth.m_WorldVelocityScale; }},
        {"worldAccelerationScale", 0.75f, 0.75f, [&] { return cloth.m_WorldAccelerationScale; }},
    };
    // Covers the whole table, so the count after the loop also shows that the valid values log
    // nothing.
    LogRecorder log;
    for (const ClothFloatSetting& setting : settings)
    {
        float value = setting.value;
        ClothSet(self, setting.property, &value);
        EXPECT_EQ(setting.stored, setting.field()) << setting.property << " " << setting.value;
        EXPECT_EQ(setting.stored, Unbox<float>(ClothGet(self, setting.property))) << setting.property;
    }
    EXPECT_EQ(2u, log.entries().size()) << "the two clamps report";

    // A 2 in place of 1 checks that a flag's byte is tested against zero and not compared with 1.
    uint8_t off = 0, two = 2;
    ClothSet(self, "useGravity", &off);
    EXPECT_FALSE(cloth.m_UseGravity);
    EXPECT_FALSE(Unbox<bool>(ClothGet(self, "useGravity")));
    ClothSet(self, "useGravity", &two);
    EXPECT_TRUE(cloth.m_UseGravity);

    ClothSet(self, "enabled", &off);
    EXPECT_FALSE(cloth.GetEnabled());
    EXPECT_FALSE(Unbox<bool>(ClothGet(self, "enabled")));
    ClothSet(self, "enabled", &two);
    EXPECT_TRUE(cloth.GetEnabled());
    EXPECT_TRUE(Unbox<bool>(ClothGet(self, "enabled")));

    // Self collision is not simulated: false, and setting it does nothing.
    ClothSet(self, "selfCollision", &two);
    EXPECT_FALSE(Unbox<bool>(ClothGet(self, "selfCollision")));

    // The read vector starts with values that match neither setting, so a getter that wrote
    // nothing would fail. Before the second getter it holds the external acceleration, which
    // differs from the random one.
    Vector3f external(0, 0, 5), random(1, 2, 3), read(9, 9, 9);
    Engine("Cloth", "INTERNAL_set_externalAcceleration", {&external}, self);
    Engine("Cloth", "INTERNAL_set_randomAcceleration", {&random}, self);
    EXPECT_EQ(external, cloth.GetExternalAcceleration());
    EXPECT_EQ(random, cloth.GetRandomAcceleration());
    Engine("Cloth", "INTERNAL_get_externalAcceleration", {&read}, self);
    EXPECT_EQ(external, read);
    Engine("Cloth", "INTERNAL_get_randomAcceleration", {&read}, self);
    EXPECT_EQ(random, read);

    uint8_t fadeOut = 0;
    float time = 0.5f;
    Engine("Cloth", "SetEnabledFading", {&fadeOut, &time}, self);
    // Fading out aims at 0, and the time is stored as given.
    EXPECT_EQ(0.0f, cloth.m_EnabledFadingTarget);
    EXPECT_EQ(0.5f, cloth.m_EnabledFadingTime);
    // The cloth is moved first: clearing the motion must take the new position as the last one, so
    // that the move does not count as movement.
    cloth.GetGameObject().GetComponentTransform().SetPosition(Vector3f(3, 0, 0));
    Engine("Cloth", "INTERNAL_CALL_ClearTransformMotion", {self});
    EXPECT_EQ(Vector3f(3, 0, 0), cloth.m_LastRootPosition);
}

// The collider lists store instance IDs (0 for null) and set the colliders
// up at once; reading them gives the managed objects, null for a collider
// that is gone.
TEST_F(ClothCallTest, ColliderListsStoreInstanceIDsAndReadBackManagedObjects)
{
    Orvel::Cloth& cloth = NewCloth(CubeMesh());
    MonoObject* self = Wrap(&cloth);
    SphereCollider& a = NewSphere(Vector3f(0, 3, 0));
    SphereCollider& b = NewSphere(Vector3f(2, 3, 0));
    CapsuleCollider& capsule = NewCapsule(Vector3f(0, -3, 0));

    // A new managed array is zeroed, so the second collider of pair 0 is null without being
    // written.
    MonoArray* pairs = EngineArray("ClothSphereColliderPair", 2);
    ClothCallPair* pair0 = static_cast<ClothCallPair*>(scripting_array_element_ptr(pairs, 0, 16));
    ClothCallPair* pair1 = static_cast<ClothCallPair*>(scripting_array_element_ptr(pairs, 1, 16));
    // Stores a managed reference from native code, so the collector has to be told through the
    // barrier; a plain assignment could hide the reference from it.
    mono_gc_wbarrier_generic_store(&pair0->first, Wrap(&a));
    mono_gc_wbarrier_generic_store(&pair1->first, Wrap(&a));
    mono_gc_wbarrier_generic_store(&pair1->second, Wrap(&b));
    Engine("Cloth", "set_sphereColliders", {pairs}, self);
    ASSERT_EQ(2u, cloth.m_SphereColliders.size());
    EXPECT_EQ(a.GetInstanceID(), cloth.m_SphereColliders[0].first.GetInstanceID());
    // The null half keeps its place in the pair as ID 0.
    EXPECT_EQ(0, cloth.m_SphereColliders[0].second.GetInstanceID());
    EXPECT_EQ(b.GetInstanceID(), cloth.m_SphereColliders[1].second.GetInstanceID());
    // (a, null) is one sphere; (a, b) adds b and the capsule between them.
    EXPECT_EQ(2u, cloth.GetPxCloth()->getNbCollisionSpheres());
    // Sphere a occurs in both pairs but counts once among the two spheres; the one capsule comes
    // from the complete pair.
    EXPECT_EQ(1u, cloth.GetPxCloth()->getNbCollisionCapsules());

    MonoArray* readPairs = ClothArray(self, "sphereColliders");
    ASSERT_EQ(2, scripting_array_length(readPairs));
    const ClothCallPair* read0 = static_cast<ClothCallPair*>(scripting_array_element_ptr(readPairs, 0, 16));
    const ClothCallPair* read1 = static_cast<ClothCallPair*>(scripting_array_element_ptr(readPairs, 1, 16));
    // The getter returns the existing wrapper of the collider, so comparing the pointers is
    // enough.
    EXPECT_EQ(Wrap(&a), read0->first);
    EXPECT_EQ(nullptr, read0->second);
    EXPECT_EQ(Wrap(&b), read1->second);

    // Only (a, null) left: one sphere, no capsule.
    Engine("Cloth", "set_sphereColliders", {EngineArray("ClothSphereColliderPair", 1)}, self);
    ASSERT_EQ(1u, cloth.m_SphereColliders.size());
    // This array was left zeroed, so its one pair is null on both sides. The entry is stored, yet
    // no sphere comes of it.
    EXPECT_EQ(0, cloth.m_SphereColliders[0].first.GetInstanceID());
    EXPECT_EQ(0u, cloth.GetPxCloth()->getNbCollisionSpheres());
    MonoArray* one = EngineArray("ClothSphereColliderPair", 1);
    mono_gc_wbarrier_generic_store(&static_cast<ClothCallPair*>(scripting_array_element_ptr(one, 0, 16))->first, Wrap(&a));
    Engine("Cloth", "set_sphereColliders", {one}, self);
    // A pair with one collider gives a sphere but no capsule, as a capsule needs both ends.
    EXPECT_EQ(1u, cloth.GetPxCloth()->getNbCollisionSpheres());
    EXPECT_EQ(0u, cloth.GetPxCloth()->getNbCollisionCapsules());

    MonoArray* capsules = EngineArray("CapsuleCollider", 2);
    // Entry 1 stays null, to show that it keeps its place in the list.
    Scripting::SetScriptingArrayObjectElementImpl(capsules, 0, Wrap(&capsule));
    Engine("Cloth", "set_capsuleColliders", {capsules}, self);
    ASSERT_EQ(2u, cloth.m_CapsuleColliders.size());
    EXPECT_EQ(capsule.GetInstanceID(), cloth.m_CapsuleColliders[0].GetInstanceID());
    EXPECT_EQ(0, cloth.m_CapsuleColliders[1].GetInstanceID());
    // The null entry adds no capsule, and the (a, null) pair still set adds none either.
    EXPECT_EQ(1u, cloth.GetPxCloth()->getNbCollisionCapsules());
    MonoArray* readCapsules = ClothArray(self, "capsuleColliders");
    ASSERT_EQ(2, scripting_array_length(readCapsules));
    EXPECT_EQ(TestClass("OrvelEngine", "CapsuleCollider"),
              mono_class_get_element_class(mono_object_get_class((MonoObject*)readCapsules)));
    EXPECT_EQ(Wrap(&capsule), Scripting::GetScriptingArrayObjectElementNoRefImpl(readCapsules, 0));
    EXPECT_EQ(nullptr, Scripting::GetScriptingArrayObjectElementNoRefImpl(readCapsules, 1));

    // A destroyed collider reads back as null and keeps its instance ID in the list.
    const int capsuleID = capsule.GetInstanceID();
    DestroyObjectHighLevel(&capsule.GetGameObject());
    readCapsules = ClothArray(self, "capsuleColliders");
    ASSERT_EQ(2, scripting_array_length(readCapsules));
    // The getter looks the object up by its ID, finds none and writes null, while the array keeps
    // its length.
    EXPECT_EQ(nullptr, Scripting::GetScriptingArrayObjectElementNoRefImpl(readCapsules, 0));
    EXPECT_EQ(capsuleID, cloth.m_CapsuleColliders[0].GetInstanceID());
}

// A destroyed cloth raises the null-reference exception with an empty
// message on every call but the two self-collision ones; the collider-list
// setters test their array first.
TEST_F(ClothCallTest, ADestroyedClothRaisesExceptSelfCollisionAndTheNullArrayComesFirst)
{
    Orvel::Cloth& cloth = NewCloth(CubeMesh());
    // The wrapper has to be taken while the cloth lives; afterwards it is a managed object without
    // a native one.
    MonoObject* self = Wrap(&cloth);
    DestroyObjectHighLevel(&cloth);

    MonoObject* exception = nullptr;
    uint8_t on = 1;
    // Neither self-collision call looks for the native cloth, so no exception is raised.
    Engine("Cloth", "get_selfCollision", {}, &exception, self);
    EXPECT_EQ("", ClothRaised(exception));
    Engine("Cloth", "set_selfCollision", {&on}, &exception, self);
    EXPECT_EQ("", ClothRaised(exception));
    EXPECT_FALSE(Unbox<bool>(Engine("Cloth", "get_selfCollision", {}, &exception, self)));

    // The cloth is gone and the array is null at once, so the message shows which of the two is
    // tested first.
    Engine("Cloth", "set_capsuleColliders", {nullptr}, &exception, self);
    EXPECT_EQ("NullReferenceException: capsuleColliders array is null", ClothRaised(exception));
    Engine("Cloth", "set_sphereColliders", {nullptr}, &exception, self);
    EXPECT_EQ("NullReferenceException: sphereColliders array is null", ClothRaised(exception));

    float value = 0.5f;
    uint8_t byte = 3;
    Vector3f vector(1, 2, 3);
    struct ClothDeadCall
    {
        const char* method;
        // Empty for getters that return their value; the INTERNAL_get_ form takes the address to
        // write to.
        std::vector<void*> arguments;
    };
    // The collider-list setters get a real array here, which carries them past the array test to
    // the cloth. set_coefficients gets null and still raises the plain exception, as it looks for
    // the cloth first.
    const ClothDeadCall calls[] = {
        {"get_damping", {}},
        {"set_damping", {&value}},
        {"INTERNAL_get_externalAcceleration", {&vector}},
        {"INTERNAL_set_randomAcceleration", {&vector}},
        {"get_enabled", {}},
        {"set_useGravity", {&byte}},
        {"get_vertices", {}},
        {"get_normals", {}},
        {"set_useContinuousCollision", {&value}},
        {"get_coefficients", {}},
        {"set_coefficients", {nullptr}},
        {"SetEnabledFading", {&byte, &value}},
        {"get_solverFrequency", {}},
        {"set_solverFrequency", {&byte}},
        {"get_capsuleColliders", {}},
        {"set_capsuleColliders", {EngineArray("CapsuleCollider", 1)}},
        {"get_sphereColliders", {}},
        {"set_sphereColliders", {EngineArray("ClothSphereColliderPair", 1)}},
    };
    // Runs over the whole loop and the call after it, so that an error logged by any of them is
    // found at the end.
    LogRecorder log;
    for (const ClothDeadCall& call : calls)
    {
        Engine("Cloth", call.method, call.arguments, &exception, self);
        EXPECT_EQ("NullReferenceException: ", ClothRaised(exception)) << call.method;
    }
    // This form takes the cloth as an ordinary argument, not as the receiver, so it cannot share
    // the loop above.
    Engine("Cloth", "INTERNAL_CALL_ClearTransformMotion", {self}, &exception);
    EXPECT_EQ("NullReferenceException: ", ClothRaised(exception));
    EXPECT_TRUE(log.entries().empty()) << "no coefficient error for a destroyed cloth";
}
