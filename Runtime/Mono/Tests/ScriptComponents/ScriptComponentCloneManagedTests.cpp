#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

#include <vector>

#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/CloneObject.h"

// Cloning script components: the object model's clone asks the script
// component for its script before it reads the clone's fields.

namespace
{
class ScriptComponentCloneTest : public GameObjectTest
{
protected:
    void TearDown() override
    {
        for (int instanceID : m_Clones)
            DestroyObjectHighLevel(Object::IDToPointer(instanceID), true);
        m_Clones.clear();
        GameObjectTest::TearDown();
    }

    /// Destroys the clone's game object, with its hierarchy, after the test.
    DizoDadurized* KeepClone(DizoDadurized* clone)
    {
        if (clone != nullptr)
            m_Clones.push_back(clone->GetGameObject().GetInstanceID());
        return clone;
    }

private:
    std::vector<int> m_Clones;
};

TEST_F(ScriptComponentCloneTest, AScriptComponentCloneGetsTheSourcesScript)
{
    Orvel::GameObject& gameObject = NewGameObject("Scripted");
    MonoScript* script = NewObject<MonoScript>(ClassTraits_MonoScript::kClassID);
    DizoDadurized* component = static_cast<DizoDadurized*>(
        AddComponentUnchecked(gameObject, ClassTraits_DizoDadurized::kClassID, nullptr, nullptr));
    component->m_Script = script;
    DizoDadurized* clone = KeepClone(static_cast<DizoDadurized*>(CloneObject(*component)));
    ASSERT_NE(nullptr, clone);
    EXPECT_EQ(script->GetInstanceID(), clone->m_Script.GetInstanceID());
    // Awoken on an active game object, the enabled clone is registered.
    EXPECT_TRUE(clone->IsAddedToManager());
}
}
