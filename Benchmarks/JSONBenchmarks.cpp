// JSON transfers against hand-written RapidJSON code for the same document: a
// struct of 10,000 Vector3f and a curve of 1,000 keys. The counters
// TempAllocHeld report the temporary memory a writer holds once its tree is
// built (its peak, before printing, which adds a buffer of about the text's
// size) and a reader holds once it has parsed.

#include <benchmark/benchmark.h>

#include <functional>
#include <string>
#include <vector>

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include "Runtime/Core/Allocator/BaseAllocator.h"
#include "Runtime/Core/Allocator/MemoryManager.h"
#include "Runtime/Serialize/Json/JSONRead.h"
#include "Runtime/Serialize/Json/JSONSerializeMath.h"
#include "Runtime/Serialize/Json/JSONWrite.h"

namespace
{
struct PointsAndCurve
{
    std::vector<Vector3f> points;
    AnimationCurveTpl<float> curve;

    static const char* GetTypeString() { return "PointsAndCurve"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(points, "points");
        transfer.Transfer(curve, "curve");
    }
};

PointsAndCurve MakeData()
{
    PointsAndCurve data;
    data.points.resize(10000);
    for (size_t i = 0; i < data.points.size(); ++i)
        data.points[i] = Vector3f((float)i * 0.25f, (float)i * -0.5f, 1.0f / (float)(i + 1));
    for (int i = 0; i < 1000; ++i)
    {
        KeyframeTpl<float> key((float)i, (float)(i % 7) * 0.3f);
        key.inSlope = 0.125f;
        key.outSlope = -0.125f;
        data.curve.m_Curve.push_back(key);
    }
    return data;
}

size_t TempAllocInUse()
{
    size_t total = 0;
    for (MemLabelIdentifier label : {(MemLabelIdentifier)kMemTempAlloc, (MemLabelIdentifier)kMemTempJobAlloc})
    {
        if (BaseAllocator* allocator = GetMemoryManager().GetAllocator(label))
            total += allocator->GetAllocatedMemorySize();
    }
    return total;
}

std::string WriteWithTransfer(PointsAndCurve& data, size_t* held = nullptr)
{
    JSONWrite writer(kNoTransferInstructionFlags);
    data.Transfer(writer);
    if (held != nullptr)
        *held = TempAllocInUse();
    OrvelStr text;
    writer.OutputToString(text);
    return std::string(text.c_str(), text.size());
}

// The player ends every frame with the memory manager's upkeep, which grows a
// temporary stack that overflowed during the frame (once it is empty): a first
// pass of the work, then that upkeep, so that the timed passes run on a stack
// the size the work needs, as they would from the second frame on.
void SizeTheTemporaryStackFor(const std::function<void()>& work)
{
    work();
    GetMemoryManager().FrameMaintenance(false);
}

void BM_JSONWrite_PointsAndCurve(benchmark::State& state)
{
    PointsAndCurve data = MakeData();
    SizeTheTemporaryStackFor([&] { WriteWithTransfer(data); });
    const size_t before = TempAllocInUse();
    size_t held = 0;
    for (auto _ : state)
    {
        // The text stays in the string the writer gives it, as the reference's
        // stays in its buffer.
        JSONWrite writer(kNoTransferInstructionFlags);
        data.Transfer(writer);
        held = TempAllocInUse();
        OrvelStr text;
        writer.OutputToString(text);
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["TempAllocHeld"] = (double)(held - before);
}
BENCHMARK(BM_JSONWrite_PointsAndCurve)->Unit(benchmark::kMillisecond);

void BM_RapidJSONWriter_PointsAndCurve(benchmark::State& state)
{
    const PointsAndCurve data = MakeData();
    for (auto _ : state)
    {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        writer.StartObject();
        writer.Key("points");
        writer.StartArray();
        for (const Vector3f& p : data.points)
        {
            writer.StartObject();
            writer.Key("x");
            writer.Double(p.x);
            writer.Key("y");
            writer.Double(p.y);
            writer.Key("z");
            writer.Double(p.z);
            writer.EndObject();
        }
        writer.EndArray();
        writer.Key("curve");
        writer.StartObject();
        writer.Key("serializedVersion");
        writer.String("2");
        writer.Key("m_Curve");
        writer.StartArray();
        for (const KeyframeTpl<float>& key : data.curve.m_Curve)
        {
            writer.StartObject();
            writer.Key("time");
            writer.Double(key.time);
            writer.Key("value");
            writer.Double(key.value);
            writer.Key("inSlope");
            writer.Double(key.inSlope);
            writer.Key("outSlope");
            writer.Double(key.outSlope);
            writer.EndObject();
        }
        writer.EndArray();
        writer.Key("m_PreInfinity");
        writer.Int(data.curve.m_PreInfinity);
        writer.Key("m_PostInfinity");
        writer.Int(data.curve.m_PostInfinity);
        writer.Key("m_RotationOrder");
        writer.Int(data.curve.m_RotationOrder);
        writer.EndObject();
        writer.EndObject();
        benchmark::DoNotOptimize(buffer.GetString());
    }
}
BENCHMARK(BM_RapidJSONWriter_PointsAndCurve)->Unit(benchmark::kMillisecond);

// The fair anchor of the write: JSONWrite builds a tree before it prints, so
// this builds the same document as a RapidJSON DOM and prints it with its writer.
void BM_RapidJSONDocumentBuildAndWrite_PointsAndCurve(benchmark::State& state)
{
    const PointsAndCurve data = MakeData();
    for (auto _ : state)
    {
        rapidjson::Document document(rapidjson::kObjectType);
        rapidjson::Document::AllocatorType& allocator = document.GetAllocator();
        rapidjson::Value points(rapidjson::kArrayType);
        for (const Vector3f& p : data.points)
        {
            rapidjson::Value point(rapidjson::kObjectType);
            point.AddMember("x", (double)p.x, allocator);
            point.AddMember("y", (double)p.y, allocator);
            point.AddMember("z", (double)p.z, allocator);
            points.PushBack(point, allocator);
        }
        document.AddMember("points", points, allocator);
        rapidjson::Value curve(rapidjson::kObjectType);
        curve.AddMember("serializedVersion", "2", allocator);
        rapidjson::Value keys(rapidjson::kArrayType);
        for (const KeyframeTpl<float>& key : data.curve.m_Curve)
        {
            rapidjson::Value entry(rapidjson::kObjectType);
            entry.AddMember("time", (double)key.time, allocator);
            entry.AddMember("value", (double)key.value, allocator);
            entry.AddMember("inSlope", (double)key.inSlope, allocator);
            entry.AddMember("outSlope", (double)key.outSlope, allocator);
            keys.PushBack(entry, allocator);
        }
        curve.AddMember("m_Curve", keys, allocator);
        curve.AddMember("m_PreInfinity", data.curve.m_PreInfinity, allocator);
        curve.AddMember("m_PostInfinity", data.curve.m_PostInfinity, allocator);
        curve.AddMember("m_RotationOrder", data.curve.m_RotationOrder, allocator);
        document.AddMember("curve", curve, allocator);
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        document.Accept(writer);
        benchmark::DoNotOptimize(buffer.GetString());
    }
}
BENCHMARK(BM_RapidJSONDocumentBuildAndWrite_PointsAndCurve)->Unit(benchmark::kMillisecond);

void BM_JSONRead_PointsAndCurve(benchmark::State& state)
{
    PointsAndCurve source = MakeData();
    const std::string text = WriteWithTransfer(source);
    SizeTheTemporaryStackFor([&] {
        PointsAndCurve data;
        JSONRead reader(text.c_str(), kNoTransferInstructionFlags, kMemDefault);
        data.Transfer(reader);
    });
    const size_t before = TempAllocInUse();
    size_t held = 0;
    for (auto _ : state)
    {
        PointsAndCurve data;
        JSONRead reader(text.c_str(), kNoTransferInstructionFlags, kMemDefault);
        held = TempAllocInUse();
        data.Transfer(reader);
        benchmark::DoNotOptimize(data.points.data());
    }
    state.counters["TempAllocHeld"] = (double)(held - before);
}
BENCHMARK(BM_JSONRead_PointsAndCurve)->Unit(benchmark::kMillisecond);

float FloatMember(const rapidjson::Value& object, const char* name)
{
    rapidjson::Value::ConstMemberIterator member = object.FindMember(name);
    return member != object.MemberEnd() && member->value.IsNumber() ? (float)member->value.GetDouble() : 0.0f;
}

template<unsigned kFlags>
void RapidJSONDocumentParse(benchmark::State& state)
{
    PointsAndCurve source = MakeData();
    const std::string text = WriteWithTransfer(source);
    for (auto _ : state)
    {
        PointsAndCurve data;
        rapidjson::Document document;
        document.Parse<kFlags>(text.c_str());
        const rapidjson::Value& points = document["points"];
        data.points.resize(points.Size());
        for (rapidjson::SizeType i = 0; i < points.Size(); ++i)
            data.points[i] = Vector3f(FloatMember(points[i], "x"), FloatMember(points[i], "y"), FloatMember(points[i], "z"));
        const rapidjson::Value& keys = document["curve"]["m_Curve"];
        data.curve.m_Curve.resize_initialized(keys.Size());
        for (rapidjson::SizeType i = 0; i < keys.Size(); ++i)
        {
            KeyframeTpl<float>& key = data.curve.m_Curve[i];
            key.time = FloatMember(keys[i], "time");
            key.value = FloatMember(keys[i], "value");
            key.inSlope = FloatMember(keys[i], "inSlope");
            key.outSlope = FloatMember(keys[i], "outSlope");
        }
        benchmark::DoNotOptimize(data.points.data());
    }
}
void BM_RapidJSONDocumentParse_PointsAndCurve(benchmark::State& state)
{
    RapidJSONDocumentParse<rapidjson::kParseDefaultFlags>(state);
}
BENCHMARK(BM_RapidJSONDocumentParse_PointsAndCurve)->Unit(benchmark::kMillisecond);

// The same parse with the flags JSONRead parses with (iterative, so that deep
// nesting cannot exhaust the native stack, and full-precision numbers): it
// shows how much of the read's gap the flags make.
void BM_RapidJSONDocumentParseReaderFlags_PointsAndCurve(benchmark::State& state)
{
    RapidJSONDocumentParse<rapidjson::kParseIterativeFlag | rapidjson::kParseFullPrecisionFlag>(state);
}
BENCHMARK(BM_RapidJSONDocumentParseReaderFlags_PointsAndCurve)->Unit(benchmark::kMillisecond);
}
