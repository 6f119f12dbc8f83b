/*
 * Checks the application calls that go through the service table, first with its slots empty and
 * then with small lambdas installed. A managed helper makes the calls and returns the answers as
 * one string, while side effects are recorded in a list. The fixture swaps the global table out
 * for each test and puts it back afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <mono/metadata/object.h>

#include "Runtime/ScriptingBindings/Application/ApplicationServices.h"
#include "Runtime/Mono/ScriptingMarshalling.h"
#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"
#include "Runtime/Serialize/AsyncOperation.h"

namespace
{
/// The application calls with no player behind them: every slot empty.
class ApplicationServicesTest : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        // The table is global to the process, so whatever was installed is saved before it is
        // cleared and restored in TearDown; otherwise later tests would run with these slots.
        m_Previous = gApplicationServices;
        gApplicationServices = ApplicationServices{};
    }
    void TearDown() override
    {
        gApplicationServices = m_Previous;
        ScriptComponentTest::TearDown();
    }

private:
    ApplicationServices m_Previous = {};
};

TEST_F(ApplicationServicesTest, WithoutThePlayerEveryCallTakesItsDefault)
{
    EXPECT_EQ("False -1 0 [] False False 0", InvokeStaticString("ApplicationCalls", "Calls", "Services", {}))
        << "settings are not stored, nothing is reachable, no version, nothing granted";

    // Arguments are passed as pointers, so the int needs a variable whose address can be taken.
    int one = 1;
    MonoObject* request = InvokeStatic("ApplicationCalls", "Calls", "Request", {&one});
    AsyncOperation* operation = ScriptingObjectWithIntPtrField<AsyncOperation>(request).GetPtr();
    ASSERT_NE(nullptr, operation) << "a request is answered with an operation scripts can wait for";
    EXPECT_TRUE(operation->IsDone());
    // The wrapper holds the operation's only reference: it lets it go itself, so
    // that its finalizer, maybe in a later test, releases nothing twice.
    InvokeInstance(request, "InternalDestroy");
}

TEST_F(ApplicationServicesTest, AnInstalledSlotAnswersInPlaceOfItsDefault)
{
    // The slots are plain function pointers, which only lambdas without captures convert to; the
    // state they share must therefore be static. The list is cleared because statics survive a
    // repeated run in the same process.
    static std::vector<std::string> calls;
    calls.clear();
    static bool runInBackground = false;
    static int targetFrameRate = -1;
    gApplicationServices.getRunInBackground = [] { return runInBackground; };
    gApplicationServices.setRunInBackground = [](bool run) { runInBackground = run; };
    gApplicationServices.getTargetFrameRate = [] { return targetFrameRate; };
    gApplicationServices.setTargetFrameRate = [](int rate) { targetFrameRate = rate; };
    gApplicationServices.getInternetReachability = [] { return 1; };
    gApplicationServices.getOrvelVersion = [] { return "9.8.7"; };
    gApplicationServices.requestAdvertisingIdentifierAsync = [](MonoObject*) { return true; };
    gApplicationServices.captureScreenshot = [](const std::string& path, int superSize) {
        calls.push_back("screenshot " + path + " " + std::to_string(superSize));
    };
    gApplicationServices.openURL = [](const std::string& url) { calls.push_back("open " + url); };
    // Grants mode 1 alone, so a True in the result shows that the mode reached the slot.
    gApplicationServices.hasUserAuthorization = [](int mode) { return mode == 1; };
    gApplicationServices.replyToUserAuthorizationRequest = [](bool granted, bool remember) {
        calls.push_back(std::string("reply ") + (granted ? "yes" : "no") + (remember ? " remember" : ""));
    };
    gApplicationServices.getUserAuthorizationRequestMode = [] { return 2; };

    // True and 30 differ from the starting false and -1, which shows that the setters stored
    // values and the getters read them back.
    EXPECT_EQ("True 30 1 [9.8.7] True True 2", InvokeStaticString("ApplicationCalls", "Calls", "Services", {}));
    // Order counts in this comparison. The reply has no " remember" suffix, so the second flag
    // arrived as false.
    EXPECT_EQ((std::vector<std::string>{"screenshot unused.png 1", "open https://example.org/", "reply yes"}), calls);
}
}
