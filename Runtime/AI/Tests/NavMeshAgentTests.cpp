// The agent component: its checks, crowd parameters and turning, the calls
// that need the crowd, joining the crowd on a mesh, paths, the transform
// write-back of the crowd update with its messages and job layout.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "Runtime/AI/Crowd/Crowd.h"
#include "Runtime/AI/Tests/NavComponentTestSupport.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Objects/Tests/LogCapture.h"

namespace
{
const float kInf = std::numeric_limits<float>::infinity();
const float kPi = 3.14159265f;

class NavMeshAgentTest : public NavComponentTest
{
protected:
    // The object is placed before the component is added, because adding it already tries to join
    // the crowd at the current position.
    NavMeshAgent& NewAgent(const char* name, const Vector3f& position)
    {
        return Add<NavMeshAgent>(NewObject(name, position));
    }
};

TEST_F(NavMeshAgentTest, ConsistencyFloorsAndClampsInTheirOrder)
{
    NavMeshAgent& agent = NewAgent("A", Vector3f(0, 0, 0));
    struct Case
    {
        float radius, height, acceleration;
        int priority;
        float angular, stopping, speed, baseOffset;
        float wantRadius, wantHeight, wantAcceleration;
        int wantPriority;
        float wantAngular, wantStopping, wantSpeed, wantBaseOffset;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Radius and height are floored at 1e-5, which keeps them above zero; acceleration, angular
    // speed, stopping distance and speed are floored at 0, speed is also capped at 1e15, and
    // priority is held to 0..99. A non-finite base offset becomes 0. Comparisons with NaN are
    // false, so the operand order of a clamp decides whether NaN turns into 0.
    const Case cases[] = {
        { 0, -2, -1, -7, -30, nan, 3, 1, 1e-5f, 1e-5f, 0, 0, 0, 0, 3, 1 },
        { -1, 0, 2, 150, nan, 1, -5, kInf, 1e-5f, 1e-5f, 2, 99, 0, 1, 0, 0 },
        { 0.5f, 2, 8, 50, 120, 0, nan, nan, 0.5f, 2, 8, 50, 120, 0, 0, 0 },
        { 1, 1, 1, 1, 1, 1, 1e20f, 0.5f, 1, 1, 1, 1, 1, 1, 1e15f, 0.5f },
    };
    for (const Case& c : cases)
    {
        agent.m_Radius = c.radius;
        agent.m_Height = c.height;
        agent.m_Acceleration = c.acceleration;
        agent.avoidancePriority = c.priority;
        agent.m_AngularSpeed = c.angular;
        agent.m_StoppingDistance = c.stopping;
        agent.m_Speed = c.speed;
        agent.m_BaseOffset = c.baseOffset;
        agent.CheckConsistency();
        EXPECT_EQ(c.wantRadius, agent.m_Radius);
        EXPECT_EQ(c.wantHeight, agent.m_Height);
        EXPECT_EQ(c.wantAcceleration, agent.m_Acceleration);
        EXPECT_EQ(c.wantPriority, agent.avoidancePriority);
        EXPECT_EQ(c.wantAngular, agent.m_AngularSpeed);
        EXPECT_EQ(c.wantStopping, agent.m_StoppingDistance);
        EXPECT_EQ(c.wantSpeed, agent.m_Speed);
        EXPECT_EQ(c.wantBaseOffset, agent.m_BaseOffset);
    }
}

TEST_F(NavMeshAgentTest, CrowdParametersFollowScaleFlagsAndPriority)
{
    NavMeshAgent& agent = NewAgent("A", Vector3f(0, 0, 0));
    // The sign of the scale is dropped for the radius: 0.5 * 3 = 1.5. The height follows y: 2 *
    // 0.5 = 1. A zero scale further down ends at the 1e-5 floor.
    TransformOf(agent).SetLocalScale(Vector3f(-3, 0.5f, 1));
    dtCrowdAgentParams params;
    agent.FillAgentParams(params);
    EXPECT_FLOAT_EQ(1.5f, params.radius);
    EXPECT_FLOAT_EQ(1.0f, params.height);
    TransformOf(agent).SetLocalScale(Vector3f(0, 0, 0));
    agent.FillAgentParams(params);
    EXPECT_EQ(1e-5f, params.radius);
    EXPECT_EQ(1e-5f, params.height);

    struct Case
    {
        int avoidance;
        bool traverse, braking, repath;
        unsigned char flags;
    };
    // Any nonzero avoidance type sets bit 0x01, link traversal 0x02, braking 0x04 and repathing
    // 0x08, so the third case gives 2 + 4 + 8 = 0x0E.
    for (const Case& c : { Case{ 2, true, false, false, 0x03 }, Case{ 0, false, true, false, 0x04 },
                           Case{ 0, true, true, true, 0x0E }, Case{ 4, false, false, false, 0x01 } })
    {
        agent.m_ObstacleAvoidanceType = c.avoidance;
        agent.m_AutoTraverseOffMeshLink = c.traverse;
        agent.m_AutoBraking = c.braking;
        agent.m_AutoRepath = c.repath;
        agent.FillAgentParams(params);
        EXPECT_EQ(c.flags, params.behaviourFlags) << c.avoidance;
        EXPECT_EQ(c.avoidance, params.obstacleAvoidanceType);
    }
    for (int priority : { 0, 50, 99 })
    {
        agent.avoidancePriority = priority;
        agent.FillAgentParams(params);
        // The crowd's scale runs the other way: the component's 0 becomes 99 and its 99 becomes 0.
        EXPECT_EQ(99 - priority, params.priority);
    }
}

TEST_F(NavMeshAgentTest, OutsideTheCrowdCallsLogTheirNameAndReturnNeutralValues)
{
    NavMeshAgent& agent = NewAgent("A", Vector3f(1, 2, 3));
    agent.m_BaseOffset = 0.5f;
    ASSERT_FALSE(agent.InCrowdSystem());
    // Capturing starts after the agent exists, since creating one without a mesh logs a warning of
    // its own that would upset the counts.
    LogCapture log;
    agent.Stop();
    agent.Resume();
    EXPECT_EQ(0.0f, agent.GetAreaCost(3));
    NavMeshPath path;
    EXPECT_EQ(0, agent.CalculatePolygonPath(Vector3f(4, 0, 4), &path));
    for (const char* name : { "Stop", "Resume", "GetAreaCost", "CalculatePolygonPath" })
        EXPECT_EQ(1, log.Count(std::string("\"") + name +
                               "\" can only be called on an active agent that has been placed on a NavMesh."))
            << name;
    EXPECT_EQ(4u, log.Messages().size());
    const Vector3f destination = agent.GetDestination();
    EXPECT_EQ(kInf, destination.x);
    EXPECT_EQ(kInf, destination.y);
    EXPECT_EQ(kInf, destination.z);
    EXPECT_EQ(0.0f, SqrMagnitude(agent.GetVelocity()));
    const Vector3f end = agent.GetEndPositionOfCurrentPath();
    // The end of the path falls back to the agent's base point: transform height 2 minus base
    // offset 0.5.
    EXPECT_FLOAT_EQ(1.5f, end.y);
    // A non-finite target is turned down before the crowd check, so no fifth message appears.
    EXPECT_EQ(0, agent.CalculatePolygonPath(Vector3f(kInf, 0, 0), &path));
    EXPECT_EQ(4u, log.Messages().size());

    agent.SetEnabled(false);
    // The return value reports placement on the mesh, not movement: the transform is moved even
    // though Warp returns false.
    EXPECT_FALSE(agent.Warp(Vector3f(5, 0, 5)));
    EXPECT_EQ(5.0f, TransformOf(agent).GetPosition().x);
}

TEST_F(NavMeshAgentTest, TurningFollowsTheHorizontalVelocityAndAlwaysWritesAYawOnlyRotation)
{
    LoadMap(kNavOpenRoom);
    NavMeshAgent& agent = NewAgent("A", Vector3f(3.5f, 0, 3.5f));
    ASSERT_TRUE(agent.InCrowdSystem());
    struct Case
    {
        Vector3f velocity;
        float angularSpeed, dt, want;
    };
    // Angular speed is in degrees per second, the heading in radians. In the first case the turn
    // is (pi / 4) * (1 + sqrt(2)) * 0.1 = 0.190, under the limit of 120 * 0.1 = 12 degrees or
    // 0.209. The second and third run into their limits of 4.5 and 12 degrees. The last moves too
    // slowly to turn at all.
    const Case cases[] = {
        { Vector3f(-1, 0, 1), 120, 0.1f, -(std::sqrt(2.0f) + 1.0f) * kPi / 40.0f },
        { Vector3f(0, 0, -2), 90, 0.05f, kPi / 40.0f },
        { Vector3f(1, 0, 0), 120, 0.1f, 2.0f * kPi / 30.0f },
        { Vector3f(0.02f, 0, 0.02f), 120, 0.1f, 0.0f },
    };
    Transform& transform = TransformOf(agent);
    for (const Case& c : cases)
    {
        agent.m_Heading = 0.0f;
        agent.m_AngularSpeed = c.angularSpeed;
        agent.SetVelocity(c.velocity);
        // The pitch of 30 degrees is there to be removed: even the case that does not turn must
        // end with yaw alone.
        transform.SetRotation(EulerToQuaternion(Vector3f(kPi / 6.0f, 0, 0), math::kOrderZXY));
        // Setting the rotation reaches the agent's transform handler, which resets the heading, so
        // the zero has to be written again before the update.
        agent.m_Heading = 0.0f;
        agent.UpdateRotation(transform, c.dt);
        EXPECT_NEAR(c.want, agent.m_Heading, 1e-5f) << c.velocity.x << " " << c.velocity.z;
        const Vector3f euler = QuaternionToEuler(transform.GetRotation(), math::kOrderZXY);
        EXPECT_NEAR(0.0f, euler.x, 1e-5f);
        EXPECT_NEAR(0.0f, euler.z, 1e-5f);
    }
    // +infinity takes the heading from the transform first.
    transform.SetRotation(EulerToQuaternion(Vector3f(0, 1.0f, 0), math::kOrderZXY));
    agent.m_Heading = kInf;
    agent.SetVelocity(Vector3f(0, 0, 0));
    agent.UpdateRotation(transform, 0.1f);
    EXPECT_NEAR(1.0f, agent.m_Heading, 1e-5f);
}

TEST_F(NavMeshAgentTest, JoiningTheCrowdAtTheSnappedBasePointOrWarningWhyNot)
{
    {
        LogCapture log;
        NavMeshAgent& early = NewAgent("Early", Vector3f(2.5f, 0, 2.5f));
        EXPECT_EQ(1, log.Count("Failed to create agent because there is no valid NavMesh"));
        EXPECT_FALSE(early.InCrowdSystem());
        // An agent refused for lack of a mesh still holds a handle with the manager, which is how
        // loading the map can bring it into the crowd without another call.
        EXPECT_EQ(0, early.m_ManagerHandle);
        LoadMap(kNavOpenRoom);
        EXPECT_TRUE(early.InCrowdSystem());
    }
    NavMeshAgent& agent = Add<NavMeshAgent>(NewObject("Raised", Vector3f(2, 5, 3)));
    // Adding the component has already tried to join with the default offset. Disabling, setting
    // the offset and enabling again makes the join use it: the base point is 5 - 1 = 4, then
    // snapped down to the mesh at 0.
    agent.SetEnabled(false);
    agent.m_BaseOffset = 1.0f;
    agent.SetEnabled(true);
    ASSERT_TRUE(agent.InCrowdSystem());
    const Vector3f ground = agent.GetGroundPosition();
    EXPECT_EQ(2.0f, ground.x);
    EXPECT_EQ(0.0f, ground.y);
    EXPECT_EQ(3.0f, ground.z);

    LogCapture log;
    Orvel::GameObject& high = NewObject("High", Vector3f(3, 20, 3));
    NavMeshAgent& far = Add<NavMeshAgent>(high);
    EXPECT_FALSE(far.InCrowdSystem());
    ASSERT_EQ(1, log.Count("Failed to create agent because it is not close enough to the NavMesh"));
    for (const auto& message : log.Messages())
        EXPECT_EQ(kLogModeWarning, message.second);
    EXPECT_NE(-1, far.m_ManagerHandle);
}

TEST_F(NavMeshAgentTest, PathsSamplingBaseOffsetAndRotationFlag)
{
    LoadMap(kNavOpenRoom);
    NavMeshAgent& agent = NewAgent("A", Vector3f(1.5f, 0, 1.5f));
    ASSERT_TRUE(agent.InCrowdSystem());
    NavMeshPath invalid;
    ASSERT_TRUE(agent.SetDestination(Vector3f(6.5f, 0, 6.5f)));
    manager->UpdateCrowdSystem();
    ASSERT_GT(agent.GetInternalAgent()->corridor.getPathCount(), 1);
    // An invalid path is refused, yet it also drops the current route, leaving the corridor with
    // one polygon.
    EXPECT_FALSE(agent.SetPath(&invalid));
    EXPECT_EQ(1, agent.GetInternalAgent()->corridor.getPathCount());

    const dtCrowdAgent* crowdAgent = agent.GetInternalAgent();
    NavMeshPath partial;
    partial.m_Status = kPathPartial;
    // The hand-made path starts on the polygon and at the point where the agent stands, so it can
    // be taken over as it is.
    partial.m_Polygons.push_back(crowdAgent->corridor.getFirstPoly());
    partial.m_SourcePosition = agent.GetGroundPosition();
    partial.m_TargetPosition = Vector3f(1.6f, 0, 1.6f);
    EXPECT_TRUE(agent.SetPath(&partial));
    EXPECT_EQ(kPathPartial, agent.GetPathStatus());
    NavMeshPath copy;
    agent.CopyPath(&copy);
    EXPECT_EQ(kPathPartial, copy.m_Status);
    ASSERT_EQ(1, copy.GetPolygonCount());
    // The copy has room for 32 polygons although it holds one.
    EXPECT_EQ(32u, copy.m_Polygons.capacity());

    NavMeshHit hit;
    EXPECT_FALSE(agent.SamplePathPosition(-1, 0.0f, &hit));
    EXPECT_EQ(agent.GetGroundPosition().x, hit.position.x);
    EXPECT_EQ(0.0f, hit.distance);
    EXPECT_EQ(0, hit.hit);

    HeardTransformChanges().clear();
    const float before = TransformOf(agent).GetPosition().y;
    agent.SetBaseOffset(1.0f);
    EXPECT_FLOAT_EQ(before + 1.0f, TransformOf(agent).GetPosition().y);
    EXPECT_EQ(1, CountHeard(TransformOf(agent)));

    agent.m_Heading = 0.5f;
    agent.SetUpdateRotation(false);
    EXPECT_EQ(0.5f, agent.m_Heading);
    agent.SetUpdateRotation(true);
    // Only the change from off to on sets infinity, which makes the next rotation update read the
    // heading from the transform. Switching off, or on when already on, must keep the value.
    EXPECT_EQ(kInf, agent.m_Heading);
    agent.m_Heading = 0.5f;
    agent.SetUpdateRotation(true);
    EXPECT_EQ(0.5f, agent.m_Heading);
}

TEST_F(NavMeshAgentTest, ScriptMovesAndScaleChangesReachTheCrowdAgent)
{
    LoadMap(kNavOpenRoom);
    NavMeshAgent& agent = NewAgent("A", Vector3f(1.5f, 0, 1.5f));
    ASSERT_TRUE(agent.InCrowdSystem());
    // No crowd update runs in between: the transform's change message alone carries the new
    // position, and then the new scale, to the crowd agent.
    TransformOf(agent).SetPosition(Vector3f(4.5f, 0, 2.5f));
    EXPECT_FLOAT_EQ(4.5f, agent.GetInternalAgent()->position[0]);
    EXPECT_FLOAT_EQ(2.5f, agent.GetInternalAgent()->position[2]);
    TransformOf(agent).SetLocalScale(Vector3f(2, 3, 1));
    EXPECT_FLOAT_EQ(1.0f, agent.GetInternalAgent()->params.radius);
    EXPECT_FLOAT_EQ(6.0f, agent.GetInternalAgent()->params.height);
    // Non-finite requests are refused.
    const Vector3f position = agent.GetPosition();
    agent.Move(Vector3f(kInf, 0, 0));
    agent.SetPosition(Vector3f(std::numeric_limits<float>::quiet_NaN(), 0, 0));
    agent.SetVelocity(Vector3f(0, kInf, 0));
    EXPECT_FALSE(agent.Warp(Vector3f(kInf, 0, 0)));
    EXPECT_FALSE(agent.SetDestination(Vector3f(0, 0, kInf)));
    EXPECT_EQ(position.x, agent.GetPosition().x);
    EXPECT_TRUE(std::isfinite(agent.GetInternalAgent()->velocity[1]));

    // An agent of an inactive game object moves its transform and stays out of the crowd.
    Orvel::GameObject& sleeping = NewObject("Sleeping", Vector3f(5.5f, 0, 5.5f));
    NavMeshAgent& idle = Add<NavMeshAgent>(sleeping);
    sleeping.SetSelfActive(false);
    EXPECT_FALSE(idle.InCrowdSystem());
    // Being inactive stops the agent from joining but not the write to its transform, as with a
    // disabled agent.
    EXPECT_FALSE(idle.Warp(Vector3f(6.5f, 0, 6.5f)));
    EXPECT_FALSE(idle.InCrowdSystem());
    EXPECT_EQ(6.5f, TransformOf(idle).GetPosition().x);
}

TEST_F(NavMeshAgentTest, WalksTheOneCellRouteWritingOneMessagePerUpdate)
{
    // Row is z and column is x. Start and goal lie two rows apart at the left end, and the only
    // gap in the wall between them is at x = 7, so the agent has to walk the full width twice.
    LoadMap({ "########", "........", "#######.", "........" });
    Orvel::GameObject& go = NewObject("Walker", Vector3f(0.5f, 0.25f, 1.5f));
    NavMeshAgent& agent = Add<NavMeshAgent>(go);
    agent.SetEnabled(false);
    agent.m_BaseOffset = 0.25f;
    agent.SetEnabled(true);
    ASSERT_TRUE(agent.InCrowdSystem());
    ASSERT_TRUE(agent.SetDestination(Vector3f(0.5f, 0, 3.5f)));
    Transform& transform = TransformOf(agent);
    const dtCrowdAgent* crowdAgent = agent.GetInternalAgent();
    HeardTransformChanges().clear();
    int updates = 0;
    // Arrival is compared exactly, so the agent must land on the target and stop, not just come
    // near. The limit of 300 keeps a stuck agent from hanging the test.
    while (updates < 300 &&
           !(crowdAgent->position[0] == 0.5f && crowdAgent->position[2] == 3.5f && crowdAgent->velocity[0] == 0.0f))
    {
        manager->UpdateCrowdSystem();
        ++updates;
        // Mask 3 carries two change bits in one message, so position and rotation must be written
        // together. The total checked after the loop shows that no message with another mask
        // slipped in.
        EXPECT_EQ(updates, CountHeard(transform, 3)) << updates;
    }
    EXPECT_LT(updates, 300);
    RecordProperty("updates", updates);
    EXPECT_EQ((int)HeardTransformChanges().size(), updates);
    const Vector3f position = transform.GetPosition();
    EXPECT_NEAR(crowdAgent->position[0], position.x, 1e-5f);
    EXPECT_NEAR(crowdAgent->position[1] + 0.25f, position.y, 1e-5f);
    EXPECT_NEAR(crowdAgent->position[2], position.z, 1e-5f);
    // The agent's own handler stayed out of it (its rotation bit would have reset the heading), and is back.
    EXPECT_TRUE(std::isfinite(agent.m_Heading));
    EXPECT_TRUE(Orvel::GameObject::GetMessageHandler().HasMessageCallback(NavMeshAgent::GetClassIDStatic(),
                                                                          kTransformChanged.messageID));
}

TEST_F(NavMeshAgentTest, TransformJobsSplitTheAgentsInSlicesOfTenAtMostSixteen)
{
    LoadMap(kNavOpenRoom);
    std::vector<NavMeshAgent*> agents;
    struct Case
    {
        int agents, jobs;
        std::vector<int> sizes;
    };
    // The job count is the agent count over ten, rounded up: 37 gives 4 and 151 gives 16, right at
    // the limit. Each job gets the whole quotient and the last ones take one more for the
    // remainder: 151 = 16 * 9 + 7, so seven jobs have 10.
    const Case cases[] = {
        { 9, 1, { 9 } },
        { 37, 4, { 9, 9, 9, 10 } },
        { 151, 16, { 9, 9, 9, 9, 9, 9, 9, 9, 9, 10, 10, 10, 10, 10, 10, 10 } },
    };
    for (const Case& c : cases)
    {
        while ((int)agents.size() < c.agents)
        {
            const int i = (int)agents.size();
            // Agents carry over from case to case, and past 64 they wrap around and share cells of
            // the 8 x 8 room.
            agents.push_back(&NewAgent("A", Vector3f(0.5f + (float)(i % 8), 0, 0.5f + (float)((i / 8) % 8))));
        }
        manager->UpdateCrowdSystem();
        ASSERT_EQ(c.jobs, manager->GetLastTransformJobCount()) << c.agents;
        int total = 0;
        for (int j = 0; j < c.jobs; ++j)
        {
            EXPECT_EQ(c.sizes[j], NavMeshManager::s_infos[j].count) << c.agents << " job " << j;
            // Each slice must begin where the one before it ended, so no agent is written by two
            // jobs or by none.
            EXPECT_EQ(manager->GetAgents().data() + total, NavMeshManager::s_infos[j].agents);
            total += NavMeshManager::s_infos[j].count;
        }
        EXPECT_EQ(c.agents, total);
    }
    // With no time passing the update must start no jobs and send no messages, although 151 agents
    // are still in the crowd.
    time->m_ActiveTime.m_DeltaTime = 0.0f;
    HeardTransformChanges().clear();
    manager->UpdateCrowdSystem();
    EXPECT_EQ(0, manager->GetLastTransformJobCount());
    EXPECT_TRUE(HeardTransformChanges().empty());
}
} // namespace
