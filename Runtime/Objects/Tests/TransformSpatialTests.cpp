/*
 * Checks how a Transform turns its local position, rotation and scale into world values and back:
 * Euler angle conversion, the scale class, world matrices and their cache, and the mapping of
 * points, vectors and directions. The fixture hands out fresh transforms through NewTransform and
 * NewChild; a case writes through the setters, or straight into the fields where a setter would
 * get in the way, and reads the result by more than one route. The Euler cases compare stored
 * floats bit for bit, while most spatial cases allow a small tolerance. Several cases depend on
 * the order of their calls, because a matrix request fills caches that a later write has to make
 * stale.
 */
#include "Runtime/Objects/Tests/TransformSpatialTestSupport.h"

// The class is a small bit set: 0 for no scale, 1 for uniform, 2 for non-uniform, and 4 added to 2
// when an odd number of components is negative. So (-3, -3, -3) is 6 although its components are
// equal, and (2, -1, -1) is 2 because two signs cancel. A zero component does not count as
// negative. Components as close to one as 1.00008 count as one.
TEST_F(TransformTest, TheScaleClassFollowsTheLocalScale)
{
    Transform& t = NewTransform("T");
    const struct
    {
        Vector3f scale;
        int type;
    } cases[] = {
        {Vector3f(-3, -3, -3), 6}, {Vector3f(0.5f, 0.5f, 0.5f), 1}, {Vector3f(1.00008f, 1, 1), 0},
        {Vector3f(2, 1, 1), 2},    {Vector3f(1, -2, 1), 6},         {Vector3f(2, -1, -1), 2},
        {Vector3f(-2, -2, -2), 6}, {Vector3f(2, 2, 2), 1},          {Vector3f(1, 1.00005f, 1), 0},
        {Vector3f(1, 2, 0), 2},    {Vector3f(-1, 2, 3), 6},         {Vector3f(-1, -2, 3), 2},
    };
    // One transform takes the scales in turn, so a class left over from the previous write would
    // show, for instance the 1 expected right after a 6.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.scale.x << " " << c.scale.y << " " << c.scale.z);
        t.SetLocalScale(c.scale);
        EXPECT_EQ(c.type, t.m_LocalTransformType);
    }
}

TEST_F(TransformTest, EulerAnglesWrapOnceIntoDegrees)
{
    const struct
    {
        float radians;
        float degrees;
    } cases[] = {{-1.0f, 302.70422f}, {-0.00008f, -0.0045837f}, {-0.5f, 331.35211f},
                 {0.0f, 0.0f},        {6.2831f, -0.0048904f},      {3.0f, 171.88733f}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.radians);
        // The angle goes into x and z with y held at zero, so two components are checked for every
        // row.
        const Vector3f degrees = WrapEulerRadiansToDegrees(Vector3f(c.radians, 0.0f, c.radians));
        EXPECT_NEAR(c.degrees, degrees.x, 1e-3f);
        EXPECT_NEAR(c.degrees, degrees.z, 1e-3f);
    }

    // The round trip through the stored quaternion must give back the same angles when it is read
    // in the order it was written in.
    Transform& t = NewTransform("T");
    ExpectNear(Vector3f(0, 0, 0), t.GetLocalEulerAngles(math::kOrderZXY));
    t.SetLocalEulerAngles(Vector3f(30, 45, 60), math::kOrderZXY);
    ExpectNear(Vector3f(30, 45, 60), t.GetLocalEulerAngles(math::kOrderZXY), 1e-3f);
}

