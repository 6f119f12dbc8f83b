// The cloud event service's script calls with the scripting runtime started:
// their registration, sharing a handler between objects, the destroyed-object
// and null-argument exceptions, the configuration object and header array,
// files and the service folder.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Runtime/Cloud/Service/CloudWebServicesManager.h"
#include "Runtime/Cloud/Tests/CloudServiceTestSupport.h"
#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Mono/Tests/Support/RegistrationTestSupport.h"
#include "Runtime/MonoTypes/MonoString.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/Tests/LogCapture.h"
#include "Runtime/Objects/Tests/ObjectTestSupport.h"

namespace
{
// Tests drive the service's script calls through managed CloudService objects, as a script would,
// and check the native handler behind them. The fixture redirects the home folder, produces a
// manager and puts it in the context slot where InternalCreate looks it up; TearDown destroys the
// services first and the manager last. One test outside the fixture checks the registered names.
// The dispatcher and download tests take their addresses from CloudRecordServer, and downloads
// finish only while the test pumps the manager's player loop handler.
const char* const kCloudCallNamespace = "OrvelEngine.Cloud.Service";

// Each test of this fixture gets a new manager, so handlers and their reference counts do not
// carry over from one test to the next.
class CloudServiceCallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(ManagedRuntimeStarted());
        EnsureObjectModel();
        // The home folder is redirected before the manager is made, so the service folders land
        // under the scratch folder.
        m_Home.reset(new CloudHomeScope(m_Folder.Path()));
        m_Manager = static_cast<CloudWebServicesManager*>(Object::Produce(
            CloudWebServicesManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault));
        // InternalCreate finds its manager through this slot; with the slot empty, each create
        // would end in the logged error.
        SetManagerPtrInContext(ManagerContext::kCloudWebServicesManager, m_Manager);
    }
    void TearDown() override
    {
        // The services give back their references while the manager still exists. An object the
        // test has already destroyed goes through this again without a second release, since its
        // pointer field is null.
        for (MonoObject* service : m_Services)
            InvokeInstance(service, "InternalDestroy");
        m_Manager->ThreadedCleanup();
        // The slot is emptied before the object is deleted, so a lookup cannot return a dead
        // manager.
        SetManagerPtrInContext(ManagerContext::kCloudWebServicesManager, nullptr);
        LockObjectCreation();
        delete_object_internal(m_Manager);
        UnlockObjectCreation();
    }

    MonoObject* NewService(int type)
    {
        // mono_object_new does not run a constructor, so the pointer field starts as null and
        // InternalCreate has to be called by hand. The type is a value, so its address is passed.
        MonoObject* service = mono_object_new(mono_domain_get(), TestClass(kCloudCallNamespace, "CloudService"));
        InvokeInstance(service, "InternalCreate", { &type });
        m_Services.push_back(service);
        return service;
    }
    static CloudServiceHandler* HandlerOf(MonoObject* service)
    {
        return ScriptingObjectWithIntPtrField<CloudServiceHandler>(service).GetPtr();
    }
    // The exception slot lets the test take the exception and compare its text, which has the form
    // "NullReferenceException: eventData is null".
    static std::string Raised(MonoObject* service, const char* method, std::vector<void*> arguments = {})
    {
        MonoObject* exception = nullptr;
        InvokeInstance(service, method, std::move(arguments), &exception);
        return ManagedExceptionText(exception);
    }
    // A call that gave no boxed result reads as false, so EXPECT_TRUE fails on it instead of
    // unboxing null.
    static bool Bool(MonoObject* boxed) { return boxed != nullptr && *static_cast<bool*>(mono_object_unbox(boxed)); }
    static MonoArray* Strings(const std::vector<std::string>& texts)
    {
        MonoArray* array = mono_array_new(mono_domain_get(), mono_get_string_class(), texts.size());
        // mono_array_setref stores through the garbage collector's write barrier, which a plain
        // pointer write into the array would miss.
        for (size_t i = 0; i < texts.size(); ++i)
            mono_array_setref(array, i, scripting_string_new(texts[i].c_str()));
        return array;
    }

    // Declared before m_Home, so it is destroyed after it: the folder outlasts the scope that
    // points the home at it.
    CloudScratchFolder m_Folder;
    std::unique_ptr<CloudHomeScope> m_Home;
    CloudWebServicesManager* m_Manager = nullptr;
    std::vector<MonoObject*> m_Services;
};

