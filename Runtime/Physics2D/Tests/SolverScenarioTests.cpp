// The deterministic scenario suite of the solver world: each test checks a
// physical quantity whose tolerance follows from the integration rules.
#include <cmath>
#include <cstring>

#include "Runtime/Physics2D/Tests/SolverWorldTestSupport.h"

namespace
{
// Box i of a column or pyramid row r rests between i + 1 skins of 0.02 and
// i + 1 settled gaps of 0.005.
void ExpectInRowBand(float y, int row)
{
    // Row 0 is the box on the ground. Its centre must lie between 0.505, half a box plus the
    // settled gap, and 0.52, half a box plus two 0.01 skins. Each higher row adds 1.005 to 1.02,
    // so row 9 may sit anywhere from 9.55 to 9.70. The extra 1e-4 absorbs float rounding.
    EXPECT_GE(y, 0.505f + 1.005f * row - 1e-4f) << "row " << row;
    EXPECT_LE(y, 0.52f + 1.02f * row + 1e-4f) << "row " << row;
}

// Static and kinematic bodies are ignored, so a world without dynamic bodies counts as asleep.
bool AllAsleep(b2World* world)
{
    for (b2Body* b = world->GetBodyList(); b; b = b->GetNext())
    {
        if (b->GetType() == b2_dynamicBody && b->IsAwake())
            return false;
    }
    return true;
}

void ExpectSeparationsAtLeast(b2World* world, float minimum)
{
    for (b2Contact* c = world->GetContactList(); c; c = c->GetNext())
    {
        // The contact list also holds pairs whose bounding boxes overlap while the shapes are
        // still apart; those have no contact points to measure.
        if (!c->IsTouching())
            continue;
        b2WorldManifold wm;
        c->GetWorldManifold(&wm);
        // Entries of wm past pointCount are not filled in, so the loop must stop there.
        for (int32 i = 0; i < c->GetManifold()->pointCount; ++i)
            EXPECT_GE(wm.separations[i], minimum);
    }
}
}

// With the velocity updated first, n steps of h = 1/60 fall g * h * h * n(n + 1) / 2. For n = 60
// that is 10 / 3600 * 1830 = 5.083333. Moving the position first would give 4.916667, far outside
// the tolerance, so this test pins the order of the two updates.
TEST_F(SolverScenario, S1FreeFallIntegratesVelocityBeforePosition)
{
    b2Body* circle = AddCircle(b2Vec2(0.0f, 0.0f), 0.5f);
    Step(60);
    EXPECT_NEAR(-10.0f, circle->GetLinearVelocity().y, 1e-4f);
    EXPECT_NEAR(-5.083333f, circle->GetPosition().y, 1e-3f);
}

// Each step divides the velocity by 1 + h * damping: 10 / 1.02 = 9.8039216 after one step and 10 /
// 1.02^50 = 3.7152788 after fifty. The exact exponential would end at 3.6788 and the factor 1 - h
// * damping at 3.6417, so the tight tolerance tells the three rules apart.
TEST_F(SolverScenario, S2LinearDampingIsPade)
{
    world->SetGravity(b2Vec2(0.0f, 0.0f));
    b2Body* circle = AddCircle(b2Vec2(0.0f, 0.0f), 0.5f);
    circle->SetLinearVelocity(b2Vec2(10.0f, 0.0f));
    circle->linearDamping = 1.0f;
    Step(1, 0.02f);
    EXPECT_NEAR(9.8039216f, circle->GetLinearVelocity().x, 9.8039216f * 1e-5f);
    Step(49, 0.02f);
    EXPECT_NEAR(3.7152788f, circle->GetLinearVelocity().x, 3.7152788f * 1e-5f);
}

