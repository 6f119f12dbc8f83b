#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/class.h>
#include <mono/metadata/image.h>
#include <mono/metadata/loader.h>
#include <mono/metadata/metadata.h>

#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"

namespace
{
// The method implementation flag of an internal call.
constexpr uint32_t kInternalCallImplFlag = 0x1000;
// The token kind of a type definition row.
constexpr uint32_t kTypeDefToken = 0x02000000;

// "Namespace.Class::method" of every internal call the engine assembly
// declares that no native function is registered for.
std::vector<std::string> UnregisteredInternalCalls(MonoImage* image, const char* onlyClass)
{
    std::vector<std::string> missing;
    const int typeCount = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    for (int row = 1; row <= typeCount; ++row)
    {
        MonoClass* klass = mono_class_get(image, kTypeDefToken | row);
        if (klass == nullptr || (onlyClass != nullptr && std::string(mono_class_get_name(klass)) != onlyClass))
            continue;
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(klass, &iterator))
        {
            uint32_t implFlags = 0;
            mono_method_get_flags(method, &implFlags);
            if ((implFlags & kInternalCallImplFlag) == 0)
                continue;
            if (mono_lookup_internal_call(method) == nullptr)
                missing.push_back(std::string(mono_class_get_namespace(klass)) + "." + mono_class_get_name(klass) +
                                  "::" + mono_method_get_name(method));
        }
    }
    return missing;
}

// The managed name of every internal call of the tables, in table order.
std::vector<std::string> TableInternalCalls()
{
    std::vector<std::string> names;
#define ORVEL_ICALL_TABLE "Runtime/ScriptingBindings/Registration/InternalCallTables.inc"
#define ORVEL_ICALL_ENTRY(name, function) names.push_back(name);
#include "Runtime/ScriptingBindings/Core/InternalCallEntries.h"
#undef ORVEL_ICALL_TABLE
    return names;
}

// The class of "Namespace.Class" or of a nested "Namespace.Outer/Inner".
MonoClass* EngineTypeNamed(MonoImage* image, const std::string& type)
{
    const size_t slash = type.find('/');
    const std::string outer = type.substr(0, slash);
    const size_t dot = outer.rfind('.');
    MonoClass* klass = mono_class_from_name(image, outer.substr(0, dot).c_str(), outer.substr(dot + 1).c_str());
    if (klass == nullptr || slash == std::string::npos)
        return klass;
    const std::string inner = type.substr(slash + 1);
    void* iterator = nullptr;
    while (MonoClass* nested = mono_class_get_nested_types(klass, &iterator))
        if (inner == mono_class_get_name(nested))
            return nested;
    return nullptr;
}

// The internal calls of a class named "Namespace.Class::method".
int InternalCallsNamed(MonoImage* image, const std::string& managedName)
{
    const size_t separator = managedName.find("::");
    const std::string type = managedName.substr(0, separator);
    const std::string method = managedName.substr(separator + 2);
    MonoClass* klass = EngineTypeNamed(image, type);
    if (klass == nullptr)
        return 0;
    int count = 0;
    void* iterator = nullptr;
    while (MonoMethod* candidate = mono_class_get_methods(klass, &iterator))
    {
        uint32_t implFlags = 0;
        mono_method_get_flags(candidate, &implFlags);
        count += (implFlags & kInternalCallImplFlag) != 0 && method == mono_method_get_name(candidate);
    }
    return count;
}

int AllInternalCalls(MonoImage* image)
{
    int count = 0;
    const int typeCount = mono_image_get_table_rows(image, MONO_TABLE_TYPEDEF);
    for (int row = 1; row <= typeCount; ++row)
    {
        MonoClass* klass = mono_class_get(image, kTypeDefToken | row);
        void* iterator = nullptr;
        while (MonoMethod* method = klass != nullptr ? mono_class_get_methods(klass, &iterator) : nullptr)
        {
            uint32_t implFlags = 0;
            mono_method_get_flags(method, &implFlags);
            count += (implFlags & kInternalCallImplFlag) != 0;
        }
    }
    return count;
}
}

