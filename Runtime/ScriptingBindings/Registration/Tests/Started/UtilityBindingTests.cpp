// The sorting layer, spherical-harmonics, colour, hash and log-writer calls as
// scripts make them (Scripts/AssetCalls.cs): calls of the core, the hash and
// log-writer ones registered by the utilities' group, which the web
// downloads' calls hold.

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include <mono/metadata/appdomain.h>
#include <mono/metadata/object.h>

#include "Runtime/Math/Color.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/Tests/Support/ScriptComponentTestSupport.h"
#include "Runtime/Objects/TagManager.h"

namespace
{
// Made in the current domain, so the managed runtime must be running when a test calls this.
MonoString* Text(const char* text)
{
    return mono_string_new(mono_domain_get(), text);
}

// Values go in as the address of a variable (&r), strings as the MonoString pointer itself, and a
// null entry stands for a null string. The variables must outlive the call.
std::string CallText(const char* method, std::vector<void*> arguments = {})
{
    return InvokeStaticString("AssetCalls", "Calls", method, arguments);
}
}

namespace
{
// Puts a freshly reset TagManager into the manager context for each test, so that the results do
// not depend on layers set up elsewhere, and puts the previous manager back afterwards.
class UtilityBindingTest : public ScriptComponentTest
{
protected:
    void SetUp() override
    {
        ScriptComponentTest::SetUp();
        // Read before the context is overwritten, as TearDown needs it to restore the previous
        // manager.
        m_SavedTags = GetManagerPtrFromContext(ManagerContext::kTagManager);
        m_Tags = NewObject<TagManager>(TagManager::GetClassIDStatic());
        m_Tags->Reset();
        SetManagerPtrInContext(ManagerContext::kTagManager, m_Tags);
    }
    void TearDown() override
    {
        // Restored before the base class tears down, which then sees the manager that was there
        // before the test.
        SetManagerPtrInContext(ManagerContext::kTagManager, m_SavedTags);
        ScriptComponentTest::TearDown();
    }
    TagManager* m_Tags = nullptr;
    Object* m_SavedTags = nullptr;
};
}

TEST_F(UtilityBindingTest, OnlyTheDefaultSortingLayer)
{
    EXPECT_EQ("1 0:Default:0 valid False named 0:0 <unknown layer>", CallText("SortingLayers"));
}

TEST_F(UtilityBindingTest, HarmonicsOperationsMatchTheEngineOnes)
{
    // The direction has length 1 (0.36 + 0.64), so it makes no difference whether either side
    // normalises it.
    float r = 0.5f, g = 0.25f, b = 1.0f, x = 0.0f, y = 0.6f, z = 0.8f;
    const std::string managed = CallText("Harmonics", {&r, &g, &b, &x, &y, &z});
    SphericalHarmonicsL2 sh;
    sh.SetZero();
    const ColorRGBAf color(r, g, b, 1.0f);
    sh.AddAmbientLight(color);
    sh.AddDirectionalLight(Vector3f(x, y, z), color);
    std::vector<float> managedValues;
    std::istringstream in(managed);
    // Reading stops at the end of the text or at the first token that is not a number, so garbled
    // output appears as a wrong count in the assertion below.
    for (float value; in >> value;)
        managedValues.push_back(value);
    // Nine coefficients for each of three colour channels. It must hold before the loop indexes
    // managedValues.
    ASSERT_EQ(27u, managedValues.size()) << managed;
    // All 27 values are read from the start of the red channel, which relies on the three channels
    // lying one after another in memory.
    const float* native = sh.GetPtr(SphericalHarmonics::kColorChannelRed);
    for (int i = 0; i < 27; ++i)
        EXPECT_FLOAT_EQ(native[i], managedValues[i]) << i;
}

TEST_F(UtilityBindingTest, HtmlColoursAndTheValueWrittenOnRefusal)
{
    struct Case
    {
        const char* text;
        const char* expected;
    };
    // A short form doubles each digit: #abc is aa bb cc, or 170 187 204. Alpha is 255 unless eight
    // digits give it, as 44 gives 68. Refused text, with a wrong length, a bad digit or nothing at
    // all, still yields opaque white.
    const Case cases[] = {
        {"#abc", "True 170 187 204 255"},
        {"#11223344", "True 17 34 51 68"},
        {"Red", "True 255 0 0 255"},
        {"#AABBCC", "True 170 187 204 255"},
        {"#12345", "False 255 255 255 255"},
        {"#12345g", "False 255 255 255 255"},
        {"", "False 255 255 255 255"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, CallText("ParseColor", {Text(c.text)})) << c.text;
}

TEST_F(UtilityBindingTest, HashesPrintBackWhatTheyParsed)
{
    // Upper-case digits go in and lower-case ones come out, so the text is printed from the parsed
    // bytes and not handed back.
    EXPECT_EQ("0123456789abcdef00112233445566ff", CallText("HashRoundTrip", {Text("0123456789ABCDEF00112233445566FF")}));
    EXPECT_EQ("ab000000000000000000000000000000", CallText("HashRoundTrip", {Text("ab")}))
        << "bytes not given stay zero";
}

TEST_F(UtilityBindingTest, TheLogWriterPrintsTextAndIgnoresNull)
{
    {
        // The block ends this capture before the next one begins, so the empty text expected below
        // concerns the null write alone.
        ConsoleCapture console;
        EXPECT_EQ("written", CallText("WriteToLog", {Text("from the writer")}));
        EXPECT_TRUE(console.Contains("from the writer")) << console.Text();
    }
    ConsoleCapture console;
    EXPECT_EQ("written", CallText("WriteToLog", {nullptr}));
    EXPECT_EQ("", console.Text());
    EXPECT_EQ("0", CallText("EventQueue"));
}

TEST_F(UtilityBindingTest, ANegativePriorityIsReportedBeforeTheOperationIsTested)
{
    LogRecorder log;
    // Both effects are expected from one call: the message is logged first and the null operation
    // raises after it. Were the operation resolved first, the exception would leave the log empty.
    EXPECT_EQ("NullReferenceException: GetRef", CallText("NegativePriorityOfNull"));
    ASSERT_EQ(1u, log.entries().size());
    EXPECT_EQ("Priority can't be set to negative value", log.entries()[0].text);
}