// A step may move a body by at most 100 units and turn it by at most 50 pi radians. 12000 / 60
// asks for 200 units, so the velocity itself is halved to 6000 and stays so after the step. 20000
// / 60 asks for 333 radians and is cut to 157.07964.
TEST_F(SolverScenario, S3StepLimitsScaleTranslationAndRotation)
{
    world->SetGravity(b2Vec2(0.0f, 0.0f));
    b2Body* circle = AddCircle(b2Vec2(0.0f, 0.0f), 0.5f);
    circle->SetLinearVelocity(b2Vec2(12000.0f, 0.0f));
    circle->SetAngularVelocity(20000.0f);
    Step(1);
    EXPECT_NEAR(100.0f, circle->GetPosition().x, 1e-3f);
    EXPECT_NEAR(6000.0f, circle->GetLinearVelocity().x, 0.01f);
    EXPECT_NEAR(157.07964f, circle->GetAngle(), 1e-4f);
}

TEST_F(SolverScenario, S4BoxSettlesOnGround)
{
    AddGround();
    b2Body* box = AddBox(b2Vec2(0.0f, 2.0f));
    // The fall of about 1.5 units takes some 33 steps; the remainder gives the box time to settle.
    Step(120);
    EXPECT_GE(box->GetPosition().y, 0.505f);
    EXPECT_LE(box->GetPosition().y, 0.520f);
    EXPECT_LT(std::fabs(box->GetPosition().x), 1e-3f);
    EXPECT_LT(std::fabs(box->GetAngle()), 1e-3f);

    ASSERT_EQ(1, world->GetContactCount());
    b2Contact* c = world->GetContactList();
    // A box lying flat touches with two points; a single point would mean it is still tilted, and
    // the loop below reads two entries.
    ASSERT_EQ(2, c->GetManifold()->pointCount);
    b2WorldManifold wm;
    c->GetWorldManifold(&wm);
    for (int i = 0; i < 2; ++i)
    {
        // Separation is the gap between the faces less both skins: a centre at 0.505 gives 0.005 -
        // 0.02 = -0.015, and one at 0.52 gives 0.
        EXPECT_GE(wm.separations[i], -0.015f);
        EXPECT_LE(wm.separations[i], 0.0f);
    }
}

TEST_F(SolverScenario, S5ColumnRestsAndCarriesItsWeight)
{
    // The ground is kept so that its contact can be picked out of the recorded impulses below. The
    // boxes start at the top of their row bands, with skins just meeting, so there is no fall to
    // disturb the column.
    b2Body* ground = AddGround();
    std::vector<b2Body*> boxes;
    for (int i = 0; i < 10; ++i)
        boxes.push_back(AddBox(b2Vec2(0.0f, 0.52f + 1.02f * i)));

    int sleepStep = -1;
    for (int s = 1; s <= 600; ++s)
    {
        Step(1);
        // Only the first sleeping step is noted, but the loop runs on to 600 so the position
        // checks below also show that the sleeping column does not move.
        if (sleepStep < 0 && AllAsleep(world))
            sleepStep = s;
    }
    // More than 20 steps are needed because the impulse window reaches back 20 steps from this
    // one. A column that never sleeps leaves -1 and fails here too.
    ASSERT_GT(sleepStep, 20) << "the column must fall asleep within 600 steps";

    for (int i = 0; i < 10; ++i)
    {
        ExpectInRowBand(boxes[i]->GetPosition().y, i);
        EXPECT_LT(std::fabs(boxes[i]->GetPosition().x), 0.01f);
        EXPECT_LT(std::fabs(boxes[i]->GetAngle()), 0.01f);
    }

    // The ground contact's normal impulses over the last 20 solved steps.
    double sum = 0.0;
    int steps = 0;
    for (const RecordingListener::Impulse& r : listener.impulses)
    {
        // The window is half-open, from sleepStep - 20 up to but excluding sleepStep, which makes
        // 20 steps.
        if (r.step < sleepStep - 20 || r.step >= sleepStep)
            continue;
        // The ground may be either fixture of the pair, so both sides are tested. Contacts between
        // two boxes are dropped, as they carry only the weight above them.
        if (r.contact->GetFixtureA()->GetBody() != ground && r.contact->GetFixtureB()->GetBody() != ground)
            continue;
        for (int j = 0; j < r.impulse.count; ++j)
            sum += r.impulse.normalImpulses[j];
        ++steps;
    }
    // This counts records, not distinct steps, so it holds only if exactly one ground contact,
    // that of the lowest box, was solved in each step of the window.
    ASSERT_EQ(20, steps);
    // In one step the ground must cancel the momentum gravity adds to ten boxes of mass 1: 10 * 10
    // / 60 = 1.667. The average may differ by 2 percent.
    EXPECT_NEAR(10.0 * 10.0 / 60.0, sum / 20.0, 0.02 * 10.0 * 10.0 / 60.0);
}

