// The position-based rope.
#include <cstring>
#include <vector>

#include "Runtime/Physics2D/Tests/SolverTestHelpers.h"
#include "Runtime/Physics2D/solver/b2Draw.h"
#include "Runtime/Physics2D/solver/b2Rope.h"

namespace
{
/// A horizontal rope of `count` particles 0.5 apart from the origin, the first fixed.
struct RopeFixture
{
    // Fills both vectors before taking their data pointers, since a later push_back could move the
    // storage that def points to.
    explicit RopeFixture(int32 count, float stretch = 1.0f, float bend = 0.1f)
    {
        for (int32 i = 0; i < count; ++i)
        {
            vertices.push_back(b2Vec2(0.5f * i, 0.0f));
            // Mass 0 becomes inverse mass 0, which no correction or gravity can move; that is what
            // fixes the first particle.
            masses.push_back(i == 0 ? 0.0f : 1.0f);
        }
        def.vertices = vertices.data();
        def.count = count;
        def.masses = masses.data();
        def.gravity.Set(0.0f, -10.0f);
        def.damping = 0.1f;
        def.stretchStiffness = stretch;
        def.bendStiffness = bend;
        rope.Initialize(&def);
    }
    std::vector<b2Vec2> vertices;
    std::vector<float> masses;
    b2RopeDef def;
    b2Rope rope;
};

// Keeps each segment it is given and counts every other kind of drawing call, so a test can show
// that the rope draws segments and nothing else.
class RopeSegmentRecorder : public b2Draw
{
public:
    void DrawPolygonOutline(const b2Vec2*, int32, const b2Color&) override { ++others; }
    void DrawPolygonFilled(const b2Vec2*, int32, const b2Color&) override { ++others; }
    void DrawCircleOutline(const b2Vec2&, float, const b2Color&) override { ++others; }
    void DrawCircleFilled(const b2Vec2&, float, const b2Vec2&, const b2Color&) override { ++others; }
    void DrawSegment(const b2Vec2& p1, const b2Vec2& p2, const b2Color& color) override
    {
        starts.push_back(p1);
        ends.push_back(p2);
        lastColor = color;
    }
    void DrawTransform(const b2Transform&) override { ++others; }
    std::vector<b2Vec2> starts, ends;
    b2Color lastColor;
    int others = 0;
};
}

// Lets a rope 4.5 long fall from horizontal for 300 steps, five seconds.
TEST(SolverRope, J14HangingRopeKeepsItsFixedEndAndItsSegments)
{
    RopeFixture f(10);
    ASSERT_EQ(10, f.rope.count);
    b2Vec2 start = f.rope.positions[0];
    for (int s = 0; s < 300; ++s)
    {
        f.rope.Step(1.0f / 60.0f, 10);
        // Compares bytes, not a tolerance: the fixed particle must not drift even in the last bit.
        ASSERT_EQ(0, std::memcmp(&start, &f.rope.positions[0], sizeof(b2Vec2))) << "step " << s;
    }
    for (int32 i = 0; i < 9; ++i)
        EXPECT_NEAR(0.5f, b2Distance(f.rope.positions[i], f.rope.positions[i + 1]), 0.01f) << "segment " << i;
    // It swung down: the free end hangs below the fixed one.
    EXPECT_LT(f.rope.positions[9].y, -3.0f);

    // A step of zero changes nothing, previous positions and velocities included.
    std::vector<b2Vec2> positions(f.rope.positions, f.rope.positions + 10);
    std::vector<b2Vec2> previous(f.rope.previousPositions, f.rope.previousPositions + 10);
    std::vector<b2Vec2> velocities(f.rope.velocities, f.rope.velocities + 10);
    // Velocity is displacement divided by the time step, so a zero step has to leave before that
    // division; otherwise it would write infinities or NaNs.
    f.rope.Step(0.0f, 10);
    EXPECT_EQ(0, std::memcmp(positions.data(), f.rope.positions, sizeof(b2Vec2) * 10));
    EXPECT_EQ(0, std::memcmp(previous.data(), f.rope.previousPositions, sizeof(b2Vec2) * 10));
    EXPECT_EQ(0, std::memcmp(velocities.data(), f.rope.velocities, sizeof(b2Vec2) * 10));
}

// A positive mass is inverted, while zero and negative masses both give 0, a fixed particle. Four
// vertices make three segments and two corners. Rest angles are signed: turning from (1, 0) to (0,
// 2) and then to (-1, 0) is a quarter turn to the left each time, so both are +pi / 2.
TEST(SolverRope, InitializeTakesRestLengthsAnglesAndInverseMasses)
{
    const b2Vec2 vertices[] = {b2Vec2(0.0f, 0.0f), b2Vec2(1.0f, 0.0f), b2Vec2(1.0f, 2.0f), b2Vec2(0.0f, 2.0f)};
    const float masses[] = {0.0f, 2.0f, -1.0f, 4.0f};
    b2RopeDef def;
    def.vertices = vertices;
    def.count = 4;
    def.masses = masses;
    def.damping = 0.5f;
    b2Rope rope;
    // Read before Initialize, so these are the defaults of the rope itself.
    EXPECT_EQ(1.0f, rope.stretchStiffness);
    EXPECT_EQ(0.1f, rope.bendStiffness);
    rope.Initialize(&def);
    const float inverse[] = {0.0f, 0.5f, 0.0f, 0.25f};
    for (int32 i = 0; i < 4; ++i)
        EXPECT_EQ(inverse[i], rope.inverseMasses[i]) << i;
    EXPECT_FLOAT_EQ(1.0f, rope.restLengths[0]);
    EXPECT_FLOAT_EQ(2.0f, rope.restLengths[1]);
    EXPECT_FLOAT_EQ(b2_pi / 2.0f, rope.restAngles[0]);
    EXPECT_FLOAT_EQ(b2_pi / 2.0f, rope.restAngles[1]);
    EXPECT_EQ(0.5f, rope.damping);
}

