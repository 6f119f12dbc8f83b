// The analytics JSON model against RapidJSON used directly: an app-running
// event built and written against the same members written with a Writer, and
// a full configuration restored against parsing the document alone.

#include <benchmark/benchmark.h>

#include <string>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Runtime/Cloud/Analytics/AnalyticsConfig.h"
#include "Runtime/Cloud/Analytics/AnalyticsEvents.h"

namespace
{
// One compact JSON document shared by both configuration benchmarks, so they read the same bytes.
// The adjacent literals are joined into a single string, so the braces and commas at each line end
// belong to the JSON and must stay balanced when a member is added or moved.
const char* const kFullAnalyticsConfiguration =
    "{\"analytics\":{\"enabled\":true,\"events_end_point\":\"https://analytics.orvel.example/v1/events\","
    "\"limits\":{\"max_app_id_size\":100,\"max_user_id_size\":100,\"max_currency_size\":20,"
    "\"max_product_id_size\":100,\"max_custom_event_name_size\":100},\"session\":{\"resume_timeout_in_sec\":1800,"
    "\"dispatch_retry_in_sec\":[1,2,2,300,600,900],\"grouping\":{\"max_num_in_queue\":300,"
    "\"max_num_in_group\":30,\"min_wait_num_in_group\":1,\"max_timeout_in_sec\":300}},\"events\":{"
    "\"custom_event\":{\"max_event_per_hour\":100,\"max_num_of_items\":10,\"max_total_items_size\":500}}}}";

void BM_AnalyticsAppRunningEventToJson(benchmark::State& state)
{
    std::string text;
    for (auto _ : state)
    {
        // Built inside the loop, so construction is timed along with writing. The same numbers
        // reappear in the Writer benchmark below as ts 7, duration 12, keys 3 and clicks 4; change
        // both places together.
        OrvelEngine::Analytics::AppRunningEvent event(7, 12, 3, 4);
        event.ToJsonString(text);
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_AnalyticsAppRunningEventToJson);

void BM_RapidJSONWriterAppRunningEvent(benchmark::State& state)
{
    std::string text;
    for (auto _ : state)
    {
        // A new buffer and writer for each iteration: a Writer that has finished its root object
        // would need a Reset before it could start another.
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartObject();
        writer.Key("type");
        writer.String("appRunning");
        writer.Key("ts");
        writer.Uint64(7);
        writer.Key("clicks");
        writer.Uint(4);
        writer.Key("keys");
        writer.Uint(3);
        writer.Key("duration");
        writer.Uint(12);
        writer.EndObject();
        // Copying into a std::string gives both benchmarks the same kind of result, and it has to
        // happen before the buffer goes out of scope.
        text.assign(buffer.GetString(), buffer.GetSize());
        benchmark::DoNotOptimize(text.data());
    }
}
BENCHMARK(BM_RapidJSONWriterAppRunningEvent);

void BM_AnalyticsConfigRestore(benchmark::State& state)
{
    // Converted once ahead of the loop, which keeps the copy out of the timing.
    const std::string text = kFullAnalyticsConfiguration;
    for (auto _ : state)
    {
        OrvelEngine::Analytics::AnalyticsConfig config;
        benchmark::DoNotOptimize(config.Restore(text));
    }
}
BENCHMARK(BM_AnalyticsConfigRestore);

void BM_RapidJSONDocumentParseAnalyticsConfig(benchmark::State& state)
{
    const std::string text = kFullAnalyticsConfiguration;
    for (auto _ : state)
    {
        rapidjson::Document document;
        // Parsing from a const pointer leaves the text unmodified, so every iteration parses the
        // same input.
        document.Parse(text.c_str());
        benchmark::DoNotOptimize(document.HasParseError());
    }
}
BENCHMARK(BM_RapidJSONDocumentParseAnalyticsConfig);
}