namespace
{
// Remembers where a box was placed, so that a test can measure its sideways drift and choose its
// height band. The world owns the body.
struct PyramidBox
{
    b2Body* body;
    float startX;
    int row;
};
}

class PyramidScenario : public SolverScenario
{
protected:
    // Row r gets 10 - r boxes centred on x = 0, 55 in all. Row 0 runs from -4.95 to 4.95 and row 1
    // from -4.4 to 4.4, so each upper box straddles two below it. The boxes are created in a fixed
    // order, bottom row first, which the determinism test relies on for equal runs.
    std::vector<PyramidBox> BuildPyramid()
    {
        std::vector<PyramidBox> boxes;
        for (int r = 0; r < 10; ++r)
        {
            for (int j = 0; j < 10 - r; ++j)
            {
                float x = 1.1f * (j - (9 - r) / 2.0f);
                boxes.push_back({AddBox(b2Vec2(x, 0.52f + 1.02f * r)), x, r});
            }
        }
        return boxes;
    }
};

TEST_F(PyramidScenario, S6PyramidSettlesAndSleeps)
{
    AddGround();
    std::vector<PyramidBox> boxes = BuildPyramid();
    ASSERT_EQ(55u, boxes.size());
    Step(600);
    EXPECT_TRUE(AllAsleep(world));
    for (const PyramidBox& b : boxes)
    {
        EXPECT_LT(std::fabs(b.body->GetPosition().x - b.startX), 0.05f);
        EXPECT_LT(std::fabs(b.body->GetAngle()), 0.01f);
        ExpectInRowBand(b.body->GetPosition().y, b.row);
    }
    ExpectSeparationsAtLeast(world, -0.015f);
}

// Simulates the same pyramid twice and compares all 600 steps, not just the end, so a failure
// names the first step that differs. Each step stores x, y and angle of 55 boxes, 165 floats.
TEST_F(PyramidScenario, S12TwoRunsAreBitwiseEqual)
{
    std::vector<std::vector<float>> runs[2];
    for (int run = 0; run < 2; ++run)
    {
        // Both runs start from a new world with the tunables reset, so nothing left from the first
        // run can steer the second. The old world goes before doubles is cleared, since bodies can
        // hold pointers into it as user data. The listener belongs to the old world's settings and
        // must be attached again.
        delete world;
        doubles.clear();
        ResetTunables();
        world = new b2World(b2Vec2(0.0f, -10.0f));
        world->SetContactListener(&listener);
        AddGround();
        std::vector<PyramidBox> boxes = BuildPyramid();
        for (int s = 0; s < 600; ++s)
        {
            Step(1);
            std::vector<float> state;
            for (const PyramidBox& b : boxes)
            {
                state.push_back(b.body->GetPosition().x);
                state.push_back(b.body->GetPosition().y);
                state.push_back(b.body->GetAngle());
            }
            runs[run].push_back(state);
        }
    }
    ASSERT_EQ(runs[0].size(), runs[1].size());
    // Comparing bytes is stricter than comparing floats: 0 and -0 count as different.
    for (size_t s = 0; s < runs[0].size(); ++s)
        ASSERT_EQ(0, std::memcmp(runs[0][s].data(), runs[1][s].data(), runs[0][s].size() * sizeof(float)))
            << "step " << s;
}