TEST_F(TransformTest, EulerAngleWritesGiveTheSameRotationBitForBit)
{
    // The rotations a write of Euler angles in degrees stores, bit for bit:
    // turns about one axis (a spinner's), about three in every order, angles
    // that are not finite (NaN in every component) and an order outside the
    // table (the identity).
    const struct
    {
        // The angles are hexadecimal floats so that no decimal rounding blurs the input: 0x1.bp+5
        // is 1.6875 * 32 = 54 degrees, stored as y = sin 27° and w = cos 27°.
        float x, y, z;
        int order;
        // The components in the order x, y, z, w. The sign is not made canonical: 0.9 degrees
        // gives a w near 1, while 359.1 degrees (0x1.67199ap+8) gives one near -1. Rounding is
        // pinned as well: for -90 degrees the magnitudes of y and w differ in their last bits. In
        // the last row, 0.001 degrees about both x and z leaves a y of about -7.6e-11, the product
        // of the two half-angle sines.
        uint32_t bits[4];
    } cases[] = {
        {0x0p+0, 0x1.ccccccp-1, 0x0p+0, 4, {0x00000000u, 0x3c00ada6u, 0x00000000u, 0x3f7ffdfbu}},
        {0x0p+0, 0x1.bp+5, 0x0p+0, 4, {0x00000000u, 0x3ee87173u, 0x00000000u, 0x3f641901u}},
        {0x0p+0, 0x1.67199ap+8, 0x0p+0, 4, {0x00000000u, 0x3c00ac4bu, 0x00000000u, 0xbf7ffdfbu}},
        {0x0p+0, -0x1.68p+6, 0x0p+0, 4, {0x00000000u, 0xbf3504f4u, 0x00000000u, 0x3f3504f2u}},
        {0x0p+0, 0x1.4484cp-100, 0x0p+0, 4, {0x00000000u, 0x0a353ed1u, 0x00000000u, 0x3f800000u}},
        {0x0p+0, 0x1.68p+7, 0x0p+0, 4, {0x00000000u, 0x3f800000u, 0x00000000u, 0xb42eef4cu}},
        {0x1.9p+3, 0x0p+0, 0x0p+0, 4, {0x3ddef59au, 0x00000000u, 0x00000000u, 0x3f7e7a7au}},
        {0x0p+0, 0x0p+0, -0x1.08p+5, 4, {0x00000000u, 0x00000000u, 0xbe916a77u, 0x3f757536u}},
        {0x1.ep+4, 0x1.68p+5, 0x1.ep+5, 0, {0x3cb65a98u, 0x3ee11db6u, 0x3eb8896cu, 0x3f528664u}},
        {0x1.ep+4, 0x1.68p+5, 0x1.ep+5, 1, {0x3ec8a7a0u, 0x3ee11db6u, 0x3eb8896cu, 0x3f392b54u}},
        {0x1.ep+4, 0x1.68p+5, 0x1.ep+5, 2, {0x3cb65aa1u, 0x3e4d6027u, 0x3f082f91u, 0x3f528664u}},
        {0x1.ep+4, 0x1.68p+5, 0x1.ep+5, 3, {0x3cb65aa1u, 0x3ee11db6u, 0x3f082f91u, 0x3f392b54u}},
        {0x1.ep+4, 0x1.68p+5, 0x1.ep+5, 4, {0x3ec8a7a0u, 0x3e4d6028u, 0x3eb8896cu, 0x3f528664u}},
        {0x1.ep+4, 0x1.68p+5, 0x1.ep+5, 5, {0x3ec8a7a0u, 0x3e4d6028u, 0x3f082f90u, 0x3f392b54u}},
        {-0x1.54p+7, 0x1.67999ap+6, 0x1.9p+8, 4, {0x3f243635u, 0xbe9915fdu, 0xbf2eb540u, 0x3e3b2362u}},
        {0x0p+0, 0x0p+0, 0x0p+0, 4, {0x00000000u, 0x00000000u, 0x00000000u, 0x3f800000u}},
        {0x0p+0, INFINITY, 0x0p+0, 4, {0xffc00000u, 0xffc00000u, 0xffc00000u, 0xffc00000u}},
        {0x0p+0, NAN, 0x0p+0, 4, {0x7fc00000u, 0x7fc00000u, 0x7fc00000u, 0x7fc00000u}},
        {0x0p+0, 0x1.34p+6, 0x0p+0, 7, {0x00000000u, 0x00000000u, 0x00000000u, 0x3f800000u}},
        {0x1.0624dep-10, 0x0p+0, 0x1.0624dep-10, 4, {0x371268aau, 0xaea77719u, 0x371268aau, 0x3f800000u}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::Message() << c.x << " " << c.y << " " << c.z << " order " << c.order);
        Transform& t = NewTransform("T");
        // Starts from a rotation that no row expects, so a setter that stored nothing would fail
        // even in the rows whose result is the identity.
        t.SetLocalRotation(Quaternionf(0.5f, 0.5f, 0.5f, 0.5f));
        t.SetLocalEulerAngles(Vector3f(c.x, c.y, c.z), (math::RotationOrder)c.order);
        const Quaternionf q = t.GetLocalRotation();
        for (int i = 0; i < 4; ++i)
        {
            // For these rows the bits in the table are not compared: being NaN is enough, whatever
            // the sign and payload. Infinity is looked for in y only, the one column of the table
            // that holds it, so a row with an infinite x or z would need this condition widened.
            if (std::isnan(c.x) || std::isnan(c.y) || std::isnan(c.z) || std::isinf(c.y))
            {
                EXPECT_TRUE(std::isnan(q[i])) << "component " << i;
                continue;
            }
            uint32_t bits;
            // Copying the bytes makes the last place and the sign of a zero count; a float
            // comparison would take -0 and 0 as equal.
            std::memcpy(&bits, &q[i], sizeof(bits));
            EXPECT_EQ(c.bits[i], bits) << "component " << i << ": " << q[i];
        }
    }
}