// The extern declarations of the engine assembly and the native registration
// come from one table: each entry is declared exactly once, and the assembly
// declares no internal call beyond the tables (no hand-written duplicate).
TEST(GeneratedBindings, EveryTableEntryIsDeclaredOnceAndNothingElse)
{
    MonoClass* object = TestClass("OrvelEngine", "Object");
    ASSERT_NE(nullptr, object);
    MonoImage* image = mono_class_get_image(object);
    const std::vector<std::string> names = TableInternalCalls();
    // The engine's tables and the player's own (ApplicationExitBindings.inc,
    // RenderStatisticsBindings.inc, DeviceSkinningBindings.inc).
    EXPECT_EQ(1678u
                  + 63u  // the 2D physics settings, collision control and queries
                  + 86u  // the 2D effectors, constant force and physics material
                  + 194u // the 2D bodies, colliders and joints
                  + 222u // the audio, mixer and mixer group calls
                  + 270u // the particle module, particle, system, renderer and collision-event calls
                  + 71u  // the canvas, canvas group, canvas renderer and rect transform utility calls
                  + 3u   // the avatar builder and runtime animator controller calls
                  + 4u   // the human pose handler calls
                  + 29u  // the movie and web-camera texture calls
                  + 75u  // the legacy particle emitter, animator and renderer calls
                  + 68u  // the navigation agent calls
                  + 54u  // the GUI text, font and text generator calls
                  + 106u // the event, GUI, GUI layout, settings, utility and clip calls
                  + 46u  // the animation, mixer, clip and controller playable calls
                  + 88u  // the clip, legacy animation, animation state and override controller calls
                  + 36u  // the director player, playable and motion calls
                  + 60u  // the GUI style state and style calls
                  + 134u // the Animator calls
                  + 2u   // the animator utility calls
                  + 8u   // the game-service platform's local-user calls
                  + 10u  // the WWW download calls
                  + 6u   // the upload handler calls
                  + 13u  // the download handler calls
                  + 34u  // the web request calls
                  + 15u  // the VR settings, device and input tracking calls
                  + 16u  // the billboard asset and renderer calls
                  + 166u // the system-information, data-object, profiler, crash-report, cursor, leaderboard,
                         // legacy GUI, gradient, gizmo, layer, probe-group, wind-zone and GI calls
                  + 5u   // the procedural material and procedural texture calls
                  + 2u   // the terrain collider calls
                  + 17u  // the terrain asset's heightmap calls
                  + 20u  // the terrain asset's grass, detail-resolution, detail-prototype and detail-layer calls
                  + 6u   // the terrain component's calls
                  + 12u  // the resources, text asset and runtime undo calls
                  + 10u  // the sorting layer, spherical harmonics and colour utility calls
                  + 15u  // the hash, other WWW, log writer and event queue calls
                  + 43u  // the asset bundle, bundle manifest and caching calls
                  + 29u  // the sprite, sprite renderer and sprite data utility calls
                  + 16u  // the compute shader and compute buffer calls
                  + 33u  // the ads, analytics manager, analytics and purchasing settings calls
                  + 32u  // the terrain component's settings
                  + 15u  // the terrain component's light-map, material and specular calls
                  + 4u   // the terrain component's neighbour, flush and active-terrain calls
                  + 24u  // the navigation mesh and path calls
                  + 40u  // the navigation obstacle and off-mesh link calls
                  + 4u   // the procedural visibility, preset and float calls
                  + 36u  // the remaining procedural material and procedural texture calls
                  + 83u  // the QNET configuration wrapper and transport calls
                  + 15u  // the cloud event service calls
                  + 15u  // the cluster network and cluster input calls
                  + 38u  // the terrain asset's user, tree, alphamap and splat calls, the terrain's and the tree's tree calls
                  + 52u  // the legacy networking player, view id, network and bit stream calls
                  + 7u   // the ping, the local address and the public-address test
                  + 9u   // the network view's RPC calls, network instantiate, destroy and view ids, the message info's null view
                  + 12u  // the network view's observed, mode, id, group, scope and lookup calls, the view id's owner calls
                  + 13u  // the master server calls
                  + 21u  // the GUID connect, NAT, facilitator, proxy and connection tester calls
              , names.size());
    std::vector<std::string> notOnce;
    for (const std::string& name : names)
        if (InternalCallsNamed(image, name) != 1)
            notOnce.push_back(name);
    EXPECT_EQ(std::vector<std::string>(), notOnce);
    EXPECT_EQ((int)names.size(), AllInternalCalls(image));
}

TEST(GeneratedBindings, EveryEngineExternIsRegistered)
{
    MonoClass* object = TestClass("OrvelEngine", "Object");
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(std::vector<std::string>(), UnregisteredInternalCalls(mono_class_get_image(object), nullptr));
}
