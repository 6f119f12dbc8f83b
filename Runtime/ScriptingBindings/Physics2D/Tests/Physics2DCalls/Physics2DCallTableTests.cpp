// The 2D physics module's internal calls against the checked-in list of their
// names (Physics2DInternalCalls.txt): each part of the table registers exactly
// its section of the list, in order, and ExportPhysics2DBindings registers the
// parts in the list's order. A part whose calls have not landed yet registers
// nothing and is reported as skipped; the whole list is checked once every
// part is in.

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "Runtime/ScriptingBindings/Core/ExportBindings.h"
#include "Runtime/ScriptingBindings/Physics2D/Physics2DBindings.h"
#include "Runtime/MonoTypes/ScriptingBackend.h"

namespace
{
struct CallListSection2D
{
    std::string group;
    size_t declaredCount = 0;
    std::vector<std::string> names;
};

/// The list file's sections in file order: "[<group>] <count>" opens one, every
/// other non-empty line that does not start with '#' is a name of the open one.
std::vector<CallListSection2D> ReadCallList2D()
{
    std::vector<CallListSection2D> sections;
    std::ifstream in(ORVEL_PHYSICS2D_CALL_LIST);
    std::string line;
    while (std::getline(in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        if (line[0] == '[')
        {
            const size_t close = line.find(']');
            CallListSection2D section;
            section.group = line.substr(1, close - 1);
            section.declaredCount = std::stoul(line.substr(close + 1));
            sections.push_back(section);
            continue;
        }
        if (!sections.empty())
            sections.back().names.push_back(line);
    }
    return sections;
}

std::vector<std::string> gRegistered2D;
void RecordRegistration2D(const char* name, const void*)
{
    gRegistered2D.push_back(name);
}

/// The names a registration function passes to scripting_add_internal_call, in order.
std::vector<std::string> RecordedBy2D(void (*registration)())
{
    gRegistered2D.clear();
    SetInternalCallObserver(&RecordRegistration2D);
    registration();
    SetInternalCallObserver(nullptr);
    return gRegistered2D;
}

struct TablePart2D
{
    const char* group;
    void (*registration)();
    size_t expectedCount;
};

// The table's parts in registration order, with the number of calls each
// holds when complete (344 in all).
const TablePart2D kTableParts2D[] = {
    {"Physics2DQuery", &RegisterPhysics2DQueryBindings, 64},
    {"Physics2DBody", &RegisterPhysics2DBodyBindings, 194},
    {"Physics2DEffector", &RegisterPhysics2DEffectorBindings, 86},
};
}

TEST(Physics2DCallList, HoldsEveryPartOnceWithItsCountAndNoNameTwice)
{
    const std::vector<CallListSection2D> sections = ReadCallList2D();
    ASSERT_EQ(3u, sections.size()) << "the list file " << ORVEL_PHYSICS2D_CALL_LIST;
    std::set<std::string> distinct;
    size_t total = 0;
    for (size_t i = 0; i < sections.size(); ++i)
    {
        EXPECT_EQ(kTableParts2D[i].group, sections[i].group);
        EXPECT_EQ(kTableParts2D[i].expectedCount, sections[i].declaredCount) << sections[i].group;
        EXPECT_EQ(sections[i].declaredCount, sections[i].names.size()) << sections[i].group;
        for (const std::string& name : sections[i].names)
        {
            EXPECT_EQ(0u, name.find("OrvelEngine.")) << name;
            EXPECT_NE(std::string::npos, name.find("::")) << name;
            EXPECT_TRUE(distinct.insert(name).second) << "listed twice: " << name;
        }
        total += sections[i].names.size();
    }
    EXPECT_EQ(344u, total);
}

class Physics2DCallTablePart : public ::testing::TestWithParam<int>
{
};

// A part registers nothing (not landed) or exactly its section, in order;
// the settings-and-queries part is always in.
TEST_P(Physics2DCallTablePart, RegistersExactlyItsSectionInOrder)
{
    const TablePart2D& part = kTableParts2D[GetParam()];
    const std::vector<CallListSection2D> sections = ReadCallList2D();
    ASSERT_EQ(3u, sections.size());
    const std::vector<std::string> registered = RecordedBy2D(part.registration);
    if (registered.empty() && GetParam() != 0)
        GTEST_SKIP() << part.group << " registers no call yet";
    EXPECT_EQ(sections[(size_t)GetParam()].names, registered) << part.group;
}

INSTANTIATE_TEST_SUITE_P(Parts, Physics2DCallTablePart, ::testing::Values(0, 1, 2),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(kTableParts2D[info.param].group);
                         });

// The export registers the parts one after the other in table order; with
// every part in, that is the whole list: 344 names, each once.
TEST(Physics2DCallTable, ExportRegistersThePartsInOrder)
{
    std::vector<std::string> parts;
    bool complete = true;
    for (const TablePart2D& part : kTableParts2D)
    {
        const std::vector<std::string> names = RecordedBy2D(part.registration);
        complete = complete && !names.empty();
        parts.insert(parts.end(), names.begin(), names.end());
    }
    const std::vector<std::string> exported = RecordedBy2D(&ExportPhysics2DBindings);
    EXPECT_EQ(parts, exported);
    if (!complete)
        GTEST_SKIP() << "not every part registers its calls yet";
    std::vector<std::string> whole;
    for (const CallListSection2D& section : ReadCallList2D())
        whole.insert(whole.end(), section.names.begin(), section.names.end());
    EXPECT_EQ(whole, exported);
    EXPECT_EQ(344u, exported.size());
}
