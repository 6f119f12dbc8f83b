#include "Runtime/Player/Tests/AwakeFromLoadQueueFixture.h"

#include <cstring>

#include "Runtime/FileIO/AsyncReadManager.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/NamedObject.h"
#include "Runtime/Objects/ObjectLookup.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/ScriptComponentHooks.h"
#include "Runtime/Serialize/Tests/PersistentManagerDouble.h"
#include "Runtime/Serialize/Tests/SerializedFileTestSupport.h"

// How loading treats script components and their scripts: the awake order by
// execution order and what a script component with another layout reports.
// Serialization asks the script component class for these through its hooks.

namespace
{
using awakequeuetest::Recorder;

/// A script component whose awakes go into the journal.
class RecordingScript : public DizoDadurized
{
public:
    explicit RecordingScript(const std::string& journalTag)
        : DizoDadurized(kMemBaseObject, kCreateObjectDefault), tag(journalTag)
    {
    }
    void AwakeFromLoad(AwakeFromLoadMode) override { Journal().push_back("awake " + tag); }
    std::string tag;
};

class AwakeFromLoadQueueTest : public awakequeuetest::AwakeFromLoadQueueTest
{
protected:
    /// A script component running a script of executionOrder.
    RecordingScript* NewScript(const std::string& tag, int executionOrder)
    {
        MonoScript* script = NewObject<MonoScript>(ClassTraits_MonoScript::kClassID);
        script->m_ExecutionOrder = executionOrder;
        RecordingScript* behaviour = static_cast<RecordingScript*>(
            Object::AllocateAndAssignInstanceID(ORVEL_NEW(RecordingScript, kMemBaseObject)(tag)));
        Track(behaviour);
        behaviour->m_Script = PPtr<MonoScript>(script);
        return behaviour;
    }
};

TEST_F(AwakeFromLoadQueueTest, AGroupAwakesManagersAssetsPhysicsComponentsAndScriptsInThatOrder)
{
    AwakeFromLoadQueue queue(kMemTempAlloc);
    Object* objects[] = {
        NewScript("behaviour", 0),
        NewRecorder<Orvel::Component>(4, "transform"),
        NewRecorder<Orvel::Component>(1, "gameobject"),
        NewRecorder<Orvel::Component>(54, "rigidbody"),
        NewRecorder<Orvel::Component>(61, "collider2d"),
        NewRecorder<NamedObject>(21, "material"),
        NewRecorder<GlobalGameManager>(5, "manager"),
    };
    for (Object* object : objects)
        queue.Add(*object);

    queue.AwakeFromLoad(kActivateAwakeFromLoad, false);
    const std::vector<std::string> expected = {"awake manager 8",   "awake material 8",   "awake rigidbody 8",
                                               "awake collider2d 8", "awake transform 8", "awake gameobject 8",
                                               "awake behaviour"};
    EXPECT_EQ(expected, Journal());

    // The persistent manager's path takes each queue in instance-ID order instead:
    // the game object, made later, has the lower ID.
    Journal().clear();
    queue.PersistentManagerAwakeFromLoad();
    const std::vector<std::string> loaded = {"awake manager 3",   "awake material 3",   "awake rigidbody 3",
                                             "awake collider2d 3", "awake gameobject 3", "awake transform 3",
                                             "awake behaviour"};
    EXPECT_EQ(loaded, Journal());
}

TEST_F(AwakeFromLoadQueueTest, ScriptsAwakeByExecutionOrderThenLargerInstanceIDFirst)
{
    RecordingScript* firstMade = NewScript("first made", 0);
    RecordingScript* secondMade = NewScript("second made", 0);
    RecordingScript* early = NewScript("early", -100);
    RecordingScript* noScript = NewScript("no script", 5);
    noScript->m_Script = PPtr<MonoScript>();

    AwakeFromLoadQueue queue(kMemTempAlloc);
    for (Object* object : {static_cast<Object*>(secondMade), static_cast<Object*>(noScript),
                           static_cast<Object*>(firstMade), static_cast<Object*>(early)})
        queue.Add(*object);
    queue.AwakeFromLoad(kActivateAwakeFromLoad, false);

    ASSERT_GT(firstMade->GetInstanceID(), secondMade->GetInstanceID());
    const std::vector<std::string> expected = {"awake early", "awake first made", "awake second made", "awake no script"};
    EXPECT_EQ(expected, Journal());
    EXPECT_EQ(-100, GetScriptExecutionOrder(early->GetInstanceID()));
    EXPECT_EQ(0, GetScriptExecutionOrder(noScript->GetInstanceID()));
    EXPECT_EQ(0, GetScriptExecutionOrder(0));
}

TEST_F(AwakeFromLoadQueueTest, TheExecutionOrderComesFromTheScriptComponentHooks)
{
    RecordingScript* late = NewScript("late", 50);
    RecordingScript* early = NewScript("early", -50);
    const ScriptComponentHooks installed = GetScriptComponentHooks();

    // Without the scripting runtime's hooks every script has order 0.
    SetScriptComponentHooks(ScriptComponentHooks());
    EXPECT_EQ(0, GetScriptExecutionOrder(late->GetInstanceID()));
    EXPECT_EQ(0, GetScriptExecutionOrder(early->GetInstanceID()));
    EXPECT_FALSE(SortBehaviourByExecutionOrder(early->GetInstanceID(), late->GetInstanceID()));

    // Whatever the hook says is the order.
    ScriptComponentHooks standIn = installed;
    standIn.executionOrderOf = [](Object&) { return 12; };
    SetScriptComponentHooks(standIn);
    EXPECT_EQ(12, GetScriptExecutionOrder(late->GetInstanceID()));
    EXPECT_EQ(12, GetScriptExecutionOrder(early->GetInstanceID()));

    // The installed hooks read the script's own order.
    SetScriptComponentHooks(installed);
    EXPECT_EQ(50, GetScriptExecutionOrder(late->GetInstanceID()));
    EXPECT_EQ(-50, GetScriptExecutionOrder(early->GetInstanceID()));
    EXPECT_TRUE(SortBehaviourByExecutionOrder(early->GetInstanceID(), late->GetInstanceID()));
}

class PersistentManagerLoadingTest : public SerializedFileTest
{
protected:
    void SetUp() override
    {
        SerializedFileTest::SetUp();
        // Serialized files are read through the read thread, which this program does not start.
        m_StartedReads = GetAsyncReadManager() == nullptr;
        if (m_StartedReads)
            InitializeAsyncReadManager();
    }
    void TearDown() override
    {
        SerializedFileTest::TearDown();
        if (m_StartedReads)
            CleanupAsyncReadManager();
    }
    bool m_StartedReads = false;
};

TEST_F(PersistentManagerLoadingTest, AScriptBehaviourWithAnotherLayoutNamesItsScriptWhenItCan)
{
    MonoScript* prototype = static_cast<MonoScript*>(
        Object::Produce(ClassTraits_MonoScript::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    prototype->SetName("Enemy");
    prototype->m_ClassName = "Enemy";
    const dynamic_array<uint8_t> scriptBytes = SerializedFileBuilder::ObjectBytes(*prototype, false);
    DestroySingleObject(prototype);

    SerializedFileBuilder builder(15, false);
    builder.SetTypeTreesPresent(false).AddScriptType(0, 2).AddScriptType(0, 9);
    // 64 bytes whose stored script reference (file 0, path ID at byte 20, after
    // the game object link and the enabled flag) names the script entry of the type.
    auto tooLong = [](int64_t scriptPathID) {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        bytes.resize_initialized(64, 0);
        memcpy(&bytes[20], &scriptPathID, sizeof(scriptPathID));
        return bytes;
    };
    builder.AddObject(1, 114, tooLong(2), 0).AddObject(2, 115, scriptBytes).AddObject(3, 114, tooLong(9), 1);
    const std::string path = Write(builder, "behaviours.assets");

    LoadedID(ID(path, 2));
    ASSERT_NE(nullptr, ReadObjectFromPersistentManager(ID(path, 2))) << "the script, not a test object";
    struct Case
    {
        int64_t local;
        const char* script;
    };
    const Case cases[] = {{1, "probably Enemy?"}, {3, "script unknown or not yet loaded"}};
    for (const Case& c : cases)
    {
        LogRecorder log;
        LoadedID(ID(path, c.local));
        Object* behaviour = ReadObjectFromPersistentManager(ID(path, c.local));
        ASSERT_NE(nullptr, behaviour) << "the object is still integrated";
        ASSERT_FALSE(log.texts().empty());
        const std::string expected = std::string("A script behaviour (") + c.script +
                                     ") has a different serialization layout when loading. (Read ";
        // The behaviour also warns that its script's class is missing.
        std::string layout;
        for (const std::string& text : log.texts())
            if (text.find("A script behaviour (") == 0)
                layout = text;
        EXPECT_EQ(0u, layout.find(expected)) << layout;
        EXPECT_NE(std::string::npos, layout.find(" bytes but expected 64 bytes)\nDid you #ifdef ORVEL_EDITOR a "
                                                 "section of your serialized properties in any of your scripts?"));
        EXPECT_EQ(c.local == 1 ? ID(path, 2) : ID(path, 9),
                  static_cast<DizoDadurized*>(behaviour)->m_Script.GetInstanceID());
        // A file reports its first object that fails to read and counts the
        // others: each case reads from the file opened afresh.
        GetPersistentManager().UnloadStream(path, false);
    }
}
}