TEST_F(TransformTest, AnEulerAngleWriteStoresItsOwnConversionWhateverWasWrittenBefore)
{
    // Writes in a row to a few transforms: the same angles again (as clones
    // turned alike in one frame), zeros of either sign, the same angles in
    // another order, angles a bit apart, NaNs of two payloads, an order
    // outside the table. Each stores the normalised rotation of its own
    // degrees, bit for bit (a rotation equal to the stored one is not stored).
    const float nanA = std::nanf("1"), nanB = std::nanf("2");
    const struct
    {
        float x, y, z;
        int order;
    } writes[] = {
        {0.0f, 0.0f, 0.0f, 0},       {0.0f, 0.0f, 0.0f, 0},        {0.0f, -0.0f, 0.0f, 0},
        {-0.0f, 0.0f, -0.0f, 4},     {0.0f, 45.0f, 0.0f, 4},       {0.0f, 45.0f, 0.0f, 4},
        {0.0f, 45.0f, 0.0f, 4},      {0.0f, 45.000004f, 0.0f, 4},  {0.0f, 45.0f, 0.0f, 2},
        {30.0f, 45.0f, 60.0f, 4},    {30.0f, 45.0f, 60.0f, 5},     {30.0f, 45.0f, 60.0f, 5},
        {30.0f, 45.0f, -60.0f, 5},   {0.0f, nanA, 0.0f, 4},        {0.0f, nanB, 0.0f, 4},
        {0.0f, nanA, 0.0f, 4},       {0.0f, 77.0f, 0.0f, 7},       {0.0f, 77.0f, 0.0f, -1},
        {0.0f, 77.0f, 0.0f, 4},      {0.0f, 77.0f, 0.0f, 7},       {359.99f, 0.0f, 0.0f, 4},
        {359.99f, 0.0f, 0.0f, 4},    {0.0f, 0.0f, 0.0f, 0},        {1e-40f, 45.0f, 0.0f, 4},
        {3e-39f, 1e-30f, -7e-45f, 0}, {30.0f, -2e-38f, 1e-37f, 3}, {0.0f, 1.0842022e-19f, -60.0f, 5},
    };
    // Three transforms take the writes in rotation, so equal neighbours land on different objects:
    // writes 4, 5 and 6 are the same 45 degrees about y and go to B, C and A. A result carried
    // over from the previous write or from the same transform's last write would show up.
    Transform* transforms[3] = {&NewTransform("A"), &NewTransform("B"), &NewTransform("C")};
    for (size_t i = 0; i < sizeof(writes) / sizeof(writes[0]); ++i)
    {
        const auto& w = writes[i];
        SCOPED_TRACE(::testing::Message() << "write " << i << ": " << w.x << " " << w.y << " " << w.z << " order "
                                          << w.order);
        const Vector3f degrees(w.x, w.y, w.z);
        // Because the comparison is exact, the rounding of the degree factor and the order of the
        // steps matter: scale to radians, convert, then normalise.
        const Quaternionf expected =
            NormalizeSafe(EulerToQuaternion(degrees * 0.017453294f, (math::RotationOrder)w.order));
        Transform& t = *transforms[i % 3];
        // Must be read before the write, since it decides below whether the setter had anything to
        // store.
        const Quaternionf before = t.GetLocalRotation();
        t.SetLocalEulerAngles(degrees, (math::RotationOrder)w.order);
        const Quaternionf q = t.GetLocalRotation();
        uint32_t expectedBits[4], bits[4];
        std::memcpy(expectedBits, &expected, sizeof(expectedBits));
        std::memcpy(bits, &q, sizeof(bits));
        for (int c = 0; c < 4; ++c)
        {
            // NaN is tested first because it equals nothing, not even itself. When the new
            // rotation compares equal to the stored one, the old value stays, so a component may
            // keep a zero of the other sign; that is why this branch compares with the previous
            // value as floats, not as bits.
            if (std::isnan(expected[c]))
                EXPECT_TRUE(std::isnan(q[c])) << "component " << c;
            else if (expected == before)
                EXPECT_EQ(before[c], q[c]) << "component " << c << " (unchanged)";
            else
                EXPECT_EQ(expectedBits[c], bits[c]) << "component " << c << ": " << q[c];
        }
    }
}

