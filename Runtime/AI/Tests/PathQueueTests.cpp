// The crowd's path queue: ids, the budget per update, the lifetime of a
// finished request, stale and out-of-nodes revisions, records.
#include <string>

#include "Runtime/AI/Crowd/PathQueue.h"
#include "Runtime/AI/Tests/NavQueryFixture.h"

namespace
{
// Iterations a standalone sliced search from a to b needs.
int MeasureIterations(NavQueryWorld& w, const float* a, const float* b)
{
    // The limit of 100000 lets one call run the search to its end, so n is its whole cost. The
    // budget test compares this number with what the queue spends in slices of 10.
    EXPECT_EQ(DT_IN_PROGRESS, w.query->initSlicedFindPath(w.Poly(a[0], a[2]), w.Poly(b[0], b[2]), a, b, &w.filter));
    int n = 0;
    EXPECT_TRUE(dtStatusSucceed(w.query->updateSlicedFindPath(100000, &n)));
    return n;
}
} // namespace

// The first id is forced to the largest unsigned value, so the next request must wrap. It gives 1
// and skips 0, because 0 is what request returns while the slot is busy.
TEST_F(NavQueryTest, PathQueueIdsWrapAndSlotIsSingle)
{
    NavQueryWorld w({ "........" });
    dtPathQueue q;
    ASSERT_TRUE(q.init(32, 256, w.mesh));
    const float a[3] = { 0.5f, 0, 0.5f }, b[3] = { 7.5f, 0, 0.5f };
    q.setNextRequestId(0xFFFFFFFFu);
    const unsigned int ids[3] = { 0xFFFFFFFFu, 1u, 2u };
    for (unsigned int expected : ids)
    {
        const unsigned int id = q.request(w.Cell(0, 0), w.Cell(7, 0), a, b, &w.filter, false);
        EXPECT_EQ(expected, id);
        EXPECT_EQ(0u, q.request(w.Cell(0, 0), w.Cell(7, 0), a, b, &w.filter, false)); // busy
        EXPECT_EQ(0, q.getRequestStatus(id));
        // Clearing frees the single slot for the next round and makes the old id unknown, so its
        // status turns from 0 (waiting) to failure.
        q.clear();
        EXPECT_EQ(DT_FAILURE, q.getRequestStatus(id));
    }
}

TEST_F(NavQueryTest, PathQueueBudgetAndFinishedLifetime)
{
    NavQueryWorld w({ std::string(26, '.') });
    const float a[3] = { 0.5f, 0, 0.5f }, b[3] = { 25.5f, 0, 0.5f };
    const int n = MeasureIterations(w, a, b);
    // With n from 21 to 30, two updates of 10 leave the search running and the third ends it. For
    // n = 26 the third would use 6, which is n - 20.
    ASSERT_GE(n, 21);
    ASSERT_LE(n, 30);

    dtPathQueue q;
    ASSERT_TRUE(q.init(8, 4096, w.mesh));
    const unsigned int revision = w.mesh->getOffMeshConnectionRevision();
    const unsigned int id = q.request(w.Cell(0, 0), w.Cell(25, 0), a, b, &w.filter, false);
    int used = 0;
    q.update(10, &used);
    EXPECT_EQ(10, used);
    EXPECT_TRUE(dtStatusInProgress(q.getRequestStatus(id)));
    q.update(10, &used);
    EXPECT_EQ(10, used);
    EXPECT_TRUE(dtStatusInProgress(q.getRequestStatus(id)));
    q.update(10, &used);
    EXPECT_EQ(n - 20, used);
    EXPECT_EQ(DT_SUCCESS, q.getRequestStatus(id));
    // The buffer of 8 grew in steps of 8 to hold the 26 polygons.
    EXPECT_EQ(26, q.getRequestPathSize(id));
    q.setStaleInProgress(id); // finished: no effect
    // The result survives two idle updates after the one that finished it; the next update, the
    // sixth in all, drops it.
    for (int update = 4; update <= 5; ++update)
    {
        q.update(10, &used);
        EXPECT_EQ(0, used);
        EXPECT_EQ(DT_SUCCESS, q.getRequestStatus(id)) << update;
    }
    q.update(10, &used);
    EXPECT_EQ(DT_FAILURE, q.getRequestStatus(id));
    EXPECT_EQ(0, q.getRequestPathSize(id));

    // Fetched in time: the path, the end point and the revision the search started at.
    const unsigned int next = q.request(w.Cell(0, 0), w.Cell(25, 0), a, b, &w.filter, false);
    EXPECT_EQ(id + 1, next);
    for (int i = 0; i < 3; ++i)
        q.update(10, nullptr);
    q.setStaleInProgress(next);
    dtPolygonRef path[32];
    int count = 0;
    float end[3];
    unsigned int rev = 12345;
    // The path has 26 polygons but the caller allows 20, so it is cut to 20 and still reports
    // success. Fetching also releases the request, which is why the same call fails the second
    // time.
    EXPECT_EQ(DT_SUCCESS, q.getPathResult(next, path, &count, end, &rev, nullptr, 20));
    EXPECT_EQ(20, count);
    EXPECT_EQ(w.Cell(0, 0), path[0]);
    EXPECT_EQ(25.5f, end[0]);
    EXPECT_EQ(revision, rev);
    EXPECT_EQ(DT_FAILURE, q.getPathResult(next, path, &count, end, &rev, nullptr, 20));

    // Made stale while running: revision 0.
    const unsigned int stale = q.request(w.Cell(0, 0), w.Cell(25, 0), a, b, &w.filter, false);
    // One update spends 10 of at least 21 iterations, so the request is running when it is made
    // stale. The search still completes with all 26 polygons, and revision 0 is the sign of
    // staleness.
    q.update(10, nullptr);
    q.setStaleInProgress(stale);
    for (int i = 0; i < 2; ++i)
        q.update(10, nullptr);
    EXPECT_EQ(DT_SUCCESS, q.getPathResult(stale, path, &count, end, &rev, nullptr, 32));
    EXPECT_EQ(26, count);
    EXPECT_EQ(0u, rev);
}

