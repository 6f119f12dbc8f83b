/*
 * Checks that text printed by JSONWrite gives the same values when JSONRead takes it in, for
 * random structs, a large set of doubles, and the curve, gradient and colour types. The first two
 * tests write, read back and compare, with the text both copied and parsed in place. The last one
 * also reads hand-written text, to see which values the reader corrects or replaces.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "Runtime/Serialize/Tests/JSONAllValueTypes.h"
#include "Runtime/Serialize/Tests/JSONTestSupport.h"

using namespace JSONTest;

TEST(JSONRoundTrip, RandomValuesOfEveryTypeComeBackUnchanged)
{
    // The low two bits of a seed choose indented text and reading in place, so 300 seeds run each
    // of the four combinations 75 times.
    EXPECT_TRUE(RandomValuesRoundTrip<JSONAllValues>(300));
}

// The digits the writer prints for a double read back as that very double, in
// place or copied: random bit patterns over every exponent, subnormals, values
// of everyday size, and the edges.
TEST(JSONRoundTrip, DoublesComeBackBitForBit)
{
    // DBL_MIN - DBL_TRUE_MIN is the largest subnormal. 9007199254740993 is 2^53 + 1, which no
    // double holds, so the literal already stands for a rounded neighbour.
    std::vector<double> values = {0.0, -0.0, DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN, DBL_TRUE_MIN, -DBL_TRUE_MIN,
                                  DBL_MIN - DBL_TRUE_MIN, 1.0, 0.1, 1.0 / 3.0, 9007199254740993.0, DBL_EPSILON};
    std::mt19937_64 random(20240601);
    std::uniform_real_distribution<double> everyday(-1e6, 1e6);
    // The size grows only when a finite value is stored, so a NaN or infinity from case 0 is drawn
    // again under the same case.
    while (values.size() < 100000)
    {
        uint64_t bits = random();
        switch (values.size() % 4)
        {
        case 0: break;                                   // any exponent
        // Keeps the sign and the 52 fraction bits and clears the exponent.
        case 1: bits &= 0x800FFFFFFFFFFFFFull; break;    // subnormal
        case 2: bits = 0; break;
        // Sets the exponent field to 991 through 1054, which scales the value by 2^-32 to 2^31.
        case 3: bits = (bits & 0x800FFFFFFFFFFFFFull) | ((uint64_t)(1023 + (int)(random() % 64) - 32) << 52); break;
        }
        double value;
        memcpy(&value, &bits, sizeof(value));
        if (values.size() % 4 == 2)
            value = everyday(random);
        if (std::isfinite(value))
            values.push_back(value);
    }

    JSONWrite writer(kNoTransferInstructionFlags);
    writer.Transfer(values, "v");
    const std::string text = Output(writer);
    for (bool inPlace : {false, true})
    {
        // Each pass gets a fresh copy, because parsing in place may write into its buffer.
        std::string buffer = text;
        JSONRead reader(&buffer[0], kNoTransferInstructionFlags, kMemDefault, inPlace);
        ASSERT_FALSE(reader.GetDocument().HasParseError());
        std::vector<double> back;
        reader.Transfer(back, "v");
        ASSERT_EQ(values.size(), back.size());
        size_t changed = 0;
        size_t firstChanged = values.size();
        for (size_t i = 0; i < values.size(); ++i)
        {
            // Bytes are compared because == would accept 0.0 for -0.0.
            if (memcmp(&values[i], &back[i], sizeof(double)) != 0)
            {
                if (changed++ == 0)
                    firstChanged = i;
            }
        }
        EXPECT_EQ(0u, changed) << "in place " << inPlace << "; first: " << (firstChanged < values.size() ? std::to_string(firstChanged) : "");
    }
}

TEST(JSONRoundTrip, CurvesGradientsAndColours)
{
    AnimationCurveTpl<float> curve;
    EXPECT_EQ(0u, WriteField(curve).find("{\"v\":{\"serializedVersion\":\"2\",\"m_Curve\":[],\"m_PreInfinity\":"));

    curve.AddKey(KeyframeTpl<float>(1.0f, 2.0f));
    curve.Evaluate(1.0f); // fills the cache
    AnimationCurveTpl<float> read;
    ReadField(WriteField(curve), read);
    ASSERT_EQ(1, read.GetKeyCount());
    EXPECT_EQ(2.0f, read.GetKey(0).value);
    EXPECT_EQ(kMemDefault, read.m_Curve.get_memory_label()); // the reader's label
    ReadField("{\"v\":{\"m_Curve\":[{\"time\":0,\"value\":5},{\"time\":1,\"value\":7}]}}", curve);
    // The cache filled from the old single key was dropped.
    EXPECT_EQ(5.0f, curve.Evaluate(0.0f));
    EXPECT_EQ(7.0f, curve.Evaluate(1.0f));

    GradientNEW gradient;
    gradient.SetNumColorKeys(1);
    gradient.SetNumAlphaKeys(0);
    // The text names no key counts, yet the counts of 1 and 0 set above must come out as at least
    // 2.
    ReadField("{\"v\":{}}", gradient);
    EXPECT_GE(gradient.GetNumColorKeys(), 2);
    EXPECT_GE(gradient.GetNumAlphaKeys(), 2);
    // Here the counts come from the text: 200 is brought down to the maximum and 1 up to 2.
    ReadField("{\"v\":{\"m_NumColorKeys\":200,\"m_NumAlphaKeys\":1}}", gradient);
    EXPECT_LE(gradient.GetNumColorKeys(), GradientNEW::kMaxNumKeys);
    EXPECT_GE(gradient.GetNumAlphaKeys(), 2);
    const std::string written = WriteField(gradient);
    EXPECT_EQ(0u, written.find("{\"v\":{\"key0\":{\"r\":"));
    EXPECT_NE(std::string::npos, written.find("\"ctime7\":"));

    std::vector<ColorRGBA32> colors;
    ReadField("{\"v\":[{\"r\":1,\"g\":2,\"b\":3,\"a\":4}]}", colors);
    ASSERT_EQ(1u, colors.size());
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), colors[0]);
    EXPECT_EQ(ColorRGBA32(1, 2, 3, 4), ReadValue<ColorRGBA32>("{\"r\":1,\"g\":2,\"b\":3,\"a\":4}"));
    EXPECT_EQ("{\"v\":{\"r\":1.0,\"g\":0.5,\"b\":0.0,\"a\":1.0}}", WriteField(ColorRGBAf(1, 0.5f, 0, 1)));
}
