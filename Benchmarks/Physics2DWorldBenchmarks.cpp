// The 2D solver world's step on a settled pyramid of 55 boxes: everything
// awake (islands solved every step) against everything asleep, which should
// cost only the two contact passes.
#include <benchmark/benchmark.h>

#include <memory>

#include "Runtime/Physics2D/solver/b2Body.h"
#include "Runtime/Physics2D/solver/b2Fixture.h"
#include "Runtime/Physics2D/solver/b2PolygonShape.h"
#include "Runtime/Physics2D/solver/b2World.h"

namespace
{
// Builds the stack and steps it for ten simulated seconds (600 steps of 1/60 s), outside the timed
// loop. BM_StepPyramid takes ownership of the world and sets sleeping from its argument. It then
// times the same step call, so both cases start from the same pile.
std::unique_ptr<b2World> SettledPyramid()
{
    ResetTunables();
    std::unique_ptr<b2World> world(new b2World(b2Vec2(0.0f, -10.0f)));
    b2BodyDef groundDef;
    groundDef.position.Set(0.0f, -0.5f);
    b2Body* ground = world->CreateBody(&groundDef);
    b2PolygonShape groundBox;
    groundBox.SetAsBox(50.0f, 0.5f);
    ground->CreateFixture(&groundBox, 0.0f);

    b2PolygonShape box;
    box.SetAsBox(0.5f, 0.5f);
    for (int r = 0; r < 10; ++r)
    {
        for (int j = 0; j < 10 - r; ++j)
        {
            b2BodyDef bd;
            bd.type = b2_dynamicBody;
            // Row r is centred on x = 0: row 0 runs from -4.95 to 4.95 in steps of 1.1. The 1.02
            // row spacing leaves 0.02 under each unit box, so none starts in overlap.
            bd.position.Set(1.1f * (j - (9 - r) / 2.0f), 0.52f + 1.02f * r);
            b2Body* body = world->CreateBody(&bd);
            b2FixtureDef fd;
            fd.shape = &box;
            fd.density = 1.0f;
            fd.friction = 0.6f;
            body->CreateFixture(&fd, true);
        }
    }
    for (int i = 0; i < 600; ++i)
        world->Step(1.0f / 60.0f, 8, 3);
    return world;
}

void BM_StepPyramid(benchmark::State& state)
{
    bool awake = state.range(0) != 0;
    std::unique_ptr<b2World> world = SettledPyramid();
    // In Box2D, forbidding sleep also wakes the bodies, so it has to follow the settling steps;
    // allowing it leaves sleepers as they are.
    world->SetAllowSleeping(!awake);
    for (auto _ : state)
        world->Step(1.0f / 60.0f, 8, 3);
    state.SetLabel(awake ? "all awake" : "all asleep");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_StepPyramid)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
}
