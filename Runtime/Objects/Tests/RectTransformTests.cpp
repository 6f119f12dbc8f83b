/*
 * Checks how a rect transform compares floats, is stored, is repaired after a load and derives its
 * local position and rect. The storage tests write an object to bytes and read them into a second
 * one, either with the current layout in both byte orders or through the type tree of an older
 * layout. The fixture clears the list of heard messages at set-up, so a test can also assert that
 * an update sent none.
 */
#include "Runtime/Objects/Tests/RectTransformTestSupport.h"

TEST(RectTransformCompare, ApproximateEqualityIsRelativeAboveAnAbsoluteFloor)
{
    // Near zero the bound is 8e-5 and is exclusive: 5e-5 passes, while 8e-5 and 1e-4 fail. At 1e6
    // the bound grows with the values, so a difference of 0.5 passes and 2 fails.
    EXPECT_TRUE(UI::CompareApproximately(0.0f, 5e-5f));
    EXPECT_FALSE(UI::CompareApproximately(0.0f, 1e-4f));
    EXPECT_TRUE(UI::CompareApproximately(1e6f, 1e6f + 0.5f));
    EXPECT_FALSE(UI::CompareApproximately(1e6f, 1e6f + 2.0f));
    EXPECT_FALSE(UI::CompareApproximately(0.0f, 8e-5f)) << "the bound itself is not equal";
    EXPECT_FALSE(UI::CompareApproximately(Vector2f(0, 0), Vector2f(0, 1e-3f)));
}

TEST_F(RectTransformTest, TheStreamedFormFollowsTheTransformAndSurvivesBothByteOrders)
{
    RectTransform* source = NewObject<RectTransform>(ClassTraits_RectTransform::kClassID);
    source->Reset();
    // Every component gets a different value, so two fields stored in the wrong order or read into
    // each other would show up below.
    source->m_AnchorMin = Vector2f(0.1f, 0.2f);
    source->m_AnchorMax = Vector2f(0.3f, 0.4f);
    source->m_AnchoredPosition = Vector2f(5, 6);
    source->m_SizeDelta = Vector2f(7, 8);
    source->m_Pivot = Vector2f(0.9f, 1.0f);
    const std::vector<uint8_t> bytes = WriteObject(*source);

    Transform* plain = NewObject<Transform>(ClassTraits_Transform::kClassID);
    plain->Reset();
    // Five vectors of two 4-byte floats make 5 * 2 * 4 = 40 bytes. The base size is measured on a
    // plain transform, so the check doesn't depend on how many bytes the transform's own fields
    // take.
    EXPECT_EQ(WriteObject(*plain).size() + 40, bytes.size()) << "ten floats after the transform's fields";
    const TypeTree tree = GenerateTypeTree(*source);
    std::string description;
    tree.Root().DebugPrint(description);
    for (const char* name : {"m_AnchorMin", "m_AnchorMax", "m_AnchoredPosition", "m_SizeDelta", "m_Pivot"})
    {
        const std::string line = std::string(name) + " Type:Vector2f ByteSize:8 MetaFlag:2097152";
        EXPECT_NE(std::string::npos, description.find(line)) << name << "\n" << description;
    }

    for (bool swapped : {false, true})
    {
        RectTransform* read = NewObject<RectTransform>(ClassTraits_RectTransform::kClassID);
        if (swapped)
        {
            // Every field is 4-byte values (the null references' 64-bit parts are 0).
            std::vector<uint8_t> big = bytes;
            // Reversing each group of four bytes turns the stream into one of the opposite byte
            // order, which ReadObject<true> must swap back.
            for (size_t i = 0; i + 4 <= big.size(); i += 4)
                std::reverse(big.begin() + i, big.begin() + i + 4);
            EXPECT_EQ(bytes.size(), ReadObject<true>(big, *read));
        }
        else
        {
            EXPECT_EQ(bytes.size(), ReadObject(bytes, *read));
        }
        ExpectVector(source->m_AnchorMin, read->m_AnchorMin);
        ExpectVector(source->m_AnchorMax, read->m_AnchorMax);
        ExpectVector(source->m_AnchoredPosition, read->m_AnchoredPosition);
        ExpectVector(source->m_SizeDelta, read->m_SizeDelta);
        ExpectVector(source->m_Pivot, read->m_Pivot);
        EXPECT_EQ(Rectf(), read->m_Rect) << "the cached rect is not stored";
    }

    // The remapping transfer visits only the transform's references.
    RecordingRemapFunctor functor;
    RemapObject(*source, functor, false);
    RecordingRemapFunctor plainFunctor;
    RemapObject(*plain, plainFunctor, false);
    // Both lists have the same length because the five vectors add no reference to those the plain
    // transform reports.
    EXPECT_EQ(plainFunctor.seen.size(), functor.seen.size());
}

TEST_F(RectTransformTest, StoredDataUnderTheOldNameFillsTheAnchoredPosition)
{
    // The old layout holds nothing but m_Position, so the size checked below can't come from the
    // data.
    OldRectLayout old{Vector2f(12, -3)};
    const TypeTree tree = GenerateStoredTypeTree(old, "RectTransform");
    RectTransform* read = NewObject<RectTransform>(ClassTraits_RectTransform::kClassID);
    // Reset gives the 100 by 100 size that the last check expects to survive the read.
    read->Reset();
    ReadObjectSafe(tree, WriteStruct(old), *read);
    ExpectVector(Vector2f(12, -3), read->m_AnchoredPosition);
    {
        SCOPED_TRACE("fields the data lacks keep their values");
        ExpectVector(Vector2f(100, 100), read->m_SizeDelta);
    }
}

TEST_F(RectTransformTest, WithoutAGameObjectTheRectIsUpdatedSilently)
{
    RectTransform* loose = NewObject<RectTransform>(ClassTraits_RectTransform::kClassID);
    loose->Reset();
    loose->m_AnchoredPosition = Vector2f(4, 2);
    loose->DirtyRect();
    EXPECT_EQ(Vector3f(4, 2, 0), loose->m_LocalPosition);
    // The rect is measured from the pivot: a size of 100 with the pivot in the middle starts at
    // -0.5 * 100 = -50. The anchored position moves the transform, not this rect.
    ExpectRect(Rectf(-50, -50, 100, 100), loose->m_Rect);
    EXPECT_TRUE(Heard().empty());
}

TEST_F(RectTransformTest, TheLoadRepairZeroesValuesThatAreNotFinite)
{
    RectTransform* read = NewObject<RectTransform>(ClassTraits_RectTransform::kClassID);
    read->Reset();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    read->m_AnchorMin = Vector2f(nan, 0.25f);
    read->m_AnchorMax = Vector2f(1, -inf);
    read->m_AnchoredPosition = Vector2f(inf, 3);
    read->m_SizeDelta = Vector2f(nan, nan);
    read->m_Pivot = Vector2f(0.5f, inf);
    // The repair works on single components: the 0.25 beside a NaN stays, and only the NaN becomes
    // 0. Infinities of either sign are treated the same way.
    read->CheckConsistency();
    ExpectVector(Vector2f(0, 0.25f), read->m_AnchorMin);
    ExpectVector(Vector2f(1, 0), read->m_AnchorMax);
    ExpectVector(Vector2f(0, 3), read->m_AnchoredPosition);
    ExpectVector(Vector2f(0, 0), read->m_SizeDelta);
    ExpectVector(Vector2f(0.5f, 0), read->m_Pivot);
}