TEST(SolverRope, FixedParticlesAndSkippedConstraints)
{
    // All three fixed: nothing moves, not even under gravity.
    const b2Vec2 vertices[] = {b2Vec2(0.0f, 0.0f), b2Vec2(1.0f, 0.0f), b2Vec2(2.0f, 1.0f)};
    const float masses[] = {0.0f, 0.0f, 0.0f};
    b2RopeDef def;
    def.vertices = vertices;
    def.count = 3;
    def.masses = masses;
    def.gravity.Set(0.0f, -10.0f);
    def.damping = 0.0f;
    b2Rope rope;
    rope.Initialize(&def);
    // The vertices form a 45 degree corner, so asking for 0 gives the bend constraint an error to
    // correct. With no inverse mass on any particle it has to be skipped, since its divisor would
    // be 0.
    rope.SetAngle(0.0f);
    rope.Step(0.1f, 5);
    for (int32 i = 0; i < 3; ++i)
        ExpectVec(vertices[i], rope.positions[i], 0.0f);
}

TEST(SolverRope, SetAngleZeroStraightensTheRope)
{
    RopeFixture f(3, 1.0f, 0.5f);
    // Bend it at the middle, then ask for a straight rest shape, without gravity.
    f.rope.positions[2].Set(0.5f, 0.5f);
    f.rope.previousPositions[2] = f.rope.positions[2];
    // Gravity would make the rope sag and hide whether the bend constraint straightens it.
    f.rope.gravity.SetZero();
    f.rope.SetAngle(0.0f);
    for (int s = 0; s < 200; ++s)
        f.rope.Step(1.0f / 60.0f, 10);
    b2Vec2 d1 = f.rope.positions[1] - f.rope.positions[0];
    b2Vec2 d2 = f.rope.positions[2] - f.rope.positions[1];
    // The signed angle between the two segments: atan2 of cross and dot needs no unit vectors, and
    // 0 means straight.
    EXPECT_NEAR(0.0f, b2Atan2(b2Cross(d1, d2), b2Dot(d1, d2)), 0.02f);
}

TEST(SolverRope, StretchPassEndsOnTheRestLengthAndCorrectionsBecomeVelocity)
{
    // Bending, gravity and damping are all off, so the stretch correction is the only thing that
    // moves the particles.
    RopeFixture f(3, 1.0f, 0.0f);
    f.rope.gravity.SetZero();
    f.rope.damping = 0.0f;
    // Pull the last particle out by 0.2 without giving it a velocity.
    f.rope.positions[2].Set(1.2f, 0.0f);
    f.rope.Step(0.1f, 1);
    // Holds after a single iteration because this segment is corrected last. The first segment is
    // not checked: correcting the second also moves particle 1, which they share.
    EXPECT_NEAR(0.5f, b2Distance(f.rope.positions[1], f.rope.positions[2]), 1e-5f);
    for (int32 i = 1; i < 3; ++i)
    {
        // The factor 10 is 1 / 0.1, the inverse of the time step.
        b2Vec2 expected = 10.0f * (f.rope.positions[i] - f.rope.previousPositions[i]);
        ExpectVec(expected, f.rope.velocities[i], 1e-4f);
    }
    // The stretched particle was pulled back to the left, and that correction now shows as
    // velocity.
    EXPECT_LT(f.rope.velocities[2].x, 0.0f);
}

TEST(SolverRope, DrawsEachSegmentInTheRopeColour)
{
    RopeFixture f(4);
    RopeSegmentRecorder draw;
    f.rope.Draw(&draw);
    // Four particles give three segments, drawn from the current positions without a step.
    ASSERT_EQ(3u, draw.starts.size());
    for (int32 i = 0; i < 3; ++i)
    {
        ExpectVec(f.rope.positions[i], draw.starts[i], 0.0f);
        ExpectVec(f.rope.positions[i + 1], draw.ends[i], 0.0f);
    }
    EXPECT_EQ(0.4f, draw.lastColor.r);
    EXPECT_EQ(0.5f, draw.lastColor.g);
    EXPECT_EQ(0.7f, draw.lastColor.b);
    EXPECT_EQ(0, draw.others);
}

// The smallest rope here: with two particles the number of corners, count - 2, is zero, so setting
// the angle and solving the bend have nothing to loop over.
TEST(SolverRope, TwoParticlesMakeOneSegmentWithoutCorners)
{
    RopeFixture f(2);
    f.rope.SetAngle(1.0f); // no corner to set
    for (int s = 0; s < 60; ++s)
        f.rope.Step(1.0f / 60.0f, 5);
    EXPECT_NEAR(0.5f, b2Distance(f.rope.positions[0], f.rope.positions[1]), 0.01f);
    ExpectVec(b2Vec2(0.0f, 0.0f), f.rope.positions[0], 0.0f);
}
