// Height fields and height-field shapes on Bullet, and their fake records.
#include "Platform/PhysX/Fake/PhysXFake.h"
#include "Platform/PhysX/Tests/PhysXFixture.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <random>
#include <vector>

namespace physx_test
{
namespace
{
// Heights are laid out row by row, so sample i sits at row i / columns, column i % columns:
// Samples(2, 3, {1, 2, 3, 4, 5, 6}) puts the 4 at row 1, column 0. The heights are read without a
// size check, so there must be at least rows * columns of them.
std::vector<PxHeightFieldSample> Samples(PxU32 rows, PxU32 columns, const std::vector<int16_t>& heights)
{
    std::vector<PxHeightFieldSample> out(rows * columns);
    for (size_t i = 0; i < out.size(); ++i)
    {
        out[i].height = heights[i];
        // Each sample gets this same value, and the fake test expects to read it back from the
        // recorded samples.
        out[i].materialIndex0 = 0x80;
    }
    return out;
}

// The result only points at the caller's samples, so that vector must stay alive and unresized for
// as long as the description is used. Tests change single fields afterwards to make bad or unusual
// descriptions.
PxHeightFieldDesc Desc(PxU32 rows, PxU32 columns, const std::vector<PxHeightFieldSample>& samples)
{
    PxHeightFieldDesc d;
    d.nbRows = rows;
    d.nbColumns = columns;
    d.samples.data = samples.data();
    d.samples.stride = sizeof(PxHeightFieldSample);
    // The getters and the fake records are compared exactly with these two values, which a float
    // holds without rounding.
    d.thickness = -2.0f;
    d.convexEdgeThreshold = 4.0f;
    return d;
}

// The surface of a grid whose cells split along the diagonal from (r, c) to
// (r + 1, c + 1), at fractional grid position (fr, fc).
float SurfaceAt(const std::vector<int16_t>& h, PxU32 columns, float fr, float fc, float heightScale)
{
    // Truncation finds the cell only for positions that are not negative. The row and column after
    // it are read as well, so fr must stay below rows - 1 and fc below columns - 1, or the lookup
    // runs past the samples.
    const int r = static_cast<int>(fr), c = static_cast<int>(fc);
    const float u = fr - r, v = fc - c;
    auto at = [&](int rr, int cc) { return static_cast<float>(h[rr * columns + cc]) * heightScale; };
    const float h00 = at(r, c), h10 = at(r + 1, c), h01 = at(r, c + 1), h11 = at(r + 1, c + 1);
    // The larger fraction names the triangle: u > v lies on the side of h10, the rest on the side
    // of h01. With h00 = 0, h10 = 10 and h11 = 30, the point u = 0.5, v = 0.25 gives 0 + 5 + 5 =
    // 10. On the diagonal both formulas reduce to h00 + u * (h11 - h00), so it doesn't matter
    // which one takes u == v.
    if (u > v)
        return h00 + u * (h10 - h00) + v * (h11 - h10);
    return h00 + u * (h11 - h01) + v * (h01 - h00);
}

class HeightFieldTest : public PhysXTest
{
protected:
    // The ray runs from y 1000 down to y -1000, so terrain has to lie between those heights to be
    // found. On a miss the caller's hit is left untouched, which is why callers assert the result
    // before they read it.
    bool RayDown(float x, float z, PxRaycastHit& out)
    {
        PxRaycastBuffer hit;
        if (!scene->raycast(PxVec3(x, 1000, z), PxVec3(0, -1, 0), 2000, hit) || !hit.hasBlock)
            return false;
        out = hit.block;
        return true;
    }
    // Rows run along x and columns along z, with the first sample at the given position, so the
    // grid extends from there towards positive x and z. The scales are passed on in the geometry's
    // own order: height, row, column.
    PxRigidStatic* AddTerrain(PxHeightField* hf, const PxVec3& at, float hs, float rs, float cs)
    {
        PxRigidStatic* actor = physics->createRigidStatic(PxTransform(at));
        PxShape* s = actor->createShape(PxHeightFieldGeometry(hf, 0, hs, rs, cs), *material);
        EXPECT_NE(s, nullptr);
        // An ASSERT can't be used in a function that returns a value, so a null shape is recorded
        // as a failure above and then skipped here rather than dereferenced.
        if (s)
            s->setSimulationFilterData(PxFilterData(0, 0, 1, 0));
        scene->addActor(*actor);
        return actor;
    }
};

TEST_F(HeightFieldTest, UnusableDescriptionsGiveNull)
{
    const std::vector<PxHeightFieldSample> samples = Samples(3, 3, std::vector<int16_t>(9, 1));
    // Each case breaks one rule against samples that are otherwise good: fewer than two rows or
    // columns, a stride smaller than the 4 bytes of a sample, or no data. In the last case the
    // product of the two counts wraps to 1 in 32 bits, so a size check made on the wrapped product
    // would accept it.
    struct Case { PxU32 rows, columns, stride; bool data; } cases[] = {
        {1, 3, 4, true}, {3, 1, 4, true}, {0, 0, 4, true}, {3, 3, 3, true}, {3, 3, 0, true}, {3, 3, 4, false},
        {0xFFFFFFFFu, 0xFFFFFFFFu, 4, true},
    };
    for (const Case& c : cases)
    {
        PxHeightFieldDesc d = Desc(c.rows, c.columns, samples);
        d.samples.stride = c.stride;
        if (!c.data)
            d.samples.data = nullptr;
        EXPECT_EQ(physics->createHeightField(d), nullptr) << c.rows << " x " << c.columns << " stride " << c.stride;
    }
    // Refusal is silent: the null result is the only sign, and no error code reaches the callback.
    EXPECT_TRUE(errors.codes.empty());
}

TEST_F(HeightFieldTest, GettersAnswerTheDescriptionAndShapesReportTheirGeometry)
{
    const std::vector<PxHeightFieldSample> samples = Samples(3, 4, std::vector<int16_t>(12, 7));
    PxHeightFieldDesc d = Desc(3, 4, samples);
    d.samples.stride = 8;  // every other sample of a longer block
    // Twelve samples at a stride of 8 bytes cover 96 bytes, which is exactly 24 samples of 4
    // bytes.
    std::vector<PxHeightFieldSample> wide(24);
    d.samples.data = wide.data();
    PxHeightField* hf = physics->createHeightField(d);
    ASSERT_NE(hf, nullptr);
    EXPECT_EQ(3u, hf->getNbRows());
    EXPECT_EQ(4u, hf->getNbColumns());
    EXPECT_EQ(-2.0f, hf->getThickness());
    EXPECT_EQ(4.0f, hf->getConvexEdgeThreshold());

    PxRigidStatic* actor = physics->createRigidStatic(PxTransform());
    // The three scales differ from one another, so a getter that mixed up height, row and column
    // would be noticed below.
    PxShape* shape = actor->createShape(PxHeightFieldGeometry(hf, 0, 0.5f, 2.0f, 3.0f), *material);
    ASSERT_NE(shape, nullptr);
    EXPECT_EQ(PxGeometryType::eHEIGHTFIELD, shape->getGeometryType());
    // The number is checked as well as the name, so renumbering the enumeration would fail here.
    EXPECT_EQ(6, static_cast<int>(shape->getGeometryType()));
    PxHeightFieldGeometry g;
    ASSERT_TRUE(shape->getHeightFieldGeometry(g));
    EXPECT_EQ(hf, g.heightField);
    EXPECT_EQ(0.5f, g.heightScale);
    EXPECT_EQ(2.0f, g.rowScale);
    EXPECT_EQ(3.0f, g.columnScale);
    PxBoxGeometry box;
    EXPECT_FALSE(shape->getBoxGeometry(box));
    // The shape keeps the height field alive after its creator lets it go.
    EXPECT_EQ(2u, hf->getReferenceCount());
    // The count goes from 2 to 1, and hf remains usable because the shape holds the last
    // reference. It is still passed to a geometry below, which is why the actor is released last.
    // Reading the geometry adds no reference, as the count of 1 shows.
    hf->release();
    EXPECT_TRUE(shape->getHeightFieldGeometry(g));
    EXPECT_EQ(1u, g.heightField->getReferenceCount());
    EXPECT_FALSE(PxHeightFieldGeometry(nullptr, 0, 1, 1, 1).isValid());
    EXPECT_FALSE(PxHeightFieldGeometry(hf, 0, 0, 1, 1).isValid());
    actor->release();
}

TEST_F(HeightFieldTest, DownwardRaysHitTheSurfaceOnBothSidesOfEveryDiagonal)
{
    // Unequal counts make an exchange of rows and columns show up as wrong heights or missed rays.
    const PxU32 rows = 17, columns = 13;
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> sample(0, 32766);
    std::vector<int16_t> heights(rows * columns);
    for (int16_t& h : heights)
        h = static_cast<int16_t>(sample(rng));
    const std::vector<PxHeightFieldSample> samples = Samples(rows, columns, heights);
    PxHeightField* hf = physics->createHeightField(Desc(rows, columns, samples));
    ASSERT_NE(hf, nullptr);
    // The scale maps the largest sample, 32766, to 600. With the actor at y 5 the surface lies
    // between 5 and 605, well below the start of the rays.
    const float hs = 600.0f / 32766.0f, rs = 2.0f, cs = 3.0f;
    const PxVec3 at(10, 5, -20);
    AddTerrain(hf, at, hs, rs, cs);
    hf->release();

    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    int above = 0, below = 0;
    for (int i = 0; i < 400; ++i)
    {
        // The factor keeps the position short of the last row and column even if the generator
        // returns 1: 16 * 0.9999 = 15.9984 falls in cell 15, whose far corner is row 16, the last
        // one.
        const float fr = unit(rng) * (rows - 1) * 0.9999f, fc = unit(rng) * (columns - 1) * 0.9999f;
        const float u = fr - std::floor(fr), v = fc - std::floor(fc);
        (u > v ? above : below) += 1;
        PxRaycastHit hit;
        ASSERT_TRUE(RayDown(at.x + fr * rs, at.z + fc * cs, hit)) << fr << ", " << fc;
        // Neighbouring samples can differ by almost 600 over a cell 2 wide, a slope near 300.
        // Rounding x at around 40, where floats are about 4e-6 apart, can therefore move the
        // height by about a thousandth.
        EXPECT_NEAR(at.y + SurfaceAt(heights, columns, fr, fc, hs), hit.position.y, 2e-3f) << fr << ", " << fc;
        EXPECT_GT(hit.normal.y, 0.0f);
    }
    // Of 400 points about 200 should fall on each side of the diagonal. These counts make sure
    // that both triangles were really tried.
    EXPECT_GT(above, 100);
    EXPECT_GT(below, 100);
    // Outside the grid's footprint there is nothing.
    PxRaycastHit hit;
    EXPECT_FALSE(RayDown(at.x - 0.5f, at.z + 1.0f, hit));
    // The far edges are at x = 10 + 16 * 2 = 42 and z = -20 + 12 * 3 = 16, and the rays pass half
    // a unit beyond them.
    EXPECT_FALSE(RayDown(at.x + (rows - 1) * rs + 0.5f, at.z + 1.0f, hit));
    EXPECT_FALSE(RayDown(at.x + 1.0f, at.z + (columns - 1) * cs + 0.5f, hit));
}

TEST_F(HeightFieldTest, ModifiedSamplesReachShapesMadeAfterwardsAndAreClippedToTheGrid)
{
    const PxU32 n = 5;
    std::vector<int16_t> heights(n * n, 100);
    const std::vector<PxHeightFieldSample> samples = Samples(n, n, heights);
    PxHeightField* hf = physics->createHeightField(Desc(n, n, samples));
    ASSERT_NE(hf, nullptr);
    PxRigidStatic* before = AddTerrain(hf, PxVec3(0, 0, 0), 0.01f, 1, 1);

    // A 3 x 3 block at row 3, column -1: only rows 3-4, columns 0-1 are inside.
    const std::vector<PxHeightFieldSample> block = Samples(3, 3, std::vector<int16_t>(9, 500));
    PxHeightFieldDesc d = Desc(3, 3, block);
    // The start column comes before the start row. Columns 1 and 2 of the block land on columns 0
    // and 1 of the grid, and its first two rows on rows 3 and 4.
    EXPECT_TRUE(hf->modifySamples(-1, 3, d, false));
    PxRigidStatic* after = AddTerrain(hf, PxVec3(100, 0, 0), 0.01f, 1, 1);

    PxRaycastHit hit;
    // This point lies in the cell of rows 3-4 and columns 0-1, whose four corners were all raised
    // to 500, so the height is 500 * 0.01 = 5. The next ray meets an unchanged part at 100 * 0.01
    // = 1.
    ASSERT_TRUE(RayDown(100 + 3.8f, 0.2f, hit));
    EXPECT_NEAR(5.0f, hit.position.y, 1e-3f);
    ASSERT_TRUE(RayDown(100 + 1.0f, 3.0f, hit));
    EXPECT_NEAR(1.0f, hit.position.y, 1e-3f);
    // The shape made before keeps the heights it was made with.
    ASSERT_TRUE(RayDown(3.8f, 0.2f, hit));
    EXPECT_NEAR(1.0f, hit.position.y, 1e-3f);
    // Fully outside: nothing changes, still accepted.
    EXPECT_TRUE(hf->modifySamples(10, 10, d, false));
    d.samples.data = nullptr;
    EXPECT_FALSE(hf->modifySamples(0, 0, d, false));
    before->release();
    after->release();
    hf->release();
}

TEST_F(HeightFieldTest, BodiesRestOnTheSurfaceAndSweepsAndOverlapsSeeIt)
{
    const PxU32 n = 9;
    std::vector<int16_t> heights(n * n);
    for (PxU32 r = 0; r < n; ++r)
        for (PxU32 c = 0; c < n; ++c)
            heights[r * n + c] = static_cast<int16_t>(100 * r);  // rising 1 per row of 2 units
    const std::vector<PxHeightFieldSample> samples = Samples(n, n, heights);
    PxHeightField* hf = physics->createHeightField(Desc(n, n, samples));
    ASSERT_NE(hf, nullptr);
    // Eight cells of 2 units starting at -8 centre the grid on the origin, and the surface height
    // is (x + 8) / 2.
    AddTerrain(hf, PxVec3(-8, 0, -8), 0.01f, 2, 2);
    hf->release();
    // Flat enough to hold a box: the centre column of the grid at row 4 is height 4.
    PxRigidDynamic* box = AddBody(PxBoxGeometry(0.25f, 0.25f, 0.25f), PxVec3(0, 6, 0));
    Step(150);
    const PxVec3 p = box->getGlobalPose().p;
    // The box may slide down the slope before it settles, so only a wide range is checked rather
    // than an exact resting height.
    EXPECT_GT(p.y, 2.0f);  // did not fall through
    EXPECT_LT(p.y, 6.0f);
    PxRaycastHit ground;
    ASSERT_TRUE(RayDown(p.x, p.z, ground));

    PxSweepBuffer sweep;
    // At x -4 the surface is at y 2. The sphere's centre stops 0.5 * sqrt(1.25), about 0.56, above
    // that, so the sweep covers about 17.44 of its 40 units.
    ASSERT_TRUE(scene->sweep(PxSphereGeometry(0.5f), PxTransform(PxVec3(-4, 20, -4)), PxVec3(0, -1, 0), 40, sweep));
    // On a slope of 1 in 2 the sphere touches where its centre is r / cos above the surface.
    EXPECT_NEAR(20.0f - 2.0f - 0.5f * std::sqrt(1.25f), sweep.block.distance, 0.05f);
    PxOverlapHit touches[4];
    PxOverlapBuffer overlap(touches, 4);
    // The centre is 0.2 above the surface vertically and about 0.18 at right angles to the slope,
    // inside the radius of 0.5. Raised to y 4 it is about 1.79 away and touches nothing.
    EXPECT_TRUE(scene->overlap(PxSphereGeometry(0.5f), PxTransform(PxVec3(-4, 2.2f, -4)), overlap));
    PxOverlapBuffer clear(touches, 4);
    scene->overlap(PxSphereGeometry(0.5f), PxTransform(PxVec3(-4, 4, -4)), clear);
    EXPECT_EQ(0u, clear.getNbAnyHits());
}

// The scene's rays keep what they derive from a shape's place in the world
// between queries; after every change of the actor, the shape or its height
// field they answer bit for bit what the shape's own ray, derived afresh,
// answers.
TEST_F(HeightFieldTest, SceneRaysAnswerWhatTheShapesOwnRayAnswersAfterEveryChange)
{
    // Fixed seeds give the same terrain in each run, and the two fields differ in size as well as
    // in heights, so a mix-up between them changes the answers.
    auto field = [&](PxU32 n, int seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> sample(0, 32766);
        std::vector<int16_t> heights(n * n);
        for (int16_t& h : heights)
            h = static_cast<int16_t>(sample(rng));
        const std::vector<PxHeightFieldSample> samples = Samples(n, n, heights);
        return physics->createHeightField(Desc(n, n, samples));
    };
    PxHeightField* first = field(9, 1);
    PxHeightField* second = field(13, 2);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    PxRigidStatic* ground = AddTerrain(first, PxVec3(-8, 0, -8), 0.001f, 2, 2);
    PxShape* groundShape = nullptr;
    ground->getShapes(&groundShape, 1);
    // A kinematic actor carrying a field of its own, moved by the steps; the
    // two stay apart, so that no ray meets both (a ray stops looking beyond
    // its nearest hit so far, which the shapes' own rays do not know).
    PxRigidDynamic* carrier = physics->createRigidDynamic(PxTransform(PxVec3(30, 2, 0)));
    carrier->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    PxShape* carried = carrier->createShape(PxHeightFieldGeometry(second, 0, 0.0005f, 1, 1.5f), *material);
    ASSERT_NE(carried, nullptr);
    scene->addActor(*carrier);

    const PxHitFlags flags = PxHitFlag::eDEFAULT | PxHitFlag::eUV;
    int compared = 0, hits = 0, carriedHits = 0;
    // Rays down, slanted and up over both actors; each scene hit against the
    // hit shape's own ray, and each miss against both shapes' misses.
    auto check = [&](const char* when) {
        const PxVec3 slant = PxVec3(0.3f, -1, 0.2f) * (1.0f / PxVec3(0.3f, -1, 0.2f).magnitude());
        for (int i = 0; i < 60; ++i)
        {
            // x runs from -9 to 35.25, which takes the rays across the ground and on to the
            // carrier at x 30, while z cycles through 23 offsets.
            const float x = -9.0f + 0.75f * i, z = -7.5f + 0.37f * (i % 23);
            const struct { PxVec3 o, d; PxHitFlags f; } rays[] = {
                {PxVec3(x, 50, z), PxVec3(0, -1, 0), flags},
                {PxVec3(x, 40, z), slant, flags},
                {PxVec3(x, -30, z), PxVec3(0, 1, 0), flags | PxHitFlag::eMESH_BOTH_SIDES},
                {PxVec3(x, -30, z), PxVec3(0, 1, 0), flags},
            };
            for (const auto& r : rays)
            {
                PxRaycastBuffer hit;
                scene->raycast(r.o, r.d, 200, hit, r.f);
                PxRaycastHit own[2];
                // The shape's own ray gets the same origin, direction, length and flags as the
                // scene's ray, so any difference comes from how the answer was reached.
                const PxU32 n0 = PxShapeExt::raycast(*groundShape, *ground, r.o, r.d, 200, r.f, 1, &own[0]);
                const PxU32 n1 = PxShapeExt::raycast(*carried, *carrier, r.o, r.d, 200, r.f, 1, &own[1]);
                ++compared;
                // This guards the premise that no ray meets both shapes. A failed ASSERT leaves
                // only this lambda, so the later changes are still applied and checked.
                ASSERT_LE(n0 + n1, 1u) << when << " ray " << i;
                if (!hit.hasBlock)
                {
                    EXPECT_EQ(0u, n0 + n1) << when << " ray " << i;
                    continue;
                }
                ++hits;
                const bool onGround = hit.block.shape == groundShape;
                carriedHits += onGround ? 0 : 1;
                ASSERT_EQ(1u, onGround ? n0 : n1) << when << " ray " << i;
                const PxRaycastHit& e = own[onGround ? 0 : 1];
                // The bytes are compared because a tolerance would hide a result computed from
                // slightly different derived values.
                EXPECT_EQ(0, std::memcmp(&e.position, &hit.block.position, sizeof(PxVec3))) << when << " ray " << i;
                EXPECT_EQ(0, std::memcmp(&e.normal, &hit.block.normal, sizeof(PxVec3))) << when << " ray " << i;
                EXPECT_EQ(0, std::memcmp(&e.distance, &hit.block.distance, sizeof(float))) << when << " ray " << i;
                EXPECT_EQ(e.faceIndex, hit.block.faceIndex) << when << " ray " << i;
                EXPECT_EQ(0, std::memcmp(&e.u, &hit.block.u, sizeof(float))) << when << " ray " << i;
                EXPECT_EQ(0, std::memcmp(&e.v, &hit.block.v, sizeof(float))) << when << " ray " << i;
                EXPECT_EQ(e.actor, hit.block.actor) << when << " ray " << i;
            }
        }
    };
    check("at first");
    check("again");
    // The changes build on one another, so their order matters: each check sees the poses, fields
    // and scales left by the entries before it.
    const struct { const char* what; std::function<void()> change; } changes[] = {
        {"ground moved", [&] { ground->setGlobalPose(PxTransform(PxVec3(-7, 1, -8.5f), PxQuat(0.2f, PxVec3(0, 1, 0)))); }},
        {"ground shape moved", [&] { groundShape->setLocalPose(PxTransform(PxVec3(0.5f, -0.25f, 0), PxQuat(-0.1f, PxVec3(0, 1, 0)))); }},
        {"ground given the other field", [&] { groundShape->setGeometry(PxHeightFieldGeometry(second, 0, 0.001f, 2, 2)); }},
        {"ground given other scales", [&] { groundShape->setGeometry(PxHeightFieldGeometry(second, 0, 0.002f, 1.5f, 2.5f)); }},
        {"ground given the first field back", [&] { groundShape->setGeometry(PxHeightFieldGeometry(first, 0, 0.001f, 2, 2)); }},
        {"carrier moved by a step", [&] {
             // A kinematic target takes effect only when the scene is stepped, so this entry needs
             // the Step while the setGlobalPose entries don't.
             carrier->setKinematicTarget(PxTransform(PxVec3(31, 3, 1), PxQuat(0.3f, PxVec3(0, 0, 1))));
             Step();
         }},
        {"carrier moved by setGlobalPose", [&] { carrier->setGlobalPose(PxTransform(PxVec3(30, 1, -3))); }},
        {"a step without motion", [&] { Step(); }},
    };
    for (const auto& c : changes)
    {
        c.change();
        // The first check follows the change directly, and the second repeats the same rays once
        // queries have already been made in the new state.
        check(c.what);
        check(c.what);
    }
    // A ray during a step is refused, and one after it sees the step's pose.
    carrier->setKinematicTarget(PxTransform(PxVec3(32, 2, -2)));
    scene->simulate(0.02f);
    PxRaycastBuffer during;
    // Codes are cleared before the refused ray so that the error must come from it, and again
    // afterwards so that the final check sees only what follows.
    errors.codes.clear();
    EXPECT_FALSE(scene->raycast(PxVec3(0, 50, 0), PxVec3(0, -1, 0), 200, during, flags));
    EXPECT_FALSE(errors.codes.empty());
    errors.codes.clear();
    scene->fetchResults(true);
    check("after the step");
    EXPECT_TRUE(errors.codes.empty());
    // There are 19 checks of 60 * 4 rays, 4560 in all, so more than 1140 must hit and over a tenth
    // of the hits must be on the carrier. Otherwise the comparison could pass on misses alone.
    EXPECT_GT(hits, compared / 4);
    EXPECT_GT(carriedHits, hits / 10);
    first->release();
    second->release();
}

TEST_F(HeightFieldTest, TheSurfaceIsOneSidedUnlessBothSidesAreAsked)
{
    const PxU32 n = 5;
    const std::vector<PxHeightFieldSample> samples = Samples(n, n, std::vector<int16_t>(n * n, 100));
    PxHeightField* hf = physics->createHeightField(Desc(n, n, samples));
    ASSERT_NE(hf, nullptr);
    AddTerrain(hf, PxVec3(0, 0, 0), 0.01f, 1, 1);
    hf->release();
    PxRaycastBuffer up;
    EXPECT_FALSE(scene->raycast(PxVec3(2, -5, 2), PxVec3(0, 1, 0), 20, up));
    PxRaycastBuffer both;
    ASSERT_TRUE(scene->raycast(PxVec3(2, -5, 2), PxVec3(0, 1, 0), 20, both, PxHitFlag::eDEFAULT | PxHitFlag::eMESH_BOTH_SIDES));
    // From y -5 up to the surface at 100 * 0.01 = 1 is a distance of 6.
    EXPECT_NEAR(6.0f, both.block.distance, 1e-4f);
    // A slanted ray from above meets the flat surface where it crosses y 1.
    const PxVec3 d = PxVec3(1, -1, 0) * (1.0f / std::sqrt(2.0f));
    PxRaycastBuffer slanted;
    ASSERT_TRUE(scene->raycast(PxVec3(0.5f, 3, 2), d, 20, slanted));
    // The ray drops 2 units at 45 degrees and so moves 2 units along x, from 0.5 to 2.5.
    EXPECT_NEAR(2.5f, slanted.block.position.x, 1e-4f);
    EXPECT_NEAR(1.0f, slanted.block.position.y, 1e-4f);
    EXPECT_NEAR(1.0f, slanted.block.normal.y, 1e-4f);
}

class FakeHeightFieldTest : public PhysXTest
{
protected:
    // The fake must be chosen before the base fixture sets up, so that the fixture's objects are
    // created on it. Clearing the records last leaves the test with only its own calls.
    void SetUp() override
    {
        fake::UseFakeBackend(true);
        PhysXTest::SetUp();
        fake::ClearHeightFieldCalls();
    }
    // The switches and records live outside the fixture and would carry over into later tests. The
    // fake stays selected until the base has torn down what was created on it.
    void TearDown() override
    {
        fake::FailShapeCreation(false);
        fake::ClearHeightFieldCalls();
        PhysXTest::TearDown();
        fake::UseFakeBackend(false);
    }
};

TEST_F(FakeHeightFieldTest, RecordsDescriptionsSamplesAndModificationsAndCanRefuseShapes)
{
    const std::vector<PxHeightFieldSample> samples = Samples(2, 3, {1, 2, 3, 4, 5, 6});
    PxHeightField* hf = physics->createHeightField(Desc(2, 3, samples));
    ASSERT_NE(hf, nullptr);
    const std::vector<PxHeightFieldSample> one = Samples(1, 1, {9});
    // Column 2, row 1: the start column is the first argument here too, and the record below shows
    // it as startRow 1 and startColumn 2.
    hf->modifySamples(2, 1, Desc(1, 1, one), true);
    // A refused creation is recorded as well, as the third call, with a null height field.
    EXPECT_EQ(nullptr, physics->createHeightField(Desc(1, 3, samples)));

    const std::vector<fake::HeightFieldCall>& calls = fake::HeightFieldCalls();
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ("createHeightField", calls[0].name);
    EXPECT_EQ(hf, calls[0].heightField);
    EXPECT_EQ(2u, calls[0].rows);
    EXPECT_EQ(3u, calls[0].columns);
    EXPECT_EQ(-2.0f, calls[0].thickness);
    ASSERT_EQ(6u, calls[0].samples.size());
    EXPECT_EQ(6, calls[0].samples[5].height);
    EXPECT_EQ(0x80, calls[0].samples[5].materialIndex0);
    EXPECT_EQ("modifySamples", calls[1].name);
    EXPECT_EQ(1, calls[1].startRow);
    EXPECT_EQ(2, calls[1].startColumn);
    EXPECT_TRUE(calls[1].shrinkBounds);
    EXPECT_EQ(9, calls[1].samples.at(0).height);
    EXPECT_EQ(nullptr, calls[2].heightField);

    PxRigidStatic* actor = physics->createRigidStatic(PxTransform());
    // The refusal covers shapes of any geometry, here a box, until it is switched off. It reports
    // no error code, as the count below confirms.
    fake::FailShapeCreation(true);
    EXPECT_EQ(nullptr, actor->createShape(PxBoxGeometry(1, 1, 1), *material));
    fake::FailShapeCreation(false);
    EXPECT_NE(nullptr, actor->createShape(PxHeightFieldGeometry(hf, 0, 1, 1, 1), *material));
    EXPECT_EQ(0u, errors.codes.size());
    actor->release();
    hf->release();
}
} // namespace
} // namespace physx_test
