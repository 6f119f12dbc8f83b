/*
 * Writes GUI styles to JSON text and reads them back, first as random round trips over the whole
 * list of value types, then as one style whose text is checked piece by piece. The second test
 * also reads a partial object into a filled style to show what a read leaves untouched.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "Runtime/IMGUI/Tests/GUIStyleJSONValues.h"
#include "Runtime/Serialize/Tests/JSONTestSupport.h"

// The JSON forms of the GUI's value types, alone and among every other value
// type the JSON transfers know.

using namespace JSONTest;

TEST(GUIStyleJSON, RandomValuesOfEveryTypeComeBackUnchanged)
{
    EXPECT_TRUE(RandomValuesRoundTrip<JSONStyleValues>(300));
}

TEST(GUIStyleJSON, StylesWithTheirReferenceObjects)
{
    GUIStyle style;
    style.m_Name = "button";
    style.m_Normal.m_Background = 12;
    style.m_Font = 34;
    const std::string text = WriteField(style);
    // Finding the text at position 0 makes this a prefix check, so the key order from m_Name to
    // m_Hover is fixed as well.
    EXPECT_EQ(0u, text.find("{\"v\":{\"m_Name\":\"button\",\"m_Normal\":{\"m_Background\":{\"instanceID\":12},"
                            "\"m_TextColor\":{\"r\":0.0,\"g\":0.0,\"b\":0.0,\"a\":1.0}},\"m_Hover\":"));
    EXPECT_NE(std::string::npos, text.find("\"m_Font\":{\"instanceID\":34},\"m_FontSize\":0,\"m_FontStyle\":0,"
                                           "\"m_Alignment\":0,\"m_WordWrap\":false,\"m_RichText\":true,"
                                           "\"m_TextClipping\":0,\"m_ImagePosition\":0,\"m_ContentOffset\":"
                                           "{\"x\":0.0,\"y\":0.0},\"m_FixedWidth\":0.0,\"m_FixedHeight\":0.0,"
                                           "\"m_StretchWidth\":true,\"m_StretchHeight\":false}}"));
    JSONRead reader(text.c_str(), kNoTransferInstructionFlags, kMemDefault);
    const JSONValue& members = reader.GetDocument()["v"];
    EXPECT_EQ(26u, members.MemberCount());

    // An object without "instanceID" clears the reference; an absent key keeps it.
    GUIStyle read = style;
    // The text colour names only r, so r becomes 1 while the background 12 and the name "button"
    // survive; m_Font goes from 34 to 0.
    ReadField("{\"v\":{\"m_Font\":{},\"m_Normal\":{\"m_TextColor\":{\"r\":1}}}}", read);
    EXPECT_EQ(0, read.m_Font);
    EXPECT_EQ(12, read.m_Normal.m_Background);
    EXPECT_EQ(1.0f, read.m_Normal.m_TextColor.r);
    EXPECT_EQ("button", read.m_Name);
}