TEST_F(SolverScenario, S7SleepingRules)
{
    b2Body* ground = AddGround();

    // A box just touching the ground sleeps after 30 or 31 steps.
    b2Body* box = AddBox(b2Vec2(0.0f, 0.52f));
    // Stays -1 if the box never sleeps, which then fails the lower bound. Thirty steps of 1/60
    // make half a second at rest; rounding in the summed time can cost one step more.
    int sleptAt = -1;
    for (int s = 1; s <= 40 && sleptAt < 0; ++s)
    {
        Step(1);
        if (!box->IsAwake())
            sleptAt = s;
    }
    EXPECT_GE(sleptAt, 30);
    EXPECT_LE(sleptAt, 31);

    // A second box on the same ground is its own island: an impulse to it
    // leaves the first asleep.
    b2Body* other = AddBox(b2Vec2(10.0f, 0.52f));
    int otherSleptAt = -1;
    for (int s = 1; s <= 40 && otherSleptAt < 0; ++s)
    {
        Step(1);
        EXPECT_FALSE(box->IsAwake());
        if (!other->IsAwake())
            otherSleptAt = s;
    }
    EXPECT_GE(otherSleptAt, 30);
    EXPECT_LE(otherSleptAt, 31);
    // The impulse gives a box of mass 1 an upward speed of 1, and after five steps it is still
    // rising at about 0.17. That is also far short of the 30 quiet steps it needs to sleep again.
    other->ApplyLinearImpulse(b2Vec2(0.0f, 1.0f), other->GetWorldCenter());
    Step(5);
    EXPECT_TRUE(other->IsAwake());
    EXPECT_FALSE(box->IsAwake());

    // SetTransform does not wake.
    box->SetTransform(b2Vec2(0.0f, 0.53f), 0.0f);
    EXPECT_FALSE(box->IsAwake());

    // SetAllowSleeping(false) wakes every body.
    world->SetAllowSleeping(false);
    EXPECT_TRUE(box->IsAwake());
    EXPECT_TRUE(ground->IsAwake());
}

// The boxes are stacked, so their contact joins them in one island, and an island sleeps as a
// whole. Since b may not sleep, a must stay awake as well, even after four times the usual delay.
TEST_F(SolverScenario, S7AnIslandWithANoSleepBodyStaysAwake)
{
    AddGround();
    b2Body* a = AddBox(b2Vec2(0.0f, 0.52f));
    b2Body* b = AddBox(b2Vec2(0.0f, 1.54f));
    b->SetSleepingAllowed(false);
    Step(120);
    EXPECT_TRUE(a->IsAwake());
    EXPECT_TRUE(b->IsAwake());
}

TEST_F(SolverScenario, S7ZeroPositionIterationsNeverSleep)
{
    AddGround();
    b2Body* box = AddBox(b2Vec2(0.0f, 0.52f));
    // The last two arguments are 8 velocity and 0 position iterations. Sleep needs the position
    // solver to report its contacts as solved, and without iterations it never does.
    Step(120, 1.0f / 60.0f, 8, 0);
    EXPECT_TRUE(box->IsAwake());
}

TEST_F(SolverScenario, S7AFallingBoxWakesASleeperWhenTheirContactIsCreated)
{
    AddGround();
    b2Body* sleeper = AddBox(b2Vec2(0.0f, 0.52f));
    // Forty steps are enough, as a resting box sleeps after 30 or 31.
    Step(40);
    ASSERT_FALSE(sleeper->IsAwake());

    b2Body* faller = AddBox(b2Vec2(0.0f, 3.0f));
    int32 contactsBefore = world->GetContactCount();
    for (int s = 0; s < 120 && sleeper->IsAwake() == false; ++s)
    {
        int32 before = world->GetContactCount();
        Step(1);
        // Pairs are created when the enlarged bounding boxes meet, which happens before the shapes
        // do. The count is taken afresh around each step to catch exactly the step that adds the
        // pair.
        if (world->GetContactCount() > before)
        {
            // The step that created the pair woke the sleeper, before any touch.
            EXPECT_TRUE(sleeper->IsAwake());
            bool touching = false;
            for (b2ContactLink* ce = faller->GetContactList(); ce; ce = ce->next)
                touching = touching || ce->contact->IsTouching();
            EXPECT_FALSE(touching);
        }
    }
    EXPECT_TRUE(sleeper->IsAwake());
    EXPECT_GT(world->GetContactCount(), contactsBefore);
}