// The comparison covers the order as well as the names, so swapping two table entries fails the
// test. The property getter is registered under its managed accessor name, get_serviceFolderName.
TEST(CloudServiceCallRegistration, FifteenCallsInOrder)
{
    ASSERT_TRUE(ManagedRuntimeStarted());
    const std::vector<std::string> names = registrationtests::RecordRegistration(&ExportCloudServiceHandlerBindings);
    std::vector<std::string> expected;
    for (const char* call : { "InternalCreate", "InternalDestroy", "Initialize", "StartEventHandler",
                              "PauseEventHandler", "StopEventHandler", "InternalStartEventDispatcher",
                              "PauseEventDispatcher", "StopEventDispatcher", "ResetNetworkRetryIndex", "QueueEvent",
                              "InternalSaveFileFromServer", "SaveFile", "RestoreFile", "get_serviceFolderName" })
        expected.push_back(std::string("OrvelEngine.Cloud.Service.CloudService::") + call);
    EXPECT_EQ(expected, names);
}

TEST_F(CloudServiceCallTest, ObjectsOfOneTypeShareTheirHandler)
{
    MonoObject* first = NewService(1);
    MonoObject* second = NewService(1);
    CloudServiceHandler* handler = HandlerOf(first);
    ASSERT_NE(nullptr, handler);
    EXPECT_EQ(handler, HandlerOf(second));
    // One reference for each of the two objects and one more held apart from them make 3; once the
    // first object is destroyed, 2 are left.
    EXPECT_EQ(3, handler->GetRefCount());
    EXPECT_TRUE(Bool(InvokeInstance(first, "Initialize", { scripting_string_new("sample-project") })));
    InvokeInstance(first, "InternalDestroy");
    EXPECT_EQ(nullptr, HandlerOf(first));
    EXPECT_EQ(2, handler->GetRefCount());
    int maximum = 1;
    int timeout = 60;
    // The second object still works after the first is gone, so destroying one does not shut down
    // the shared handler.
    EXPECT_TRUE(Bool(InvokeInstance(second, "StartEventHandler", { scripting_string_new("{}"), &maximum, &timeout })));
    MonoString* folder = (MonoString*)InvokeInstance(second, "get_serviceFolderName");
    const std::string path = scripting_cpp_string_for(folder);
    // Only the end is compared, because the front of the path depends on the scratch folder. The
    // middle part is the project id that Initialize was given through the first object.
    const std::string tail = "Orvel/sample-project/Analytics";
    EXPECT_EQ(tail, path.substr(path.size() - tail.size()));
}

