// How the crowd update splits its active agents over jobs.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "Runtime/AI/Crowd/CrowdUpdate.h"

// Checks the two steps that divide a crowd update: the job count chosen from agents and workers,
// and the cutting of the active-agent array into that many slices.
TEST(CrowdJobLayout, NumberOfJobs)
{
    struct Case
    {
        int agents;
        unsigned workers;
        int jobs;
    };
    // For 2000 agents and 7 workers, 2000 / 50 = 40 and 4 x 7 = 28 both exceed the limit of 16.
    // For 230 and 4, 230 / 50 rounds down to 4.
    const Case cases[] = {
        { 500, 0, 1 },   // no worker: everything on one job
        { 120, 1, 2 },   // 120 / 50
        { 99, 3, 1 },    // fewer than two slices of 50
        { 49, 7, 1 },    // below 50 agents
        { 700, 2, 12 },  // 4w = 12 caps 14
        { 2000, 7, 16 }, // the job limit
        { 230, 4, 4 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.jobs, CalculateNumberOfJobs(c.agents, c.workers)) << c.agents << " agents, " << c.workers;
}

TEST(CrowdJobLayout, SlicesAreContiguousLargerLast)
{
    struct Case
    {
        int agents;
        int jobs;
        std::vector<int> sizes;
    };
    // 230 / 4 is 57 with 2 left over, so the last two slices take 58.
    const Case cases[] = {
        { 11, 4, { 2, 3, 3, 3 } },
        { 7, 3, { 2, 2, 3 } },
        { 230, 4, { 57, 57, 58, 58 } },
        { 5, 1, { 5 } },
    };
    for (const Case& c : cases)
    {
        std::vector<int> active(c.agents);
        std::iota(active.begin(), active.end(), 100);
        UpdateCrowdInfo all = { nullptr, nullptr, active.data(), c.agents };
        UpdateCrowdInfo slices[kCrowdMaxJobs];
        PrepareJobData(all, slices, c.jobs);
        // Advances by each slice's own count, so a gap or overlap shows at the next slice and a
        // lost tail at the final comparison.
        const int* expected = active.data();
        for (int k = 0; k < c.jobs; ++k)
        {
            EXPECT_EQ(c.sizes[k], slices[k].agentCount) << c.agents << "/" << c.jobs << " slice " << k;
            EXPECT_EQ(expected, slices[k].activeAgents);
            expected += slices[k].agentCount;
        }
        EXPECT_EQ(active.data() + c.agents, expected);
    }
}
