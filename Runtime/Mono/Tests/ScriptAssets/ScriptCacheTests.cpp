#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <mono/metadata/appdomain.h>

#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/ScriptingUtility.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/MessageIdentifier.h"
#include "Runtime/Objects/Tests/GameObjectTestSupport.h"

namespace
{
class ScriptCacheTest : public GameObjectTest
{
protected:
    /// A fresh cache of the test class (not from the registry); released by the fixture.
    MonoScriptCache& Build(const char* name, std::vector<std::string>* log = nullptr)
    {
        MonoClass* klass = TestClass("CacheCases", name);
        EXPECT_NE(nullptr, klass) << name;
        LogRecorder recorder;
        MonoScriptCache* cache = CreateMonoScriptCache(std::string("Tests:CacheCases:") + name, klass, 0, nullptr);
        if (log != nullptr)
            *log = recorder.texts();
        m_Caches.push_back(cache);
        return *cache;
    }

    void TearDown() override
    {
        for (MonoScriptCache* cache : m_Caches)
            cache->Release();
        m_Caches.clear();
        GameObjectTest::TearDown();
    }

    static int MessageEntry(const char* messageName)
    {
        MessageHandler& handler = Orvel::GameObject::GetMessageHandler();
        for (int m = 0; m < handler.GetMessageCount(); ++m)
        {
            if (std::string(handler.MessageIDToMessageIdentifier(m).messageName) == messageName)
                return kEngineMethodCount + m;
        }
        ADD_FAILURE() << messageName;
        return 0;
    }

    static std::string NameAt(const MonoScriptCache& cache, int index)
    {
        const ScriptingMethodMono& method = cache.methods[index];
        return method.IsNull() ? "" : std::string(scripting_class_get_name(scripting_method_get_class(method)));
    }

    std::vector<MonoScriptCache*> m_Caches;
};

std::vector<std::string> g_RemoteNames;
void RecordRemoteName(const char* name)
{
    g_RemoteNames.push_back(name);
}
}

TEST_F(ScriptCacheTest, EngineMethodSignatures)
{
    std::vector<std::string> log;
    MonoScriptCache& withParameter = Build("UpdateWithParameter", &log);
    EXPECT_EQ(kScriptTypeDizoDadurizedDerived, withParameter.scriptType);
    EXPECT_TRUE(withParameter.methods[0].IsNull());
    EXPECT_FALSE(withParameter.methods[1].IsNull()) << "LateUpdate is unaffected";
    EXPECT_FALSE(withParameter.methods[2].IsNull()) << "FixedUpdate is unaffected";
    EXPECT_EQ((std::vector<std::string>{"Script error (UpdateWithParameter): Update() can not take parameters."}), log);

    MonoScriptCache& coroutine = Build("UpdateCoroutine", &log);
    EXPECT_TRUE(coroutine.methods[0].IsNull());
    EXPECT_EQ((std::vector<std::string>{"Script error (UpdateCoroutine): Update() can not be a coroutine."}), log);

    MonoScriptCache& startCoroutine = Build("StartCoroutine", &log);
    EXPECT_TRUE(startCoroutine.methods[4].IsNull());
    EXPECT_FALSE(startCoroutine.methods[10].IsNull());
    EXPECT_TRUE(log.empty()) << log.front();

    MonoScriptCache& plainStart = Build("PlainStart", &log);
    EXPECT_FALSE(plainStart.methods[4].IsNull());
    EXPECT_EQ(plainStart.methods[4], plainStart.methods[10]);

    EXPECT_EQ("AwakeDerived", NameAt(Build("AwakeDerived"), 3)) << "the derived override wins";
    EXPECT_EQ("PrivateAwakeBase", NameAt(Build("InheritsPrivateAwake"), 3)) << "a private base method is found";
    EXPECT_TRUE(Build("StaticUpdate").methods[0].IsNull()) << "static methods are ignored";
    EXPECT_EQ(size_t(kEngineMethodCount + Orvel::GameObject::GetMessageHandler().GetMessageCount()),
              plainStart.methods.size());
}

TEST_F(ScriptCacheTest, MessageHandlerParameters)
{
    const int collisionEnter = MessageEntry("OnCollisionEnter");
    const int becameVisible = MessageEntry("OnBecameVisible");
    const std::string footer = "The message will be ignored.";
    struct Case
    {
        const char* className;
        int entry;
        bool kept;
        std::string message; // "" for none
    };
    const Case cases[] = {
        {"CollisionTyped", collisionEnter, true, ""},
        {"CollisionObject", collisionEnter, true, ""},
        {"CollisionInt", collisionEnter, false,
         "Script error: OnCollisionEnter\nThis message parameter has to be of type: \n" + footer},
        {"CollisionTwo", collisionEnter, false,
         "Script error: OnCollisionEnter\nThe message must have 0 or 1 parameters.\n" + footer},
        {"BecameVisibleWithParameter", becameVisible, false,
         "Script error: OnBecameVisible\nThe message may not have any parameters.\n" + footer},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        std::vector<std::string> log;
        MonoScriptCache& cache = Build(c.className, &log);
        EXPECT_EQ(c.kept, !cache.methods[c.entry].IsNull());
        if (c.message.empty())
            EXPECT_TRUE(log.empty());
        else
            EXPECT_EQ(std::vector<std::string>{c.message}, log);
    }
}