TEST_F(NavQueryTest, PathQueueOutOfNodesAndFailure)
{
    NavQueryWorld w({ std::string(32, '.') });
    const float a[3] = { 0.5f, 0, 0.5f }, b[3] = { 31.5f, 0, 0.5f };
    dtPathQueue q;
    // A pool of 16 nodes cannot cover a corridor of 32 cells, so the search ends early with a
    // partial path. It counts as a success carrying the out-of-nodes detail, and its revision is
    // 0.
    ASSERT_TRUE(q.init(32, 16, w.mesh));
    const unsigned int id = q.request(w.Cell(0, 0), w.Cell(31, 0), a, b, &w.filter, false);
    q.update(1000, nullptr);
    const dtQueryStatus status = q.getRequestStatus(id);
    EXPECT_TRUE(dtStatusSucceed(status));
    EXPECT_TRUE(dtStatusDetail(status, DT_OUT_OF_NODES));
    dtPolygonRef path[32];
    int count = 0;
    unsigned int rev = 99;
    EXPECT_TRUE(dtStatusDetail(q.getPathResult(id, path, &count, nullptr, &rev, nullptr, 32), DT_OUT_OF_NODES));
    EXPECT_EQ(0u, rev);
    EXPECT_GT(count, 0);

    // A search that cannot start fails, and the result says so.
    const unsigned int bad = q.request(0, w.Cell(31, 0), a, b, &w.filter, false);
    q.update(10, nullptr);
    EXPECT_TRUE(dtStatusFailed(q.getRequestStatus(bad)));
    EXPECT_TRUE(dtStatusFailed(q.getPathResult(bad, path, &count, nullptr, &rev, nullptr, 32)));
    EXPECT_EQ(0, count);
}

TEST_F(NavQueryTest, PathQueueKeepsSearchRecord)
{
    NavQueryWorld w({ "......", "......" });
    const float a[3] = { 0.5f, 0, 0.5f }, b[3] = { 5.5f, 0, 1.5f };
    dtPathQueue q;
    ASSERT_TRUE(q.init(32, 256, w.mesh));
    const unsigned int id = q.request(w.Cell(0, 0), w.Cell(5, 1), a, b, &w.filter, true);
    q.update(1000, nullptr);
    dtPathQueryInfo* info = dtAllocPathQueryInfo();
    ASSERT_NE(nullptr, info);
    dtPolygonRef path[32];
    int count = 0;
    EXPECT_EQ(DT_SUCCESS, q.getPathResult(id, path, &count, nullptr, nullptr, info, 32));
    const dtPathQueryRecord* r = info->getRecord();
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(w.Cell(0, 0), r->startPolygon);
    EXPECT_EQ(5.5f, r->endPoint[0]);
    // Each path polygon was reached through a search node, so the record holds at least as many
    // nodes as the path has polygons.
    ASSERT_GE(r->nodeCount, (unsigned int)count);
    // Nodes form one tree: a parent index below zero marks the start, and the others point at an
    // entry inside the record.
    int roots = 0;
    for (unsigned int i = 0; i < r->nodeCount; ++i)
    {
        EXPECT_LT(r->nodeParents[i], (int)r->nodeCount);
        if (r->nodeParents[i] < 0)
            ++roots;
    }
    EXPECT_EQ(1, roots);
    info->setAgentIdx(4);
    EXPECT_EQ(4u, info->getRecord()->agentIndex);
    // The copy takes the nodes but not the agent index, which reads 0 instead of 4.
    dtPathQueryInfo copy;
    copy.copyFrom(*info);
    ASSERT_NE(nullptr, copy.getRecord());
    EXPECT_EQ(0u, copy.getRecord()->agentIndex);
    EXPECT_EQ(r->nodeCount, copy.getRecord()->nodeCount);
    dtFreePathQueryInfo(info);
    dtFreePathQueryInfo(nullptr);
}