TEST_F(CloudServiceCallTest, UnknownTypeLeavesADestroyedObject)
{
    LogCapture log;
    // Type 0 has no handler, so the create logs one error and raises nothing.
    MonoObject* service = NewService(0);
    EXPECT_EQ(1, log.Count("Unable to initialize CloudServiceHandler"));
    EXPECT_EQ(nullptr, HandlerOf(service));
    const std::string destroyed = "NullReferenceException: CloudServiceHandler has already been destroyed";
    EXPECT_EQ(destroyed, Raised(service, "Initialize", { scripting_string_new("p") }));
    EXPECT_EQ(destroyed, Raised(service, "StopEventHandler"));
    EXPECT_EQ(destroyed, Raised(service, "ResetNetworkRetryIndex"));
    EXPECT_EQ(destroyed, Raised(service, "get_serviceFolderName"));
    int flags = 0;
    // The object still has no handler here. If the handler were looked up first, these calls would
    // raise the destroyed text and not name the argument.
    EXPECT_EQ("NullReferenceException: eventData is null", Raised(service, "QueueEvent", { nullptr, &flags }));
    EXPECT_EQ("NullReferenceException: ProjectId is null", Raised(service, "Initialize", { nullptr }));
    EXPECT_EQ("NullReferenceException: fileName is null",
              Raised(service, "SaveFile", { nullptr, scripting_string_new("x") }));
    EXPECT_EQ("NullReferenceException: data is null",
              Raised(service, "SaveFile", { scripting_string_new("x"), nullptr }));
    EXPECT_EQ("NullReferenceException: serviceConfig is null",
              Raised(service, "InternalStartEventDispatcher", { nullptr, nullptr }));
    // Several arguments are null here, and url is the one named: the headers, the callback object
    // and the method name are not refused by the binding.
    EXPECT_EQ("NullReferenceException: url is null",
              Raised(service, "InternalSaveFileFromServer",
                     { scripting_string_new("f"), nullptr, nullptr, nullptr, nullptr }));
}

TEST_F(CloudServiceCallTest, ConfigurationAndHeadersAreReadFieldByField)
{
    CloudUploadSettingsScope settings;
    MonoObject* service = NewService(1);
    ASSERT_TRUE(Bool(InvokeInstance(service, "Initialize", { scripting_string_new("p") })));
    MonoObject* config = mono_object_new(mono_domain_get(), TestClass(kCloudCallNamespace, "CloudServiceConfig"));
    // Runs the constructor, so fields that the test does not set hold the class's own defaults.
    mono_runtime_object_init(config);
    MonoClass* configClass = mono_object_get_class(config);
    const std::string endpoint = CloudRecordServer::Get().RecordUrl();
    // For a reference field Mono takes the object pointer itself; for the int field below it takes
    // the address of the value.
    mono_field_set_value(config, mono_class_get_field_from_name(configClass, "eventsEndPoint"),
                         scripting_string_new(endpoint.c_str()));
    int perBlock = 7;
    mono_field_set_value(config, mono_class_get_field_from_name(configClass, "maxNumberOfEventInGroup"), &perBlock);
    MonoArray* retries = mono_array_new(mono_domain_get(), mono_get_int32_class(), 2);
    mono_array_set(retries, int32_t, 0, 5);
    mono_array_set(retries, int32_t, 1, 9);
    mono_field_set_value(config, mono_class_get_field_from_name(configClass, "networkFailureTimeoutInSec"), retries);

    CloudServiceHandler* handler = HandlerOf(service);
    // Headers come as name and value in turn. Here A gets 1, while B has no value after it and is
    // dropped without failing the call.
    EXPECT_TRUE(Bool(InvokeInstance(service, "InternalStartEventDispatcher", { config, Strings({ "A", "1", "B" }) })));
    EXPECT_EQ(7u, handler->GetConfig().m_MaxEventsPerBlock);
    // The test sets neither this expiry nor the events key, so both expectations are for defaults.
    EXPECT_EQ(2592000u, handler->GetConfig().m_ArchivedSessionExpiry);
    EXPECT_EQ(endpoint, handler->GetConfig().m_EventsEndPoint);
    EXPECT_EQ("events", handler->GetConfig().m_EventsKey);
    EXPECT_EQ((std::vector<int32_t>{ 5, 9 }), handler->GetConfig().m_NetworkRetryTimeouts);
    ASSERT_NE(nullptr, handler->GetRestClient().GetRequestHeader("A"));
    EXPECT_EQ("1", *handler->GetRestClient().GetRequestHeader("A"));
    EXPECT_EQ(nullptr, handler->GetRestClient().GetRequestHeader("B"));

    InvokeInstance(service, "StopEventDispatcher");
    // Started again with a single name, the same handler has neither header: A is not carried over
    // from the first start, and C has no value.
    EXPECT_TRUE(Bool(InvokeInstance(service, "InternalStartEventDispatcher", { config, Strings({ "C" }) })));
    EXPECT_EQ(nullptr, handler->GetRestClient().GetRequestHeader("A"));
    EXPECT_EQ(nullptr, handler->GetRestClient().GetRequestHeader("C"));
}

