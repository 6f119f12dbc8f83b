// The scripting manager's map from engine classes to their managed classes
// over the classes of every area, with the runtime started (the map's other
// cases are the runtime's own tests).

#include <gtest/gtest.h>

#include <mono/metadata/class.h>

#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"

namespace
{
MonoClass* Engine(const char* name)
{
    return TestClass("OrvelEngine", name);
}
}

TEST(ScriptingClassMaps, EngineClassesMapToTheirNearestRepresentedAncestor)
{
    ScriptingManager& manager = GetScriptingManager();
    struct Case
    {
        int classID;
        const char* managed;
    };
    const Case cases[] = {
        {0, "Object"},     {1, "GameObject"}, {2, "Component"},  {4, "Transform"},    {8, "Behaviour"},
        {5, "Object"},     // TimeManager: no twin, nor have its managers
        {15, "ParticleEmitter"}, // EllipsoidParticleEmitter -> ParticleEmitter
        {227, "BillboardRenderer"},
        {212, "SpriteRenderer"},
        {114, "DizoDadurized"}, {224, "RectTransform"}, {20, "Camera"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Engine(c.managed), manager.ClassIDToScriptingClass(c.classID)) << c.classID;
    // A represented ancestor maps back to its own ID.
    EXPECT_EQ(0, manager.ClassIDForScriptingClass(Engine("Object")));
    EXPECT_EQ(2, manager.ClassIDForScriptingClass(Engine("Component")));
    EXPECT_EQ(114, manager.ClassIDForScriptingClass(Engine("DizoDadurized")));
    EXPECT_EQ(nullptr, manager.ClassIDToScriptingClass(-1));
    EXPECT_EQ(nullptr, manager.ClassIDToScriptingClass(1 << 20));
    EXPECT_NE(nullptr, gClassIDToClass);
    EXPECT_NE(nullptr, gClassIDToVTable);
}