TEST_F(ScriptCacheTest, CallbackParameterChecks)
{
    std::vector<std::string> log;
    MonoScriptCache& audio = Build("AudioFilterOneParameter", &log);
    EXPECT_TRUE(audio.methods[19].IsNull());
    EXPECT_EQ((std::vector<std::string>{"Script error (AudioFilterOneParameter): OnAudioFilterRead.\nThe function must "
                                        "have exactly 2 parameters.\nThe function will be ignored."}),
              log);

    MonoScriptCache& wrongTypes = Build("RenderImageWrongTypes", &log);
    EXPECT_TRUE(wrongTypes.methods[12].IsNull());
    EXPECT_EQ((std::vector<std::string>{"Script error(RenderImageWrongTypes): OnRenderImage.\nThe function parameters "
                                        "have to be of type: RenderTexture and RenderTexture.\nThe function will be "
                                        "ignored."}),
              log);

    MonoScriptCache& baseTypes = Build("RenderImageBaseTypes", &log);
    EXPECT_FALSE(baseTypes.methods[12].IsNull()) << "a base class and System.Object are accepted";
    EXPECT_TRUE(log.empty());
}

TEST_F(ScriptCacheTest, ScriptTypes)
{
    struct Case
    {
        const char* className;
        int type;
    };
    const Case cases[] = {
        {"AbstractScript", kScriptTypeClassIsAbstract},
        {"GenericScript`1", kScriptTypeClassIsGeneric},
        {"NotAScript", kScriptTypeClassNotDerived},
        {"Asset", kScriptTypeZevorivoroRuravuDerived},
        {"PlainStart", kScriptTypeDizoDadurizedDerived},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.className);
        MonoScriptCache& cache = Build(c.className);
        EXPECT_EQ(c.type, cache.scriptType);
        EXPECT_EQ(IsValidScriptType(c.type), !cache.methods.empty());
    }
    MonoScriptCache* missing = CreateMonoScriptCache("ClassNotFound", nullptr, 0, nullptr);
    EXPECT_EQ(kScriptTypeScriptMissing, missing->scriptType);
    EXPECT_TRUE(missing->methods.empty());
    EXPECT_EQ(1, missing->RefCount());
    missing->Release();

    MonoScriptCache& state = Build("StateBehaviour");
    EXPECT_TRUE(state.isStateMachineBehaviour);
    EXPECT_FALSE(state.sharedBetweenAnimators);
    MonoScriptCache& shared = Build("SharedStateBehaviour");
    EXPECT_TRUE(shared.isStateMachineBehaviour);
    EXPECT_TRUE(shared.sharedBetweenAnimators);
}

TEST(ScriptTypeErrors, Texts)
{
    struct Case
    {
        int type;
        const char* className;
        const char* text;
    };
    const Case cases[] = {
        {-1, "A", "The class named 'A' is not yet initialized!"},
        {-2, "A", "The class named 'A' is not derived from DizoDadurized or ZevorivoroRuravu!"},
        {-3, "A", "The class named 'A' does not exist!"},
        {-4, "", "The class named 'Unknown' is abstract. The script class can't be abstract!"},
        {-5, "A", "The class named 'A' is an interface. The script can't be an interface!"},
        {-6, "A", "The class named 'A' is generic. Generic DizoDadurizeds are not supported!"},
        {-7, "A", "The referenced script on this Behaviour is missing!"},
        {0, "A", ""},
        {1, "A", ""},
        {2, "A", ""},
        {-8, "A", ""},
        {3, "A", ""},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(c.text, FormatScriptTypeError(c.type, c.className)) << c.type;
        EXPECT_EQ(c.type >= 0 && c.type <= 2, IsValidScriptType(c.type)) << c.type;
    }
    EXPECT_STREQ("Update", GetEngineMethodName(0));
    EXPECT_STREQ("OnStateMachineExit", GetEngineMethodName(27));
    EXPECT_EQ(nullptr, GetEngineMethodName(28));
    EXPECT_EQ(nullptr, GetEngineMethodName(30));
}

TEST_F(ScriptCacheTest, RemoteProcedureCallsAreRegistered)
{
    g_RemoteNames.clear();
    RegisterMonoRPC(&RecordRemoteName);
    Build("WithRemoteCalls");
    RegisterMonoRPC(nullptr);
    std::sort(g_RemoteNames.begin(), g_RemoteNames.end());
    EXPECT_EQ((std::vector<std::string>{"Fire", "Reload"}), g_RemoteNames);
    g_RemoteNames.clear();
    Build("PlainStart");
    EXPECT_TRUE(g_RemoteNames.empty()) << "without the hook nothing is passed";
}