TEST_F(CloudServiceCallTest, FilesOfTheServiceFolder)
{
    MonoObject* service = NewService(1);
    ASSERT_TRUE(Bool(InvokeInstance(service, "Initialize", { scripting_string_new("p") })));
    EXPECT_EQ(nullptr, InvokeInstance(service, "RestoreFile", { scripting_string_new("missing") }));
    // The accented text checks the conversion both ways: é takes two bytes in UTF-8 but is one
    // character in a managed string.
    EXPECT_TRUE(Bool(InvokeInstance(service, "SaveFile", { scripting_string_new("v"), scripting_string_new("été") })));
    MonoString* text = (MonoString*)InvokeInstance(service, "RestoreFile", { scripting_string_new("v") });
    ASSERT_NE(nullptr, text);
    EXPECT_EQ("été", scripting_cpp_string_for(text));
    // A name that climbs out of the service folder is refused with false, not with an exception.
    EXPECT_FALSE(Bool(InvokeInstance(service, "SaveFile", { scripting_string_new("../v"), scripting_string_new("x") })));
    int flags = 1;
    // Only Initialize has run, not StartEventHandler, and the event is turned down with false.
    EXPECT_FALSE(Bool(InvokeInstance(service, "QueueEvent", { scripting_string_new("{}"), &flags })));
}
} // namespace

namespace
{
// Three downloads cover a plain success, a callback that throws and an HTTP error status.
TEST_F(CloudServiceCallTest, DownloadsCallTheScriptBackInOrder)
{
    MonoClass* receiverClass =
        FixtureAssemblyClass(ORVEL_CLOUD_SERVICE_CALL_SCRIPTS, "CloudServiceCallFixtures", "DownloadReceiver");
    ASSERT_NE(nullptr, receiverClass);
    MonoObject* receiver = mono_object_new(mono_domain_get(), receiverClass);
    MonoObject* service = NewService(1);
    ASSERT_TRUE(Bool(InvokeInstance(service, "Initialize", { scripting_string_new("p") })));
    struct Download
    {
        const char* name;
        const char* path;
    } downloads[] = { { "one", "/bytes/3" }, { "throws", "/etag" }, { "three", "/status/404" } };
    LogCapture log;
    for (const Download& download : downloads)
    {
        const std::string url = CloudRecordServer::Get().Url(download.path);
        // True means that the download was accepted, not that it succeeded: the one that will
        // answer 404 gets true as well.
        EXPECT_TRUE(Bool(InvokeInstance(service, "InternalSaveFileFromServer",
                                        { scripting_string_new(download.name), scripting_string_new(url.c_str()),
                                          Strings({ "If-None-Match", "\"v0\"" }), receiver,
                                          scripting_string_new("Done") })));
    }
    CloudServiceHandler* handler = HandlerOf(service);
    // Callbacks arrive while the player loop handler runs, so the test pumps it until the download
    // queue is empty; read earlier, the journal could be incomplete.
    ASSERT_TRUE(PumpUntil([] { CloudWebServicesManager::PlayerLoopHandlerStatic(); },
                          [handler] { return handler->GetQueuedDownloadCount() == 0; }));
    MonoString* journal = (MonoString*)mono_runtime_invoke(mono_class_get_method_from_name(receiverClass, "Take", 0),
                                                           nullptr, nullptr, nullptr);
    // Each entry starts with the download's name and ends with the HTTP status. Only the /etag
    // answer fills the second field, and the 404 still calls back, with True and its own status.
    EXPECT_EQ("one||True|200;throws|\"v1\"|True|200;three||True|404;", scripting_cpp_string_for(journal));
    // The callback's exception is logged once, and the downloads after it still call back.
    EXPECT_EQ(1, log.Count("the receiver's own failure"));
}
} // namespace