TEST_F(TransformTest, ATurnAboutOneAxisStoresTheNormalisedConversionBitForBitOverASweep)
{
    // Turns about one axis at a time in every order, over angles of both
    // signs from the tiny to the huge (the wide range reduction of the sine),
    // each against the normalised conversion of its degrees, bit for bit.
    std::vector<float> angles = {1e-45f, 1e-38f, 1e-20f, 1e-7f, 0.5f, 90.0f, 180.0f, 270.0f, 360.0f,
                                 720.0f, 1e5f, 123456.7f, 1e10f, 1e30f, 3.4e38f};
    // From the smallest subnormal up past the floats whose radians or half
    // radians stop being normal, powers of two and the floats either side.
    for (int exponent = -149; exponent <= -90; ++exponent)
    {
        // At exponent -149 the power is the smallest subnormal, so its lower neighbour is zero and
        // the sweep covers zeros of both signs too.
        const float power = std::ldexp(1.0f, exponent);
        angles.push_back(power);
        angles.push_back(std::nextafter(power, 0.0f));
        angles.push_back(std::nextafter(power, 1.0f));
        angles.push_back(power * 1.37f);
    }
    // The step is about 0.29 degrees at first and grows with the angle, to about 14 degrees near
    // 1000, which covers four turns with a few hundred values.
    for (float a = 0.013f; a < 1500.0f; a = a * 1.0137f + 0.29f)
        angles.push_back(a);
    Transform& t = NewTransform("T");
    int checked = 0;
    for (int axis = 0; axis < 3; ++axis)
    {
        for (int order = 0; order <= 5; ++order)
        {
            for (float magnitude : angles)
            {
                for (float angle : {magnitude, -magnitude})
                {
                    Vector3f degrees(0.0f, 0.0f, 0.0f);
                    degrees[axis] = angle;
                    const Quaternionf expected =
                        NormalizeSafe(EulerToQuaternion(degrees * 0.017453294f, (math::RotationOrder)order));
                    // The reset is needed before each write. The setter skips a rotation equal to
                    // the stored one, so after a tiny angle the same angle negated could leave the
                    // earlier zero signs in place and fail the bit comparison.
                    t.SetLocalRotation(Quaternionf(0.5f, 0.5f, 0.5f, 0.5f));
                    t.SetLocalEulerAngles(degrees, (math::RotationOrder)order);
                    const Quaternionf q = t.GetLocalRotation();
                    uint32_t expectedBits[4], bits[4];
                    std::memcpy(expectedBits, &expected, sizeof(expectedBits));
                    std::memcpy(bits, &q, sizeof(bits));
                    // ASSERT stops at the first mismatch, which keeps one fault from printing
                    // thousands of lines.
                    for (int c = 0; c < 4; ++c)
                        ASSERT_EQ(expectedBits[c], bits[c]) << "axis " << axis << " order " << order << " angle "
                                                            << angle << " component " << c;
                    ++checked;
                }
            }
        }
    }
    // Guards against the lists or loops shrinking unnoticed. The 15 listed angles and 60 * 4
    // powers alone give 255 * 2 signs * 3 axes * 6 orders = 9180 checks.
    EXPECT_GT(checked, 3000);
}

