#pragma once

// Chooses, for one agent and one step, a velocity close to the wanted one
// that keeps clear of nearby agents, obstacle shapes and walls, by adaptive
// sampling around the wanted velocity. Everything is horizontal: positions and
// velocities are stored as (x, z) pairs.

struct dtObstacleAvoidanceParams
{
    float velocityBias;
    float desiredVelocityWeight;
    float currentVelocityWeight;
    float impactTimeWeight;
    unsigned char adaptiveDivs;
    unsigned char adaptiveRings;
    unsigned char adaptiveDepth;
};

/// The parameters of avoidance type 0..4 (type 0 is the template the others are copied from).
dtObstacleAvoidanceParams dtGetDefaultObstacleAvoidanceParams(int type);

class dtObstacleAvoidanceDebugData;

class dtObstacleAvoidanceQuery
{
public:
    static const int kMaxCircles = 104;
    static const int kMaxSegments = 104;
    static const int kMaxMovingSegments = 104;

    struct Circle
    {
        float p[2];
        float vel[2];
        float rad;
        float weight;
    };
    struct Segment
    {
        float p[2];
        float q[2];
        float weight;
        bool touch;
    };
    struct MovingSegment
    {
        float p[2];
        float q[2];
        float vel[2];
        float centre[2];
        float dir[2];
        float halfLength;
        float rad;
        float weight;
    };

    dtObstacleAvoidanceQuery();

    void reset(const float* pos, float radius, float height);
    void addCircle(const float* pos, float rad, float weight, const float* vel);
    void addBoundarySegment(const float* p, const float* q);
    void addCapsule(const float* centre, const float* extents, const float* axis, const float* vel);
    void addBox(const float* centre, const float* extents, const float* axisX, const float* axisY,
                const float* axisZ, const float* vel);

    void prepare(float vmax, float horizon, const dtObstacleAvoidanceParams& params);
    /// Penalty of candidate velocity vc; all arguments (x, z).
    float processSample(const float* vc, const float* pos, const float* vel, const float* dvel) const;
    /// The number of samples evaluated; nvel receives the chosen velocity (x, 0, z).
    int sampleVelocityAdaptive(const float* vel, const float* dvel, float vmax, float* nvel, float horizon,
                               const dtObstacleAvoidanceParams& params, dtObstacleAvoidanceDebugData* debug);

    int getCircleCount() const { return m_ncircles; }
    const Circle& getCircle(int i) const { return m_circles[i]; }
    int getSegmentCount() const { return m_nsegments; }
    const Segment& getSegment(int i) const { return m_segments[i]; }
    int getMovingSegmentCount() const { return m_nmovingSegments; }
    const MovingSegment& getMovingSegment(int i) const { return m_movingSegments[i]; }

private:
    void addMovingSegment(const float* p, const float* q, const float* vel, float rad);

    Circle m_circles[kMaxCircles];
    Segment m_segments[kMaxSegments];
    MovingSegment m_movingSegments[kMaxMovingSegments];
    dtObstacleAvoidanceParams m_params;
    float m_pos[3];
    float m_radius;
    float m_height;
    float m_horizonTime;
    float m_invHorizonTime;
    float m_invVmax;
    int m_ncircles;
    int m_nsegments;
    int m_nmovingSegments;
};

dtObstacleAvoidanceQuery* dtAllocObstacleAvoidanceQuery();
void dtFreeObstacleAvoidanceQuery(dtObstacleAvoidanceQuery* query);