// At 1200 units per second a circle covers 20 units in a step, below the limit of 100 per step.
// The plain circle therefore lands beyond the wall at x = 12, even though the wall is static. The
// bullet must stop where its edge meets the wall's near face at 11.95, with its centre near 11.75.
TEST_F(SolverScenario, S8OnlyBulletsAreContinuous)
{
    world->SetGravity(b2Vec2(0.0f, 0.0f));
    b2Body* wall = CreateBody(b2_staticBody, b2Vec2(12.0f, 0.0f));
    AddShape(wall, Box(0.05f, 5.0f));

    b2Body* plain = AddCircle(b2Vec2(0.0f, 0.0f), 0.2f);
    plain->SetLinearVelocity(b2Vec2(1200.0f, 0.0f));
    Step(1);
    EXPECT_NEAR(20.0f, plain->GetPosition().x, 1e-3f);
    world->DestroyBody(plain);

    b2Body* bullet = AddCircle(b2Vec2(0.0f, 0.0f), 0.2f);
    bullet->SetBullet(true);
    bullet->SetLinearVelocity(b2Vec2(1200.0f, 0.0f));
    // Further steps show that the bullet neither works its way through nor bounces off.
    for (int s = 0; s < 10; ++s)
    {
        Step(1);
        EXPECT_GE(bullet->GetPosition().x, 11.7f) << "step " << s;
        EXPECT_LE(bullet->GetPosition().x, 11.95f) << "step " << s;
    }
}

TEST_F(SolverScenario, S8BulletStaysLeftOfADynamicPlank)
{
    world->SetGravity(b2Vec2(0.0f, 0.0f));
    b2Body* plank = CreateBody(b2_dynamicBody, b2Vec2(12.0f, 0.0f));
    AddShape(plank, Box(0.05f, 1.0f));
    b2Body* bullet = AddCircle(b2Vec2(0.0f, 0.0f), 0.2f);
    bullet->SetBullet(true);
    bullet->SetLinearVelocity(b2Vec2(1200.0f, 0.0f));
    for (int s = 0; s < 10; ++s)
    {
        Step(1);
        // The plank can be pushed along, so its near face is found again after each step. The hit
        // is along its centre line and gives it no spin, which keeps the half-width of 0.05 valid.
        float plankLeft = plank->GetPosition().x - 0.05f;
        EXPECT_LT(bullet->GetPosition().x, plankLeft) << "step " << s;
    }
}

namespace
{
// The apex (centre minus 0.51) of the first maximum after the first touch.
float BounceApex(SolverScenario* scenario, b2World* world, b2Body* ball, int maxSteps)
{
    // Once set, this stays set, so the ball leaving the ground does not restart the search. The
    // descent test begins on the step after the touch; the first fall in height means the previous
    // height was the peak. If no such step comes within maxSteps, the result stays -1.
    bool touched = false;
    float previousY = ball->GetPosition().y;
    float apex = -1.0f;
    for (int s = 0; s < maxSteps; ++s)
    {
        world->Step(1.0f / 60.0f, 8, 3);
        (void)scenario;
        float y = ball->GetPosition().y;
        if (!touched)
        {
            for (b2ContactLink* ce = ball->GetContactList(); ce; ce = ce->next)
                touched = touched || ce->contact->IsTouching();
        }
        else if (y < previousY)
        {
            apex = previousY - 0.51f;
            break;
        }
        previousY = y;
    }
    return apex;
}
}

TEST_F(SolverScenario, S9RestitutionAboveTheThresholdOnly)
{
    struct Row
    {
        float startY;
        float restitution;
        float low;
        float high;
    };
    // A start at 5.51 is a drop of 5. Full restitution should return the ball to about 5, and 0.5
    // to a quarter of that, 1.25, as height goes with the square of speed. The drop of 0.02 from
    // 0.53 lands at only about 0.63 units per second, too slow to bounce.
    const Row rows[] = {
        {5.51f, 1.0f, 5.0f, 5.3f},
        {5.51f, 0.5f, 1.10f, 1.40f},
        {0.53f, 1.0f, -1.0f, 0.01f},
    };
    for (const Row& row : rows)
    {
        delete world;
        world = new b2World(b2Vec2(0.0f, -10.0f));
        AddGround();
        ShapeOptions options;
        options.restitution = row.restitution;
        b2Body* ball = AddCircle(b2Vec2(0.0f, row.startY), 0.5f, options);
        float apex = BounceApex(this, world, ball, 600);
        // The slow row has only an upper limit, since a ball that stays down may yield -1.
        if (row.high > 0.02f)
        {
            EXPECT_GE(apex, row.low) << "restitution " << row.restitution;
            EXPECT_LE(apex, row.high) << "restitution " << row.restitution;
        }
        else
        {
            EXPECT_LT(apex, row.high) << "a slow approach must not bounce";
        }
    }
}