// The Safe setter normalises: a quaternion of length zero has no direction and becomes the
// identity, and (0, 2, 0, 0) becomes (0, 1, 0, 0). The plain setter stores what it is given, even
// all zeros, so callers of that one must bring a unit quaternion themselves.
TEST_F(TransformTest, NormalisingSettersTurnADegenerateRotationIntoTheIdentity)
{
    Transform& t = NewTransform("T");
    t.SetLocalRotationSafe(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(Quaternionf(0, 0, 0, 1), t.GetLocalRotation());
    t.SetLocalRotationSafe(Quaternionf(0, 2, 0, 0));
    EXPECT_EQ(Quaternionf(0, 1, 0, 0), t.GetLocalRotation());
    t.SetLocalRotation(Quaternionf(0, 0, 0, 0));
    EXPECT_EQ(Quaternionf(0, 0, 0, 0), t.GetLocalRotation());
}

// A child's world position is its local position scaled, turned and then moved by the father. The
// world rotation is the product of the rotations alone, so the father's uneven scale does not
// enter it.
TEST_F(TransformTest, WorldValuesComposeTheChain)
{
    Transform& father = NewTransform("Father");
    father.SetLocalTRS(Vector3f(1, 2, 3), kQuarterTurnY, Vector3f(1, 3, 1));
    Transform& child = NewChild("Child", father);
    child.SetLocalTRS(Vector3f(1, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(2, 1, 1));

    // (1, 0, 0) turned a quarter about y is (0, 0, −1).
    ExpectNear(Vector3f(1, 2, 2), child.GetPosition());
    ExpectSameRotation(kQuarterTurnY, child.GetRotation());

    // A rotation set in world space reads back, stored as the father's conjugate times it.
    const Quaternionf wanted(0.5f, 0.5f, 0.5f, 0.5f);
    child.SetRotation(wanted);
    ExpectSameRotation(wanted, child.GetRotation());
    ExpectSameRotation(Conjugate(kQuarterTurnY) * wanted, child.GetLocalRotation());

    // Setting a world position undoes the father's steps in reverse. From (4, 5, 6) the father's
    // position leaves (3, 3, 3), the turn back gives (-3, 3, 3), and dividing by the scale (1, 3,
    // 1) gives a local (-3, 1, 3).
    child.SetPosition(Vector3f(4, 5, 6));
    ExpectNear(Vector3f(4, 5, 6), child.GetPosition());
    // The rotation has length 2 and reads back as the identity, so this setter normalises it
    // first.
    child.SetPositionAndRotationSafe(Vector3f(-1, 0, 1), Quaternionf(0, 0, 0, 2));
    ExpectNear(Vector3f(-1, 0, 1), child.GetPosition());
    ExpectSameRotation(Quaternionf(0, 0, 0, 1), child.GetRotation());

    Vector3f position;
    Quaternionf rotation;
    // The returned class describes the whole chain, not just the child; here both levels are
    // non-uniform.
    EXPECT_EQ(Transform::kNonUniformScaleTransform, child.GetPositionAndRotationWithTransformType(position, rotation));
}

TEST_F(TransformTest, LossyScaleReadsTheWorldScale)
{
    Transform& father = NewTransform("Father");
    father.SetLocalScale(Vector3f(1, 3, 1));
    Transform& child = NewChild("Child", father);
    child.SetLocalScale(Vector3f(2, 1, 1));
    ExpectNear(Vector3f(2, 3, 1), child.GetWorldScaleLossy());

    // A world rotation-and-scale given back sets the local scale (shear dropped).
    Matrix3x3f wanted;
    // Dividing by the father's (1, 3, 1) turns the wanted (4, 6, 5) into the local (4, 2, 5). The
    // scale class must follow, as it does after SetLocalScale.
    wanted.SetScale(Vector3f(4, 6, 5));
    child.SetWorldRotationAndScale(wanted);
    ExpectNear(Vector3f(4, 2, 5), child.GetLocalScale());
    EXPECT_EQ(Transform::kNonUniformScaleTransform, child.m_LocalTransformType);

    // A singular father yields what the inversion produced, and no crash.
    father.SetLocalScale(Vector3f(1, 0, 1));
    // The whole local scale becomes zero, not just y, although x and z of the father are still
    // one. InverseTransformPoint behaves differently: there a zero scale clears only its own axis.
    child.SetWorldRotationAndScaleWithoutNotification(wanted);
    EXPECT_EQ(Vector3f(0, 0, 0), child.GetLocalScale());
}

// The offset is scaled and turned into world space and taken off the target. (0.5, 0, 0) doubled
// is (1, 0, 0), and a quarter turn about y makes it (0, 0, -1), so the transform goes to (10, 0,
// -2) and its offset point lands on (10, 0, -3).
TEST_F(TransformTest, PositionWithALocalOffsetPutsThatPointOnTheTarget)
{
    Transform& father = NewTransform("Father");
    father.SetLocalTRS(Vector3f(0, 1, 0), kQuarterTurnY, Vector3f(2, 2, 2));
    Transform& t = NewChild("T", father);
    t.SetLocalTRS(Vector3f(1, 1, 1), Quaternionf(0, 0, 0, 1), Vector3f(1, 1, 1));
    const Vector3f offset(0.5f, 0, 0);
    const Vector3f target(10, 0, -3);
    const Vector3f expected = t.TransformPointWithLocalOffset(target, offset);
    t.SetPositionWithLocalOffset(target, offset);
    ExpectNear(expected, t.GetPosition());
    ExpectNear(target, t.TransformPoint(offset));
}

// Components very close to a whole number snap to it and others stay untouched. An error of
// 0.000005 is removed, as in 7.999995 to 8, while 3.00002, 0.5 and -0.3 are kept. 16777218 lies
// above 2^24, where floats no longer hold every whole number, and must come through unchanged.
TEST_F(TransformTest, NiceValuesAndCopies)
{
    EXPECT_EQ(Vector3f(1, -2, 0.5f), MakeNice(Vector3f(1.000004f, -1.999996f, 0.5f)));
    struct NiceCase
    {
        Vector3f in, out;
    };
    for (const NiceCase& c : { NiceCase{ Vector3f(2.000004f, -0.000001f, 7.999995f), Vector3f(2, -0.0f, 8) },
                               NiceCase{ Vector3f(0.5f, 3e-8f, 16777218.0f), Vector3f(0.5f, 0, 16777218.0f) },
                               NiceCase{ Vector3f(0.999995f, -2.000003f, 0.5f), Vector3f(1, -2, 0.5f) },
                               NiceCase{ Vector3f(1e-8f, 3.000004f, -0.3f), Vector3f(0, 3, -0.3f) } })
        EXPECT_EQ(c.out, MakeNice(c.in));
    // Needs signbit because an equality check accepts 0 for -0, so the table above cannot tell the
    // two apart.
    EXPECT_TRUE(std::signbit(MakeNice(Vector3f(-0.000001f, 0, 0)).x)) << "the sign is kept";
    Transform& t = NewTransform("T");
    // Written straight into the fields, so the clean-up starts from exactly these values with no
    // setter in between.
    t.m_LocalScale = Vector3f(2.000005f, 1, 1);
    t.m_LocalPosition = Vector3f(0.000003f, 3.00002f, 7);
    t.MakeEditorValuesLookNice();
    EXPECT_EQ(Vector3f(2, 1, 1), t.GetLocalScale());
    EXPECT_EQ(Vector3f(0, 3.00002f, 7), t.GetLocalPosition());

    Transform& copy = NewTransform("Copy");
    t.SetLocalScale(Vector3f(3, 3, 3));
    Matrix4x4f world;
    // Fills the world matrix cache before the copy, which gives the last check of this case
    // something to look at.
    copy.CalculateTransformMatrix(world);
    copy.CopyTRSNoNotification(t);
    EXPECT_EQ(t.GetLocalScale(), copy.GetLocalScale());
    EXPECT_EQ(Transform::kUniformScaleTransform, copy.m_LocalTransformType);
    // The copy brings the scale and its class along but leaves the cache flag alone. A matrix
    // computed before the copy therefore still counts as current until something else clears the
    // flag.
    EXPECT_TRUE(copy.m_WorldMatrixCacheValid);
}

TEST_F(TransformTest, ADeepChainEqualsTheProductOfItsLocalMatrices)
{
    Transform* level = &NewTransform("L0");
    Matrix4x4f product;
    int expectedType = 0;
    for (int i = 0; i < 40; ++i)
    {
        if (i != 0)
            level = &NewChild(("L" + std::to_string(i)).c_str(), *level);
        const float angle = 0.05f * (float)i;
        const Vector3f scale = i == 7 ? Vector3f(-1, 1, 1) : (i == 20 ? Vector3f(1.01f, 1.01f, 1.01f) : Vector3f(1, 1, 1));
        // The half angle goes into the quaternion, so level i turns by 0.1 * i radians about y.
        level->SetLocalTRS(Vector3f(0.1f, 0.2f * (float)(i % 3), 0), Quaternionf(0, std::sin(angle), 0, std::cos(angle)),
                           scale);
        Matrix4x4f local;
        level->CalculateLocalTransformMatrix(local);
        // Fathers stand on the left: each deeper level is multiplied on from the right, so its
        // matrix acts on a point first.
        product *= local;
        // Joining the classes with OR is enough here because only level 7 is mirrored. With two
        // mirrored levels the signs would cancel, which OR cannot express.
        expectedType |= level->m_LocalTransformType;
    }
    Matrix4x4f world;
    // Level 7 contributes 6 and level 20 contributes 1, together 7. A non-uniform level outweighs
    // a uniform one, so the uniform bit is dropped and the chain reports 6.
    EXPECT_EQ(expectedType & ~Transform::kUniformScaleTransform, level->CalculateTransformMatrix(world));
    EXPECT_EQ(6, expectedType & ~Transform::kUniformScaleTransform);
    ExpectMatrixNear(product, world);
    ExpectNear(level->GetPosition(), world.GetPosition(), 1e-3f);

    // The 31 nearest stale levels were filled on the way and the 32nd by the
    // iterative walk; the levels above it stay stale. The next request is a copy.
    int depth = 0;
    for (Transform* t = level; t != nullptr; t = t->GetParent(), ++depth)
        EXPECT_EQ(depth < 32, t->m_WorldMatrixCacheValid) << depth;
    Matrix4x4f again;
    level->CalculateTransformMatrix(again);
    ExpectMatrixNear(world, again, 0.0f);

    // A moved grandfather makes the levels below stale; the iterative walk fills one level.
    Transform* grandfather = level->GetParent()->GetParent();
    // The move has to clear the cache flags of the descendants, or the requests below would return
    // matrices from before it.
    grandfather->SetLocalPosition(Vector3f(5, 5, 5));
    EXPECT_FALSE(level->GetParent()->m_WorldMatrixCacheValid);
    Matrix4x4f iterative;
    level->CalculateTransformMatrixIterative(iterative);
    EXPECT_FALSE(level->GetParent()->m_WorldMatrixCacheValid);
    // Cleared by hand because the iterative walk has just filled this level. Otherwise the next
    // call would only copy that result and the two methods would not be compared.
    level->m_WorldMatrixCacheValid = false;
    level->CalculateTransformMatrix(world);
    ExpectMatrixNear(world, iterative);
    EXPECT_TRUE(level->GetParent()->m_WorldMatrixCacheValid);
}

// A scale of 1.00005 falls in the class without scale, so the matrices and the inverse skip it,
// while TransformPoint multiplies by the stored value. Going forward and back therefore does not
// quite return the start: (1, 0, 0) becomes 1.00005 and stays there. The difference is far above
// the few units in the last place that EXPECT_FLOAT_EQ allows.
TEST_F(TransformTest, AScaleCloseToOneIsLeftOutOfMatricesButNotOfForwardPoints)
{
    Transform& t = NewTransform("T");
    t.SetLocalScale(Vector3f(1.00005f, 1.00005f, 1.00005f));
    ASSERT_EQ(Transform::kNoScaleTransform, t.m_LocalTransformType);
    EXPECT_FLOAT_EQ(1.00005f, t.TransformPoint(Vector3f(1, 0, 0)).x);
    EXPECT_FLOAT_EQ(1.0f, t.GetLocalToWorldMatrix().MultiplyPoint3(Vector3f(1, 0, 0)).x);
    EXPECT_FLOAT_EQ(1.0f, t.InverseTransformPoint(Vector3f(1, 0, 0)).x);
    EXPECT_FLOAT_EQ(1.0f, t.GetWorldToLocalMatrix().MultiplyPoint3(Vector3f(1, 0, 0)).x);
}

// An axis scaled to zero cannot be divided back, so its result is defined as zero and not infinity
// or NaN. For (3, 5, 4), taking off the father's position leaves (2, 5, 4), undoing the scale
// gives (0, 2.5, 2), and the child's own position brings it to (0, 1.5, 2). The inverse matrix has
// to agree.
TEST_F(TransformTest, AZeroScaleInvertsToZero)
{
    Transform& father = NewTransform("Father");
    father.SetLocalTRS(Vector3f(1, 0, 0), Quaternionf(0, 0, 0, 1), Vector3f(0, 2, 2));
    Transform& t = NewChild("T", father);
    t.SetLocalPosition(Vector3f(0, 1, 0));
    const Vector3f local = t.InverseTransformPoint(Vector3f(3, 5, 4));
    EXPECT_EQ(0.0f, local.x);
    ExpectNear(Vector3f(0, 1.5f, 2), local);
    ExpectNear(local, t.GetWorldToLocalMatrix().MultiplyPoint3(Vector3f(3, 5, 4)));
}

// The mirror bit 4 toggles with each mirrored level while the non-uniform bit 2 stays once set.
// Two mirrored levels thus report 2, although their scales multiply out to (1, 1, 1). The
// recursive walk, the iterative walk and the combined read must give the same class.
TEST_F(TransformTest, NegativeScalesCombineByParity)
{
    Transform& father = NewTransform("Father");
    father.SetLocalScale(Vector3f(-1, 1, 1));
    Matrix4x4f world;
    EXPECT_EQ(6, father.CalculateTransformMatrix(world));
    Transform& child = NewChild("Child", father);
    child.SetLocalScale(Vector3f(-1, 1, 1));
    EXPECT_EQ(2, child.CalculateTransformMatrix(world));
    EXPECT_EQ(2, child.CalculateTransformMatrixIterative(world));
    Vector3f position;
    Quaternionf rotation;
    EXPECT_EQ(2, child.GetPositionAndRotationWithTransformType(position, rotation));
    // A uniform child adds nothing to a non-uniform father, so only the father's mirror is left
    // and the class returns to 6.
    child.SetLocalScale(Vector3f(3, 3, 3));
    EXPECT_EQ(6, child.CalculateTransformMatrix(world));
}

// The scale delta is what remains of the world matrix's rotation and scale once the rotation is
// taken out. With no scale in the chain it must be exactly the identity, hence the tolerance of
// zero.
TEST_F(TransformTest, MatricesWithoutScaleAndTheScaleDelta)
{
    Transform& father = NewTransform("Father");
    Transform& t = NewChild("T", father);
    t.SetLocalTRS(Vector3f(1, 2, 3), kQuarterTurnY, Vector3f(1, 1, 1));
    Matrix4x4f delta;
    EXPECT_EQ(0, t.CalculateTransformMatrixScaleDelta(delta));
    ExpectMatrixNear(Matrix4x4f::identity, delta, 0.0f);

    father.SetLocalScale(Vector3f(2, 2, 2));
    t.SetLocalRotation(Quaternionf(0, 0, 0, 1));
    EXPECT_EQ(Transform::kUniformScaleTransform, t.CalculateTransformMatrixScaleDelta(delta));
    Matrix4x4f diagonal;
    diagonal.SetScale(Vector3f(2, 2, 2));
    ExpectMatrixNear(diagonal, delta, 1e-5f);

    // Without scale: rotation and position only, and the inverse of that.
    t.SetLocalRotation(kQuarterTurnY);
    Matrix4x4f noScale;
    EXPECT_EQ(Transform::kUniformScaleTransform, t.CalculateTransformMatrixDisableScale(noScale));
    ExpectMatrixNear(t.GetLocalToWorldMatrixNoScale(), noScale, 0.0f);
    // Only the axes lose their scale. The position still carries the father's, so the local (1, 2,
    // 3) sits at (2, 4, 6), and the inverse without scale takes that point back to the origin.
    ExpectNear(Vector3f(2, 4, 6), noScale.GetPosition());
    ExpectNear(Vector3f(0, 0, 0), t.GetWorldToLocalMatrixNoScale().MultiplyPoint3(Vector3f(2, 4, 6)));

    Matrix4x4f world = t.GetLocalToWorldMatrix();
    Matrix4x4f scaleOnly;
    // Splits its first argument in place: afterwards world holds only rotation and position, and
    // the scale has moved to the second matrix. A caller that still needs the full matrix has to
    // keep a copy.
    t.CalculateScaleOnlyMatrix(world, scaleOnly);
    ExpectMatrixNear(noScale, world, 1e-5f);
    ExpectMatrixNear(diagonal, scaleOnly, 1e-5f);
}

// Both rotations carry axes onto axes, so the uneven scales cause no shear and the chain walk can
// be compared with the matrix. Points take position, rotation and scale, vectors leave out the
// position, and directions use the rotation alone, which is why their length is kept.
TEST_F(TransformTest, ConversionsBetweenSpacesGoBothWays)
{
    Transform& father = NewTransform("Father");
    father.SetLocalTRS(Vector3f(1, -2, 3), Quaternionf(0.5f, 0.5f, 0.5f, 0.5f), Vector3f(2, 3, 4));
    Transform& t = NewChild("T", father);
    t.SetLocalTRS(Vector3f(0, 1, 0), kQuarterTurnY, Vector3f(0.5f, 0.5f, 2));
    const Vector3f p(0.3f, -1.2f, 2.5f);
    const Matrix4x4f world = t.GetLocalToWorldMatrix();

    ExpectNear(world.MultiplyPoint3(p), t.TransformPoint(p));
    ExpectNear(world.MultiplyVector3(p), t.TransformVector(p));
    ExpectNear(p, t.InverseTransformPoint(t.TransformPoint(p)));
    ExpectNear(p, t.InverseTransformVector(t.TransformVector(p)));
    ExpectNear(p, t.InverseTransformDirection(t.TransformDirection(p)));
    EXPECT_NEAR(Magnitude(p), Magnitude(t.TransformDirection(p)), 1e-4f);
    ExpectNear(p, t.GetWorldToLocalMatrix().MultiplyPoint3(world.MultiplyPoint3(p)));
}

TEST_F(TransformTest, TheWorldPositionAndRotationTogetherHaveTheBitsOfEachReadAlone)
{
    const float nan = std::nanf("");
    struct Case
    {
        const char* name;
        Vector3f position;
        Quaternionf rotation;
        Vector3f scale;
        // False where NaN takes part, which limits the comparison with the separate reads below to
        // transforms without a father.
        bool finite;
    };
    const Case cases[] = {
        {"plain", Vector3f(1, -2, 3), kQuarterTurnY, Vector3f(1, 1, 1), true},
        {"signed zeros", Vector3f(-0.0f, 0.0f, -0.0f), Quaternionf(-0.0f, 0.0f, -0.0f, -1.0f), Vector3f(-1, 2, 1), true},
        {"not normalised", Vector3f(1e30f, -1e-30f, 7), Quaternionf(2, 0, 0, 2), Vector3f(0.5f, 3, -2), true},
        {"not a number", Vector3f(nan, 1, -nan), Quaternionf(0, nan, 0, 1), Vector3f(nan, 1, 1), false},
    };
    // Compares bytes because NaN never equals itself and -0 equals 0, so a float comparison would
    // fail on the first and miss the second.
    const auto expectSameBits = [](const void* expected, const void* actual, size_t size, const std::string& where) {
        EXPECT_EQ(0, std::memcmp(expected, actual, size)) << where;
    };
    for (const Case& c : cases)
    {
        Transform& root = NewTransform("Root");
        Transform& father = NewTransform("Father");
        Transform& child = NewChild("Child", father);
        Transform& grandchild = NewChild("Grandchild", child);
        for (Transform* t : {&root, &father, &child, &grandchild})
        {
            // Direct field writes put in the signed zeros, NaNs and unnormalised rotation as they
            // are, without a setter skipping or changing them.
            t->m_LocalPosition = c.position;
            t->m_LocalRotation = c.rotation;
            t->m_LocalScale = c.scale;
        }
        // The first step reads root alone beside father, child and grandchild in a chain; the
        // second reads root over father and child over grandchild. Every transform but the
        // grandchild is thus read at a new depth or with a new child.
        for (int step = 0; step < 2; ++step)
        {
            for (Transform* t : {&root, &father, &child, &grandchild})
            {
                const std::string where = std::string(c.name) + ", step " + std::to_string(step) + ", " +
                                          (t == &root ? "root" : t == &father ? "father" : t == &child ? "child" : "grandchild");
                // The nines differ from the expected values, so an output the call failed to write
                // would be noticed.
                Vector3f position(9, 9, 9);
                Quaternionf rotation(9, 9, 9, 9);
                t->GetPositionAndRotation(position, rotation);
                const Vector3f alonePosition = t->GetPosition();
                const Quaternionf aloneRotation = t->GetRotation();
                // (Below a father, a not-a-number's sign may come out otherwise from the separate walks.)
                if (c.finite || t->GetParent() == nullptr)
                {
                    expectSameBits(&alonePosition, &position, sizeof(position), where);
                    expectSameBits(&aloneRotation, &rotation, sizeof(rotation), where);
                }
                Vector3f typedPosition;
                Quaternionf typedRotation;
                t->GetPositionAndRotationWithTransformType(typedPosition, typedRotation);
                // Runs for the NaN case too, below a father as well: the two combined reads must
                // agree to the bit even there.
                expectSameBits(&typedPosition, &position, sizeof(position), where);
                expectSameBits(&typedRotation, &rotation, sizeof(rotation), where);
                // Without a father the world values are the local fields unchanged, so the
                // rotation (2, 0, 0, 2) comes back without being normalised.
                if (t->GetParent() == nullptr)
                {
                    expectSameBits(&t->m_LocalPosition, &position, sizeof(position), where);
                    expectSameBits(&t->m_LocalRotation, &rotation, sizeof(rotation), where);
                }
            }
            // Then the child, taken out of its father, is a root holding its local values, and the root a father.
            child.SetParent(nullptr, Transform::kKeepLocalPose);
            father.SetParent(&root, Transform::kKeepLocalPose);
        }
    }
}
