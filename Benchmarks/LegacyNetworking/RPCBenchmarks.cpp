// A script RPC of four parameters (int, float, a 16-byte string, Vector3)
// packed from its managed argument array, checked against the script's
// method, then unpacked and invoked on that script, 1000 times, against a
// hand-written BitStream write and read of the same four values, 1000 times.
// The ratio is the cost of the argument checks, the boxed values, the
// argument arena and the managed call around the same bits.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <mono/metadata/object.h>

#include "Benchmarks/Mono/ManagedBenchmarkMain.h"
#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/StringCompressor.h"
#include "Platform/RakNet/Tests/FakeLegacyPeer.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkViewRPC.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Objects/ManagerContext.h"
#include "Runtime/Objects/ObjectDestruction.h"

namespace
{
// Both benchmarks run this many rounds per iteration, so their times compare directly. In each,
// one BitStream is reset, written and read back per round, so the bit counter reported at the end
// is the size of a single call, not of a thousand.
const int kRPCBenchCalls = 1000;

RakPeerInterface* MakeRPCBenchPeer()
{
    return new FakeLegacyPeer;
}

/// A network manager in its slot and a script component of the benchmark's receiver.
struct RPCBenchScript
{
    // The order matters: the factory is set before the manager is produced, the manager is in its
    // slot before the script exists, and the script has its class before the method is looked up
    // on it.
    RPCBenchScript()
    {
        NetworkManager::SetPeerFactory(MakeRPCBenchPeer);
        manager = Object::Produce(NetworkManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
        SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
        MonoScript* asset = CreateMonoScriptFromScriptingType(TestClass("NetworkRPCCalls", "BenchReceiver"));
        script = static_cast<DizoDadurized*>(Object::Produce(ClassTraits_DizoDadurized::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
        script->SetScript(PPtr<MonoScript>(asset));
        // Exactly one match is required; no match, or several, leaves found false and the
        // benchmark is skipped.
        found = FindRPCMethod(script, "Four", method, script) == 1;
        args = reinterpret_cast<MonoArray*>(InvokeStatic("NetworkRPCCalls", "Arguments", "Four"));
    }
    // The slot is cleared first so that the context never points at a destroyed manager, and the
    // script goes before the manager.
    ~RPCBenchScript()
    {
        SetManagerPtrInContext(ManagerContext::kNetworkManager, nullptr);
        DestroySingleObject(script);
        DestroySingleObject(manager);
        NetworkManager::SetPeerFactory(nullptr);
    }

    Object* manager = nullptr;
    DizoDadurized* script = nullptr;
    ScriptingMethodMono method = ScriptingMethodMono::Null;
    MonoArray* args = nullptr;
    bool found = false;
};

void BM_ScriptRPCPackAndInvokeFourParameters1000(benchmark::State& state)
{
    RPCBenchScript bench;
    // Returning here still runs the fixture's destructor, so the slot and the factory are
    // restored.
    if (!bench.found || bench.args == nullptr)
    {
        state.SkipWithError("no benchmark receiver");
        return;
    }
    BitStream stream;
    const SystemAddress sender(0x0100007F, 30000);
    NetworkViewID id;
    id.SetSceneID(1);
    int invoked = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kRPCBenchCalls; ++i)
        {
            // Without the reset, each call would append to the bits of the last one and the stream
            // would grow through the run.
            stream.Reset();
            PackRPCParameters(*bench.script, bench.method, stream, bench.args, bench.script, true);
            invoked += UnpackAndInvokeRPCMethod(*bench.script, bench.method, stream, sender, id, 0, bench.script) ? 1 : 0;
        }
    }
    // A failed unpack would make the loop look faster than it is, so a shortfall turns the result
    // into an error. Three iterations, for example, must give 3000 invocations.
    if (invoked != (int)state.iterations() * kRPCBenchCalls)
        state.SkipWithError("a call was not invoked");
    state.counters["bits"] = (double)stream.GetNumberOfBitsUsed();
}
BENCHMARK(BM_ScriptRPCPackAndInvokeFourParameters1000)->Unit(benchmark::kMillisecond);

void BM_HandWrittenBitStreamFourValues1000(benchmark::State& state)
{
    BitStream stream;
    const std::string text = "sixteen bytes ok";
    const Vector3f point(1.0f, 2.0f, 3.0f);
    int sum = 0;
    for (auto _ : state)
    {
        for (int i = 0; i < kRPCBenchCalls; ++i)
        {
            stream.Reset();
            stream.Write((int32_t)17);
            stream.Write(0.25f);
            // The limit of 4096 is the same in the encode and the decode call, and the two must be
            // changed together.
            StringCompressor::Instance()->EncodeString(text, 4096, &stream);
            stream.Write(point.x);
            stream.Write(point.y);
            stream.Write(point.z);
            int32_t number = 0;
            float real = 0.0f;
            std::string read;
            Vector3f back(0.0f, 0.0f, 0.0f);
            // The stream is read in the order it was written: integer, float, string, then x, y
            // and z. Each read starts where the previous one ended, so a change of order on one
            // side garbles the rest.
            stream.Read(number);
            stream.Read(real);
            StringCompressor::Instance()->DecodeString(&read, 4096, &stream);
            stream.Read(back.x);
            stream.Read(back.y);
            stream.Read(back.z);
            // Each round adds 17 + 16 + 3 = 36, which ties the result to values read back from the
            // stream and keeps the compiler from dropping the work.
            sum += number + (int)read.size() + (int)back.z;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["bits"] = (double)stream.GetNumberOfBitsUsed();
}
BENCHMARK(BM_HandWrittenBitStreamFourValues1000)->Unit(benchmark::kMillisecond);
} // namespace

// The RPC benchmark calls managed code, so the run goes through the managed runner instead of
// BENCHMARK_MAIN.
int main(int argc, char** argv)
{
    return RunManagedBenchmarks(argc, argv);
}