// Friction 0.5 holds a box up to atan(0.5), about 26.6 degrees, so 20 must hold and 35 must slide.
// At 35 the acceleration is 10 * (sin - 0.5 * cos) = 1.64, and 60 steps give 1.64 / 3600 * 1830 =
// 0.834.
TEST_F(SolverScenario, S10FrictionOnAnIncline)
{
    for (float degrees : {20.0f, 35.0f})
    {
        delete world;
        world = new b2World(b2Vec2(0.0f, -10.0f));
        float angle = degrees * b2_pi / 180.0f;
        ShapeOptions options;
        options.friction = 0.5f;
        b2Body* incline = CreateBody(b2_staticBody, b2Vec2(0.0f, 0.0f), angle);
        AddShape(incline, Box(50.0f, 0.5f), options);
        b2Vec2 normal(-std::sin(angle), std::cos(angle));
        // Half of each thickness plus two skins of 0.01 puts the box just in contact, so no drop
        // adds to the measured slide.
        b2Vec2 start = 1.02f * normal;
        b2Body* box = AddBox(start, angle, options);
        int steps = degrees < 30.0f ? 120 : 60;
        Step(steps);
        // The incline rises towards positive x, so this unit vector points downhill and slid is
        // positive for a box going down.
        b2Vec2 down(-std::cos(angle), -std::sin(angle));
        float slid = b2Dot(box->GetPosition() - start, down);
        if (degrees < 30.0f)
        {
            EXPECT_LT(std::fabs(slid), 0.02f);
        }
        else
        {
            EXPECT_NEAR(0.834f, slid, 0.834f * 0.05f);
        }
    }
}

TEST_F(SolverScenario, S11MomentumIsConservedInCollisions)
{
    for (float restitution : {1.0f, 0.0f})
    {
        delete world;
        world = new b2World(b2Vec2(0.0f, 0.0f));
        ShapeOptions options;
        options.restitution = restitution;
        b2Body* a = AddCircle(b2Vec2(0.0f, 0.0f), 0.5f, options);
        b2Body* b = AddCircle(b2Vec2(3.0f, 0.0f), 0.5f, options);
        a->SetLinearVelocity(b2Vec2(2.0f, 0.0f));
        // Only a moves at first. The circles are 2 units apart edge to edge and meet after about
        // 60 of the 120 steps, so the per-step check covers the flight, the impact and what
        // follows.
        float p0 = a->GetMass() * 2.0f;
        for (int s = 0; s < 120; ++s)
        {
            Step(1);
            float p = a->GetMass() * a->GetLinearVelocity().x + b->GetMass() * b->GetLinearVelocity().x;
            EXPECT_NEAR(p0, p, p0 * 1e-4f) << "step " << s;
        }
        // Equal masses swap velocities in a fully elastic hit and share the speed, 1 each, in a
        // fully inelastic one.
        if (restitution == 1.0f)
        {
            EXPECT_NEAR(0.0f, a->GetLinearVelocity().x, 0.04f);
            EXPECT_NEAR(2.0f, b->GetLinearVelocity().x, 0.04f);
        }
        else
        {
            EXPECT_NEAR(1.0f, a->GetLinearVelocity().x, 0.02f);
            EXPECT_NEAR(1.0f, b->GetLinearVelocity().x, 0.02f);
        }
    }
}

