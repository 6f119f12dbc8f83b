// User lists: removing one node must not depend on the list's size (the last
// entry is swapped into its place), and clearing a list is linear in its links.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Runtime/Objects/UserList.h"

namespace
{
/// UserListNode::Clear of one node in a list of range(0) entries, re-added
/// after each removal so the list keeps its size. Compare the time per
/// iteration of 10 and 100,000 entries: their ratio stays about 1.
void BM_UserListNodeClear(benchmark::State& state)
{
    const int count = (int)state.range(0);
    UserList list(nullptr);
    std::vector<std::unique_ptr<UserListNode> > nodes;
    for (int i = 0; i < count; ++i)
    {
        nodes.emplace_back(new UserListNode(nullptr));
        list.AddUser(*nodes.back());
    }
    size_t next = 0;
    for (auto _ : state)
    {
        UserListNode& node = *nodes[next];
        node.Clear();
        list.AddUser(node);
        next = next + 7919 < nodes.size() ? next + 7919 : (next + 7919) % nodes.size();
    }
    benchmark::DoNotOptimize(list.size());
}
BENCHMARK(BM_UserListNodeClear)->Arg(10)->Arg(100000);

/// UserList::Clear of a list linked with range(0) other lists (set-up excluded).
/// Time per link stays about constant from 10 to 100,000 links.
void BM_UserListClear(benchmark::State& state)
{
    const int count = (int)state.range(0);
    UserList list(nullptr);
    std::vector<std::unique_ptr<UserList> > others;
    for (int i = 0; i < count; ++i)
        others.emplace_back(new UserList(nullptr));
    for (auto _ : state)
    {
        state.PauseTiming();
        for (auto& other : others)
            list.AddUser(*other);
        state.ResumeTiming();
        list.Clear();
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_UserListClear)->Arg(10)->Arg(100000);
}
