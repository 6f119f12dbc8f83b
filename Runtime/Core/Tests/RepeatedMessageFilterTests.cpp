#include <gtest/gtest.h>

#include "Runtime/Core/Logging/RepeatedMessageFilter.h"

#include <vector>

namespace
{
// Runs the filter over a script of occurrences and returns what would be logged.
struct Occurrence
{
    const char* source;
    const char* message;
    int frame;
};

std::vector<std::string> Logged(RepeatedMessageFilter& filter, const std::vector<Occurrence>& occurrences)
{
    std::vector<std::string> lines;
    for (const Occurrence& occurrence : occurrences)
    {
        const RepeatedMessageFilter::Verdict verdict = filter.Offer(occurrence.source, occurrence.message, occurrence.frame);
        for (int i = 0; i < verdict.countLineCount; ++i)
            lines.push_back(verdict.countLines[i]);
        if (verdict.logMessage)
            lines.push_back(occurrence.message);
    }
    return lines;
}
}

TEST(RepeatedMessageFilter, OneFaultEveryFrameGivesOneLinePerHundredRepeats)
{
    RepeatedMessageFilter filter;
    std::vector<Occurrence> frames;
    for (int frame = 1; frame <= 1000; ++frame)
        frames.push_back({"hook", "NullReferenceException\nat Update ()", frame});
    const std::vector<std::string> lines = Logged(filter, frames);

    // The first occurrence, then one count line for each hundred repeats.
    ASSERT_EQ(1u + 9u, lines.size());
    EXPECT_EQ("NullReferenceException\nat Update ()", lines[0]);
    EXPECT_EQ("The previous message was repeated 100 more times: NullReferenceException", lines[1]);
    EXPECT_EQ("The previous message was repeated 900 more times: NullReferenceException", lines[9]);
}

TEST(RepeatedMessageFilter, ChangesPausesAndSourcesAreLoggedWithTheCountSoFar)
{
    struct Case
    {
        const char* name;
        std::vector<Occurrence> occurrences;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {"a change of message reports the repeats of the previous one",
         {{"s", "A", 1}, {"s", "A", 2}, {"s", "A", 3}, {"s", "B", 4}, {"s", "B", 5}},
         {"A", "The previous message was repeated 2 more times: A", "B"}},
        {"a message coming back after a pause is logged again, after its count",
         {{"s", "A", 1}, {"s", "A", 2}, {"s", "A", 9}},
         {"A", "The previous message was repeated 1 more times: A", "A"}},
        {"a pause with nothing to report logs the message again only",
         {{"s", "A", 1}, {"s", "A", 5}},
         {"A", "A"}},
        {"several times in one frame count as repeats",
         {{"s", "A", 3}, {"s", "A", 3}, {"s", "A", 4}},
         {"A"}},
        {"the same message from two sources is two faults",
         {{"s", "A", 1}, {"t", "A", 1}, {"s", "A", 2}, {"t", "A", 2}},
         {"A", "A"}},
        {"a frame counter that went back (a new run of frames) starts afresh",
         {{"s", "A", 50}, {"s", "A", 1}},
         {"A", "A"}},
    };
    for (const Case& c : cases)
    {
        RepeatedMessageFilter filter;
        EXPECT_EQ(c.expected, Logged(filter, c.occurrences)) << c.name;
    }
}

TEST(RepeatedMessageFilter, ManySourcesStayBoundedAndClearForgets)
{
    RepeatedMessageFilter filter;
    std::vector<Occurrence> occurrences;
    std::vector<std::string> sources;
    for (size_t i = 0; i < RepeatedMessageFilter::kMaxEntries * 3; ++i)
        sources.push_back("source " + std::to_string(i));
    for (const std::string& source : sources)
        occurrences.push_back({source.c_str(), "A", 1});
    // Every source is new, so every message is logged, and memory stays bounded.
    EXPECT_EQ(occurrences.size(), Logged(filter, occurrences).size());

    filter.Offer("s", "A", 1);
    EXPECT_FALSE(filter.Offer("s", "A", 2).logMessage);
    filter.Clear();
    EXPECT_TRUE(filter.Offer("s", "A", 3).logMessage);
}