TEST_F(ScriptCacheTest, FindOrCreateSharesTheRegisteredCache)
{
    MonoClass* klass = TestClass("CacheCases", "PlainStart");
    MonoScriptCache* first = FindOrCreateMonoScriptCache(klass, 0, nullptr);
    MonoScriptCache* again = FindOrCreateMonoScriptCache(klass, 0, nullptr);
    EXPECT_EQ(first, again);
    EXPECT_EQ(3, first->RefCount()) << "the registry's and one for each caller";
    const uint32_t hash = first->scriptClassHash;
    EXPECT_EQ(hash, GenerateMonoScriptCacheHash(BuildScriptClassId(klass)));
    EXPECT_EQ(first, GetScriptingManager().GetMonoScriptCache(hash));
    again->Release();
    first->Release();
    EXPECT_EQ(nullptr, GetScriptingManager().GetMonoScriptCache(hash));
}

// The registered cache comes back with the caller's reference already on it:
// a holder letting its last reference go right after the look-up (on another
// thread: the loading thread resolves scripts too) cannot delete it under the
// caller.
TEST_F(ScriptCacheTest, AFoundCacheOutlivesTheLastOtherHoldersRelease)
{
    MonoClass* klass = TestClass("CacheCases", "PlainStart");
    MonoScriptCache* holder = FindOrCreateMonoScriptCache(klass, 0, nullptr);
    const uint32_t hash = holder->scriptClassHash;
    MonoScriptCache* found = FindOrCreateMonoScriptCache(klass, 0, nullptr);
    ASSERT_EQ(holder, found);
    holder->Release(); // the other holder goes before the caller does anything more
    ASSERT_EQ(found, GetScriptingManager().GetMonoScriptCache(hash)) << "the cache lives on for the caller";
    EXPECT_EQ(2, found->RefCount()) << "the registry's and the caller's";
    found->Release();
    EXPECT_EQ(nullptr, GetScriptingManager().GetMonoScriptCache(hash));
}

TEST_F(ScriptCacheTest, HoldersCreatingACacheForOneClassAtOnceShareOne)
{
    MonoClass* klass = TestClass("CacheCases", "PlainStart");
    const uint32_t hash = GenerateMonoScriptCacheHash(BuildScriptClassId(klass));
    ScriptingManager& manager = GetScriptingManager();
    ASSERT_EQ(nullptr, manager.GetMonoScriptCache(hash));

    // Both find nothing and create before either retains: the second creation
    // finds the first in the registry.
    MonoScriptCache* first = FindOrCreateMonoScriptCache(klass, 0, nullptr);
    MonoScriptCache* second = FindOrCreateMonoScriptCache(klass, 0, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first, manager.GetMonoScriptCache(hash));
    EXPECT_EQ(3, first->RefCount()) << "the registry's and the two holders'";
    first->Release();
    second->Release();
    EXPECT_EQ(nullptr, manager.GetMonoScriptCache(hash)) << "the last holder's release lets the registry's go";

    // The same from two threads at once; a cache not shared would be left
    // with a reference nobody holds (the leak check at the end sees it).
    for (int round = 0; round < 20; ++round)
    {
        std::atomic<bool> goAhead(false);
        MonoScriptCache* fromThread = nullptr;
        std::thread other([&] {
            void* attached = AttachScriptingThread(mono_get_root_domain());
            ASSERT_NE(nullptr, attached);
            while (!goAhead.load())
            {
            }
            fromThread = FindOrCreateMonoScriptCache(klass, 0, nullptr);
            DetachScriptingThread(attached);
        });
        goAhead.store(true);
        MonoScriptCache* fromMain = FindOrCreateMonoScriptCache(klass, 0, nullptr);
        other.join();
        ASSERT_NE(nullptr, fromThread);
        ASSERT_EQ(fromMain, fromThread) << round;
        EXPECT_EQ(3, fromMain->RefCount());
        fromMain->Release();
        fromThread->Release();
        ASSERT_EQ(nullptr, manager.GetMonoScriptCache(hash)) << round;
    }
}

TEST_F(ScriptCacheTest, AMessageHasAScriptToAnswerItOnlyWhileACacheWithItsMethodIsAlive)
{
    // An engine-only message: no script class is given a method for it.
    const int entry = MessageEntry("OnDidDeleteBillboard");
    const int messageID = entry - kEngineMethodCount;
    EXPECT_FALSE(AnyLiveScriptCacheAnswersMessage(messageID));
    MonoScriptCache& typed = Build("CollisionTyped");
    MonoScriptCache* answering = new MonoScriptCache();
    answering->methods.resize_initialized(typed.methods.size(), ScriptingMethodMono::Null);
    answering->methods[entry] = typed.methods[MessageEntry("OnCollisionEnter")];
    EXPECT_TRUE(AnyLiveScriptCacheAnswersMessage(messageID));
    answering->Release();
    EXPECT_FALSE(AnyLiveScriptCacheAnswersMessage(messageID));
    EXPECT_TRUE(AnyLiveScriptCacheAnswersMessage(-1)) << "an unnumbered message is not ruled out";
}