TEST_F(SolverScenario, S13KinematicPlatformCarriesABox)
{
    b2Body* platform = CreateBody(b2_kinematicBody, b2Vec2(0.0f, -0.5f));
    AddShape(platform, Box(10.0f, 0.5f));
    platform->SetLinearVelocity(b2Vec2(1.0f, 0.0f));
    b2Body* box = AddBox(b2Vec2(0.0f, 0.52f));
    float y0 = platform->GetPosition().y;
    for (int s = 1; s <= 120; ++s)
    {
        Step(1);
        // Exact equality is meant: neither the box's weight nor its friction may change a
        // kinematic body's velocity.
        ASSERT_EQ(1.0f, platform->GetLinearVelocity().x);
        ASSERT_EQ(0.0f, platform->GetLinearVelocity().y);
        ASSERT_EQ(y0, platform->GetPosition().y);
        // mu g h = 0.1 m/s per step: the platform's speed after 10 steps.
        if (s == 10)
        {
            EXPECT_NEAR(1.0f, box->GetLinearVelocity().x, 1e-3f);
        }
    }
    EXPECT_NEAR(1.0f, box->GetLinearVelocity().x, 1e-3f);
    // The box speeds up from 0.1 to 1.0 over ten steps and keeps 1.0 for 110 more: (5.5 + 110) /
    // 60 = 1.925, slightly behind the platform at 2.
    EXPECT_NEAR(1.925f, box->GetPosition().x, 0.05f);
}

TEST_F(SolverScenario, S14SensorReportsWithoutTouchingTheTrajectory)
{
    b2Body* sensorBody = CreateBody(b2_staticBody, b2Vec2(0.0f, -2.5f));
    ShapeOptions sensor;
    sensor.isSensor = true;
    AddShape(sensorBody, Box(1.0f, 0.5f), sensor);
    b2Body* circle = AddCircle(b2Vec2(0.0f, 0.0f), 0.5f);

    // An identical circle falls in a second world without a sensor. Both use the same step and
    // iteration counts, so the paths must match exactly, not just closely.
    b2World reference(b2Vec2(0.0f, -10.0f));
    b2BodyDef bd;
    bd.type = b2_dynamicBody;
    doubles.emplace_back();
    bd.userData = &doubles.back();
    b2Body* free = reference.CreateBody(&bd);
    AddShape(free, Circle(0.5f));

    for (int s = 1; s <= 60; ++s)
    {
        Step(1);
        reference.Step(1.0f / 60.0f, 8, 3);
        ASSERT_EQ(free->GetPosition().y, circle->GetPosition().y) << "step " << s;
        ASSERT_EQ(free->GetLinearVelocity().y, circle->GetLinearVelocity().y) << "step " << s;
    }
    // After n steps the centre is at -n(n + 1) / 720. Step 33 gives -1.558, the first with the
    // circle's bottom below the sensor's top at -2. Step 50 gives -3.542, the first with its top
    // below the sensor's bottom at -3. A sensor pair is never solved, hence no solve callbacks.
    ASSERT_EQ(1u, listener.counts.size());
    const RecordingListener::Counts& c = listener.counts.begin()->second;
    EXPECT_EQ(1, c.begin);
    EXPECT_EQ(33, c.beginStep);
    EXPECT_EQ(1, c.end);
    EXPECT_EQ(50, c.endStep);
    EXPECT_EQ(0, listener.totalPreSolve);
    EXPECT_EQ(0, listener.totalPostSolve);
}

TEST_F(PyramidScenario, SettledPyramidStepsAllocateNothing)
{
    AddGround();
    BuildPyramid();
    Step(600);
    ASSERT_TRUE(AllAsleep(world));
    int64_t allocations = b2GetAllocCount();
    Step(60);
    EXPECT_EQ(allocations, b2GetAllocCount());

    // Woken, the pile steps on its stack and block allocators too.
    for (b2Body* b = world->GetBodyList(); b; b = b->GetNext())
        b->SetAwake(true);
    // One awake step runs before the counter is read again, so memory fetched on first waking is
    // not counted.
    Step(1);
    allocations = b2GetAllocCount();
    Step(60);
    EXPECT_EQ(allocations, b2GetAllocCount());
}
