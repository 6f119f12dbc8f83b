/*
 * Checks the exact JSON text that analytics events, values and info produce, and what the JSON
 * wrappers and the configuration accept when they read. Because whole strings are compared, member
 * order, number format and left-out members are all fixed by these tests, and a change to any of
 * them needs a change here. The configuration tests build small texts with helpers, pass them to
 * Restore and compare the fields with one shared list of defaults. Each test makes its own
 * objects, so the tests share no changing state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "Runtime/Cloud/Analytics/AnalyticsConfig.h"
#include "Runtime/Cloud/Analytics/AnalyticsEvents.h"

using namespace OrvelEngine::Analytics;

namespace
{
// One table row. It holds a factory instead of an event, so each event is made, and owned, inside
// the loop that checks it.
struct EventCase
{
    const char* name;
    std::function<AnalyticsEvent*()> make;
    const char* text;
    CloudEventFlags flags;
};

std::string TextOf(const AnalyticsEvent& event)
{
    std::string text;
    event.ToJsonString(text);
    return text;
}

// ParseRefusesMalformedText shows that this parser turns down a bare nan, so a non-finite number
// written as such would fail here.
bool IsValidJson(const std::string& text)
{
    JsonDocument document;
    return document.Parse(text);
}
}

TEST(AnalyticsEventTests, EventsSerialiseTheirMembersInOrderWithTheirFlags)
{
    // The running rows show that a zero count leaves its member out while a zero duration is still
    // written. The constructor takes duration, keys, clicks, but the text has clicks, keys,
    // duration: (2, 0, 4, 5) gives clicks 5, keys 4, duration 0. A receipt appears only when its
    // data or signature has text, and then holds only the filled part. The id 18446744073709551615
    // is the largest 64-bit value, which a signed or floating-point path would spoil.
    const EventCase cases[] = {
        {"start", [] { return new AppStartEvent(42); }, "{\"type\":\"appStart\",\"ts\":42}", 1},
        {"start 5", [] { return new AppStartEvent(5); }, "{\"type\":\"appStart\",\"ts\":5}", 1},
        {"running keys only", [] { return new AppRunningEvent(7, 12, 3, 0); },
         "{\"type\":\"appRunning\",\"ts\":7,\"keys\":3,\"duration\":12}", 0},
        {"running clicks only", [] { return new AppRunningEvent(1, 30, 0, 2); },
         "{\"type\":\"appRunning\",\"ts\":1,\"clicks\":2,\"duration\":30}", 0},
        {"running both, zero duration", [] { return new AppRunningEvent(2, 0, 4, 5); },
         "{\"type\":\"appRunning\",\"ts\":2,\"clicks\":5,\"keys\":4,\"duration\":0}", 0},
        {"transaction signature only", [] { return new TransactionEvent(9, "gem", 1.5, "EUR", "", "sig", 77); },
         "{\"type\":\"transaction\",\"ts\":9,\"productid\":\"gem\",\"amount\":1.5,\"currency\":\"EUR\","
         "\"transactionid\":77,\"receipt\":{\"signature\":\"sig\"}}", 1},
        {"transaction without receipt", [] { return new TransactionEvent(9, "gem", 1.5, "EUR", "", "", 77); },
         "{\"type\":\"transaction\",\"ts\":9,\"productid\":\"gem\",\"amount\":1.5,\"currency\":\"EUR\","
         "\"transactionid\":77}", 1},
        {"transaction data only", [] { return new TransactionEvent(3, "p", 2.0, "USD", "d\"q", "", 18446744073709551615ull); },
         "{\"type\":\"transaction\",\"ts\":3,\"productid\":\"p\",\"amount\":2.0,\"currency\":\"USD\","
         "\"transactionid\":18446744073709551615,\"receipt\":{\"data\":\"d\\\"q\"}}", 1},
        {"user info", [] { return new UserInfoEvent(11); }, "{\"type\":\"userInfo\",\"ts\":11}", 2},
    };
    for (const EventCase& c : cases)
    {
        // Takes ownership of the raw pointer at once, so each event is freed at the end of its
        // round whether or not a check fails.
        std::unique_ptr<AnalyticsEvent> event(c.make());
        EXPECT_EQ(c.text, TextOf(*event)) << c.name;
        EXPECT_EQ(c.flags, event->GetFlags()) << c.name;
    }
}

TEST(AnalyticsEventTests, NonFiniteAmountsAreWrittenAsZeroSoTheTextStaysValid)
{
    // JSON has no notation for these three values, so writing them as they are would make the
    // whole event unreadable.
    const double amounts[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                              -std::numeric_limits<double>::infinity()};
    for (double amount : amounts)
    {
        TransactionEvent event(1, "gem", amount, "EUR", "data", "sig", 2);
        const std::string text = TextOf(event);
        EXPECT_TRUE(IsValidJson(text)) << text;
        // All three amounts must give the same text, with 0.0 in place of the amount and the other
        // members unaffected.
        EXPECT_EQ("{\"type\":\"transaction\",\"ts\":1,\"productid\":\"gem\",\"amount\":0.0,\"currency\":\"EUR\","
                  "\"transactionid\":2,\"receipt\":{\"data\":\"data\",\"signature\":\"sig\"}}",
                  text);
    }
}

TEST(AnalyticsEventTests, UserInfoKeepsTheFirstValueOfEachMember)
{
    // Each setter reports true for the first value and false for a later one, and the text below
    // must show u1, f and 1990, not the refused values.
    UserInfoEvent event(4);
    EXPECT_TRUE(event.SetCustomUserId("u1"));
    EXPECT_FALSE(event.SetCustomUserId("u2"));
    EXPECT_TRUE(event.SetUserGender("f"));
    EXPECT_FALSE(event.SetUserGender("m"));
    EXPECT_TRUE(event.SetUserBirthYear(1990));
    EXPECT_FALSE(event.SetUserBirthYear(2000));
    EXPECT_EQ("{\"type\":\"userInfo\",\"ts\":4,\"custom_userid\":\"u1\",\"sex\":\"f\",\"birth_year\":1990}",
              TextOf(event));
    EXPECT_EQ(2u, event.GetFlags());
}

TEST(JsonObjectTests, AddingAnExistingNameAddsNothing)
{
    JsonDocument document;
    // The root is made an object first, since only an object can hold named members.
    document.GetDocument().SetObject();
    JsonBaseObject root(document);
    EXPECT_TRUE(root.AddKeyValue("a", std::string("x")));
    // The name is taken whatever the type of the new value. The cast picks one overload; a plain 1
    // would convert equally well to several.
    EXPECT_FALSE(root.AddKeyValue("a", (uint32_t)1));
    EXPECT_FALSE(root.AddKeyValue("a", true));
    EXPECT_FALSE(root.AddKeyValue("a", 2.5));
    JsonObject child(document);
    child.SetObject();
    EXPECT_TRUE(child.AddKeyValue("c", (uint64_t)3));
    EXPECT_FALSE(root.AddMember("a", child));
    // The same child goes in under a free name, so the refused attempt before it must have left
    // the child's content in place. The final text proves this with c still 3.
    EXPECT_TRUE(root.AddMember("b", child));
    EXPECT_EQ(2u, root.GetNumberOfMembers());
    std::string text;
    root.ToJsonString(text);
    EXPECT_EQ("{\"a\":\"x\",\"b\":{\"c\":3}}", text);
}

TEST(JsonObjectTests, GetValueAssignsOnlyMembersOfTheRightType)
{
    JsonDocument document;
    ASSERT_TRUE(document.Parse(std::string(
        "{\"s\":\"text\",\"u\":7,\"big\":4294967296,\"neg\":-1,\"frac\":1.5,\"b\":true,\"o\":{\"k\":1},\"a\":[1,2]}")));
    // The document mixes one member of each kind, so every typed read meets both a match and
    // mismatches.
    JsonBaseObject root(document);

    // Expected outcome of reading one key at both widths: whether it is found, and what the output
    // variable holds afterwards.
    struct NumberCase
    {
        const char* key;
        bool found32;
        uint32_t value32;
        bool found64;
        uint64_t value64;
    };
    // 4294967296 is 2 to the power 32, one more than 32 bits can hold, so only the 64-bit read
    // finds it. A negative number, a fraction, a text and a boolean fit neither width. The 99 in
    // the failing rows is the starting value, which a failed read must leave alone.
    const NumberCase numbers[] = {
        {"u", true, 7, true, 7},          {"big", false, 99, true, 4294967296ull},
        {"neg", false, 99, false, 99},    {"frac", false, 99, false, 99},
        {"s", false, 99, false, 99},      {"b", false, 99, false, 99},
        {"missing", false, 99, false, 99},
    };
    for (const NumberCase& c : numbers)
    {
        // Set anew for each row, so that a value left by an earlier row cannot pass for an
        // untouched output.
        uint32_t out32 = 99;
        uint64_t out64 = 99;
        EXPECT_EQ(c.found32, root.GetValue(c.key, out32)) << c.key;
        EXPECT_EQ(c.value32, out32) << c.key;
        EXPECT_EQ(c.found64, root.GetValue(c.key, out64)) << c.key;
        EXPECT_EQ(c.value64, out64) << c.key;
    }

    bool flag = false;
    EXPECT_TRUE(root.GetValue("b", flag));
    EXPECT_TRUE(flag);
    EXPECT_FALSE(root.GetValue("u", flag));
    // The refused read of the number 7 keeps the true from the read before it.
    EXPECT_TRUE(flag);

    // The text overload behaves differently from the numeric ones: a failed read overwrites the
    // output with the given default, for a missing member and for one of another type alike.
    std::string text = "old";
    EXPECT_TRUE(root.GetValue("s", "default", text));
    EXPECT_EQ("text", text);
    EXPECT_FALSE(root.GetValue("missing", "default", text));
    EXPECT_EQ("default", text);
    EXPECT_FALSE(root.GetValue("u", "other", text));
    EXPECT_EQ("other", text);

    JsonObject object(document);
    EXPECT_TRUE(root.GetValue("o", object));
    EXPECT_EQ(1u, object.GetNumberOfMembers());
    // Reading an object moves it out of the document instead of copying it, which leaves null
    // behind. Code that needs the member again must keep the object it received.
    EXPECT_TRUE(document.GetDocument()["o"].IsNull());
    JsonObject array(document);
    EXPECT_TRUE(root.GetValue("a", array));
    EXPECT_EQ(2u, array.GetArraySize());
    // With two elements, 1 is the last valid index and 2 the first one outside.
    EXPECT_TRUE(array.IsArrayIndexInRange(1));
    EXPECT_FALSE(array.IsArrayIndexInRange(2));
    JsonObject none(document);
    EXPECT_FALSE(root.GetValue("missing", none));
}

TEST(JsonObjectTests, SizesAndEmptinessByKindOfValue)
{
    struct Case
    {
        const char* text;
        uint32_t members;
        uint32_t arraySize;
        bool empty;
    };
    // Members are counted only for objects and elements only for arrays. Scalars count as empty,
    // even the one-character text, the number 7 and true.
    const Case cases[] = {
        {"{}", 0, 0, true},      {"{\"a\":1}", 1, 0, false}, {"[]", 0, 0, true}, {"[1,2,3]", 0, 3, false},
        {"7", 0, 0, true},       {"\"s\"", 0, 0, true},       {"null", 0, 0, true}, {"true", 0, 0, true},
    };
    for (const Case& c : cases)
    {
        JsonDocument document;
        ASSERT_TRUE(document.Parse(std::string(c.text))) << c.text;
        JsonBaseObject root(document);
        EXPECT_EQ(c.members, root.GetNumberOfMembers()) << c.text;
        EXPECT_EQ(c.arraySize, root.GetArraySize()) << c.text;
        EXPECT_EQ(c.empty, root.IsEmpty()) << c.text;
        // The size itself is the first index out of range; for values that are no array this means
        // that index 0 is refused too.
        EXPECT_FALSE(root.IsArrayIndexInRange(c.arraySize)) << c.text;
        // A member lookup on a value that is no object finds nothing.
        uint32_t out = 5;
        // Leaves out just the row with a member named a, where the lookup would succeed. The empty
        // object is checked together with the non-objects.
        if (c.members == 0)
        {
            EXPECT_FALSE(root.GetValue("a", out)) << c.text;
        }
    }
}

TEST(JsonDocumentTests, ParseRefusesMalformedText)
{
    // In order: no text, an unclosed object, a missing value, a trailing comma, text after the
    // root, a bare nan, and a number beyond the range of a double, which ends near 1.8e308.
    const char* bad[] = {"", "{", "{\"a\":}", "[1,]", "{} trailing", "nan", "{\"a\":1e999}"};
    for (const char* text : bad)
    {
        JsonDocument document;
        EXPECT_FALSE(document.Parse(std::string(text))) << text;
    }
    JsonDocument document;
    EXPECT_TRUE(document.Parse(std::string("{\"a\":[1,{\"b\":null}]}")));
    // Text with a zero inside is refused rather than cut at the zero.
    EXPECT_FALSE(document.Parse(std::string("{}\0{", 4)));
}

namespace
{
// Holds usable values next to ones that are passed over: the resume timeout of 0 leaves the
// default of 1800000 ms, and the text in the retry list is skipped, which leaves 5 and 7.
const char* const kSampleConfiguration =
    "{\"analytics\":{\"enabled\":false,\"events_end_point\":\"http://127.0.0.1/e\",\"session\":{"
    "\"resume_timeout_in_sec\":0,\"dispatch_retry_in_sec\":[5,\"x\",7],\"grouping\":{\"max_num_in_group\":12}}}}";

// Counts up from 1, with a comma before each number but the first: 3 gives [1,2,3].
std::string RetryArray(int count)
{
    std::string text = "[";
    for (int i = 0; i < count; ++i)
        text += (i ? "," : "") + std::to_string(i + 1);
    return text + "]";
}

// Puts the given element in 21st place, behind twenty texts that are no numbers.
std::string TwentyTextsThen(const char* last)
{
    std::string text = "[";
    for (int i = 0; i < 20; ++i)
        text += "\"a\",";
    return text + last + "]";
}

// Wraps the array in the objects Restore walks through, with no other setting present.
std::string WithRetries(const std::string& array)
{
    return "{\"analytics\":{\"session\":{\"dispatch_retry_in_sec\":" + array + "}}}";
}

// The numbers RetryArray writes for the same count, as the list expected after parsing.
std::vector<int32_t> Range(int count)
{
    std::vector<int32_t> values;
    for (int i = 0; i < count; ++i)
        values.push_back(i + 1);
    return values;
}

// The one list of expected defaults for the whole configuration; a changed default must be changed
// here and in the retry lists spelled out further down. The resume timeout is in milliseconds, so
// 1800000 stands for 30 minutes.
void ExpectDefaults(const AnalyticsConfig& config)
{
    EXPECT_TRUE(config.m_Enabled);
    EXPECT_EQ(kDefaultAnalyticsEventsEndPoint, config.m_EventsEndPointUrl);
    EXPECT_EQ(kDefaultAnalyticsConfigEndPoint, config.m_ConfigEndPointUrl);
    EXPECT_EQ(1u, config.m_MinWaitNumberInGroup);
    EXPECT_EQ(30u, config.m_MaxNumberInGroup);
    EXPECT_EQ(300u, config.m_MaxTimeoutInSec);
    EXPECT_EQ(300u, config.m_MaxNumberInQueue);
    EXPECT_EQ(1800000u, config.m_ResumeTimeoutMs);
    EXPECT_EQ(100u, config.m_MaxAppIdSize);
    EXPECT_EQ(100u, config.m_MaxUserIdSize);
    EXPECT_EQ(20u, config.m_MaxCurrencySize);
    EXPECT_EQ(100u, config.m_MaxProductIdSize);
    EXPECT_EQ(100u, config.m_MaxCustomEventNameSize);
    EXPECT_EQ(100u, config.m_MaxEventPerHour);
    EXPECT_EQ(10u, config.m_MaxNumOfItems);
    EXPECT_EQ(500u, config.m_MaxTotalItemsSize);
    EXPECT_EQ((std::vector<int32_t>{1, 2, 2, 300, 600, 900}), config.m_DispatchRetryInSec);
}
}

TEST(AnalyticsConfigTests, ResetValuesRestoresTheDefaults)
{
    AnalyticsConfig config;
    // Checked before anything is restored, so construction and ResetValues are held to the same
    // defaults.
    ExpectDefaults(config);
    ASSERT_TRUE(config.Restore(kSampleConfiguration));
    // The sample text does not set this field, so it is changed by hand to see that the reset
    // covers it as well.
    config.m_MaxTotalItemsSize = 1;
    config.ResetValues();
    ExpectDefaults(config);
    // A search from position 0 backwards can match only at the start, so the result 0 means that
    // the address begins with this scheme.
    EXPECT_EQ(0, std::string(kDefaultAnalyticsEventsEndPoint).rfind("https://", 0));
    EXPECT_NE(std::string::npos, std::string(kDefaultAnalyticsEventsEndPoint).find("/v1/events"));
}

TEST(AnalyticsConfigTests, RestoreAppliesTheMembersOfTheRightType)
{
    AnalyticsConfig config;
    ASSERT_TRUE(config.Restore(kSampleConfiguration));
    EXPECT_FALSE(config.m_Enabled);
    EXPECT_EQ("http://127.0.0.1/e", config.m_EventsEndPointUrl);
    EXPECT_EQ((std::vector<int32_t>{5, 7}), config.m_DispatchRetryInSec);
    EXPECT_EQ(12u, config.m_MaxNumberInGroup);
    EXPECT_EQ(1800000u, config.m_ResumeTimeoutMs);
    EXPECT_EQ(300u, config.m_MaxNumberInQueue);

    // Applied on top of the first text. The number 1 is no boolean and 3 is no text, so enabled
    // stays false and the address stays as restored before. The limit given as a text keeps its
    // 500, the absent retry list keeps 5 and 7, and 60 seconds become 60000 milliseconds.
    ASSERT_TRUE(config.Restore(
        "{\"analytics\":{\"enabled\":1,\"events_end_point\":3,\"limits\":{\"max_app_id_size\":1,\"max_user_id_size\":2,"
        "\"max_currency_size\":3,\"max_product_id_size\":4,\"max_custom_event_name_size\":5},\"session\":{"
        "\"resume_timeout_in_sec\":60,\"grouping\":{\"max_num_in_queue\":6,\"min_wait_num_in_group\":7,"
        "\"max_timeout_in_sec\":8}},\"events\":{\"custom_event\":{\"max_event_per_hour\":9,\"max_num_of_items\":10,"
        "\"max_total_items_size\":\"x\"}}}}"));
    EXPECT_FALSE(config.m_Enabled);
    EXPECT_EQ("http://127.0.0.1/e", config.m_EventsEndPointUrl);
    EXPECT_EQ(1u, config.m_MaxAppIdSize);
    EXPECT_EQ(2u, config.m_MaxUserIdSize);
    EXPECT_EQ(3u, config.m_MaxCurrencySize);
    EXPECT_EQ(4u, config.m_MaxProductIdSize);
    EXPECT_EQ(5u, config.m_MaxCustomEventNameSize);
    EXPECT_EQ(60000u, config.m_ResumeTimeoutMs);
    EXPECT_EQ(6u, config.m_MaxNumberInQueue);
    EXPECT_EQ(7u, config.m_MinWaitNumberInGroup);
    EXPECT_EQ(8u, config.m_MaxTimeoutInSec);
    EXPECT_EQ(9u, config.m_MaxEventPerHour);
    EXPECT_EQ(10u, config.m_MaxNumOfItems);
    EXPECT_EQ(500u, config.m_MaxTotalItemsSize);
    EXPECT_EQ((std::vector<int32_t>{5, 7}), config.m_DispatchRetryInSec);
}

TEST(AnalyticsConfigTests, RetryListRules)
{
    struct Case
    {
        const char* name;
        std::string array;
        std::vector<int32_t> expected;
    };
    const std::vector<int32_t> defaults = {1, 2, 2, 300, 600, 900};
    // A list that yields no number leaves the old one in place. The limit of 20 counts elements,
    // not accepted numbers: with twenty texts first, the 4 in 21st place is never reached, so the
    // defaults stay. In the mixed row -3 is accepted, 2.9 is cut to 2, and the text and the
    // boolean are skipped.
    const Case cases[] = {
        {"empty array keeps", "[]", defaults},
        {"no numbers keeps", "[\"a\",null,{}]", defaults},
        {"not an array keeps", "5", defaults},
        {"23 numbers keep the first 20", RetryArray(23), Range(20)},
        {"exactly 20", RetryArray(20), Range(20)},
        {"numbers past the 20th are not looked at", TwentyTextsThen("4"), defaults},
        {"mixed", "[\"x\",-3,2.9,true,8]", {-3, 2, 8}},
    };
    for (const Case& c : cases)
    {
        AnalyticsConfig config;
        // An unusable retry list does not make Restore fail; only the list itself is left as it
        // was.
        EXPECT_TRUE(config.Restore(WithRetries(c.array))) << c.name;
        EXPECT_EQ(c.expected, config.m_DispatchRetryInSec) << c.name;
    }
}

TEST(AnalyticsConfigTests, RefusedTextsChangeNothing)
{
    // Some texts do not parse, others parse but have no analytics object. The two that set enabled
    // to false and then end early or run on show that the whole text must parse before any field
    // is written.
    const char* refused[] = {"", "{", "{\"other\":{}}", "[1]", "{\"analytics\":5}", "{\"analytics\":{\"enabled\":false",
                             "{\"analytics\":{\"enabled\":false}} x"};
    for (const char* text : refused)
    {
        AnalyticsConfig config;
        // 77 differs from the default of 10, so a refusal that reset the fields would be noticed
        // as well as one that changed them.
        config.m_MaxNumOfItems = 77;
        config.m_Enabled = true;
        EXPECT_FALSE(config.Restore(text)) << text;
        EXPECT_EQ(77u, config.m_MaxNumOfItems) << text;
        EXPECT_TRUE(config.m_Enabled) << text;
        EXPECT_EQ((std::vector<int32_t>{1, 2, 2, 300, 600, 900}), config.m_DispatchRetryInSec) << text;
    }
}

TEST(AnalyticsValuesTests, DefaultsSerialiseAllMembersInOrder)
{
    AnalyticsValues values;
    std::string text;
    values.ToJsonString(text);
    // Zero counts and empty texts are written here, unlike in the running event, where a zero
    // count is left out.
    EXPECT_EQ("{\"config_etag\":\"\",\"sessionid\":0,\"session_pause_time\":0,\"duration\":0,\"clicks\":0,\"keys\":0,"
              "\"userid\":\"\",\"custom_event_time\":0,\"custom_event_count\":0,\"sdk_ver\":\"\",\"os_ver\":\"\","
              "\"rooted_jailbroken\":false,\"debug_build\":false,\"app_ver\":\"\"}",
              text);
}

TEST(AnalyticsValuesTests, RestoreRoundTripsAndKeepsMistypedFields)
{
    AnalyticsValues values;
    // Every field gets a value other than its default, so one that Restore lost would show up as
    // its default in the second text. The session id is the largest 64-bit value and must come
    // back without rounding.
    values.m_ConfigEtag = "etag";
    values.m_SessionId = 18446744073709551615ull;
    values.m_SessionPauseTime = 2;
    values.m_Duration = 3;
    values.m_Clicks = 4;
    values.m_Keys = 5;
    values.m_UserId = "user";
    values.m_CustomEventTime = 6;
    values.m_CustomEventCount = 7;
    values.m_SdkVer = "1.0";
    values.m_OsVer = "linux";
    values.m_RootedJailbroken = true;
    values.m_DebugBuild = true;
    values.m_AppVer = "2.0";
    std::string text;
    values.ToJsonString(text);

    AnalyticsValues restored;
    ASSERT_TRUE(restored.Restore(text));
    std::string again;
    restored.ToJsonString(again);
    EXPECT_EQ(text, again);

    // Three members have the wrong type and are skipped one by one, while keys is still applied
    // and the call succeeds.
    ASSERT_TRUE(restored.Restore("{\"userid\":5,\"clicks\":\"9\",\"debug_build\":0,\"keys\":11}"));
    EXPECT_EQ("user", restored.m_UserId);
    EXPECT_EQ(4u, restored.m_Clicks);
    EXPECT_TRUE(restored.m_DebugBuild);
    EXPECT_EQ(11u, restored.m_Keys);

    EXPECT_FALSE(restored.Restore(""));
    // The text breaks off after a readable member, yet keys stays 11 and does not become 1.
    EXPECT_FALSE(restored.Restore("{\"keys\":1"));
    EXPECT_EQ(11u, restored.m_Keys);
    // Comparing the text with that of a new object covers all serialized fields at once.
    restored.ResetValues();
    std::string reset;
    restored.ToJsonString(reset);
    std::string defaults;
    AnalyticsValues().ToJsonString(defaults);
    EXPECT_EQ(defaults, reset);
}

TEST(AnalyticsInfoTests, MembersInOrder)
{
    AnalyticsInfo info;
    info.m_AppId = "app";
    info.m_UserId = "u";
    info.m_SessionId = 12;
    info.m_SdkVersion = "s";
    info.m_Platform = "Linux";
    std::string text;
    info.ToJsonString(text);
    // The platform is set after the version but written before it: the order belongs to the class,
    // not to the order of assignment.
    EXPECT_EQ("{\"appid\":\"app\",\"userid\":\"u\",\"sessionid\":12,\"platform\":\"Linux\",\"sdk_ver\":\"s\","
              "\"debug_device\":false}",
              text);
    info.m_DebugDevice = true;
    info.ToJsonString(text);
    // The closing brace in the searched text also fixes debug_device as the last member.
    EXPECT_NE(std::string::npos, text.find("\"debug_device\":true}"));
}
