/*
 * Measures what the C# transport binding adds to sending and receiving messages, by running the
 * same batches once from a script and once natively. Both benchmarks take their connection from
 * ConnectedPair, which builds it on first use and keeps it for the process, so they share hosts,
 * channel and library state. Each reports how many messages arrived per batch, because the channel
 * may drop some and a time is comparable only when the counts are close.
 */
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <mono/metadata/class.h>
#include <mono/metadata/object.h>

#include "Benchmarks/Mono/ManagedBenchmarkMain.h"
#include "Runtime/Cluster/Tests/ClusterTestSupport.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Networking/QNET/NetLibraryManager.h"
#include "Runtime/Networking/QNET/QNETConfiguration.h"
#include "Runtime/Networking/QNET/QNETManager.h"

// 1000 messages of 100 bytes sent and received through NetworkTransport.Send
// and Receive from a C# script, against the same through the library
// manager's Send and PopData called natively: the binding overhead. Both send
// a hundred, then receive until the hundred came or nothing came for 200 ms.

namespace
{
const int kQNETBenchMessages = 1000;

struct QNETBenchPair
{
    // A negative sender marks a pair that is not set up yet; ConnectedPair tests for it.
    int32_t sender = -1;
    uint16_t connection = 0;
};

/// Two hosts of the one library manager, connected over loopback with one unreliable channel.
const QNETBenchPair& ConnectedPair()
{
    static QNETBenchPair pair;
    if (pair.sender >= 0)
        return pair;
    QNETManager::InitializeClass(nullptr);
    QNET::NetLibraryManager& library = QNETManager::Get();
    QNETConnectionConfig config;
    config.AddChannel(0);
    QNETHostTopology topology(&config, 4);
    const uint16_t port = FreeLoopbackUdpPort();
    library.AddHost(&topology, "127.0.0.1", port, 0, 0);
    pair.sender = library.AddHost(&topology, "127.0.0.1", 0, 0, 0);
    QNET::NetworkError error = QNET::NetworkError::Ok;
    pair.connection = library.Connect(pair.sender, "127.0.0.1", port, 0, error);
    // Both hosts are polled through the one library, so a finished connection shows up as two
    // connect events, one for each end. Other events are popped and ignored, and ten seconds
    // without both ends the process.
    int connects = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (connects < 2 && std::chrono::steady_clock::now() < deadline)
    {
        int32_t host = 0;
        uint16_t connection = 0, received = 0;
        uint8_t channel = 0, buffer[8];
        if (library.PopData(host, connection, channel, buffer, sizeof(buffer), received, error) ==
            QNET::NetworkEventType::ConnectEvent)
            connects++;
    }
    if (connects < 2)
        std::abort();
    return pair;
}

int NativeReceiveUpTo(QNET::NetLibraryManager& library, int wanted)
{
    int got = 0;
    uint8_t buffer[128];
    // The quiet time restarts with each data event and not with other events. Messages 150 ms
    // apart would thus all be taken, while a gap of 200 ms ends the wait with fewer than wanted.
    auto quietSince = std::chrono::steady_clock::now();
    while (got < wanted && std::chrono::steady_clock::now() - quietSince < std::chrono::milliseconds(200))
    {
        int32_t host = 0;
        uint16_t connection = 0, received = 0;
        uint8_t channel = 0;
        QNET::NetworkError error = QNET::NetworkError::Ok;
        if (library.PopData(host, connection, channel, buffer, sizeof(buffer), received, error) ==
            QNET::NetworkEventType::DataEvent)
        {
            got++;
            quietSince = std::chrono::steady_clock::now();
        }
    }
    return got;
}

void QNETSendReceiveFromScript(benchmark::State& state)
{
    const QNETBenchPair& pair = ConnectedPair();
    MonoMethod* method = mono_class_get_method_from_name(TestClass("QNETBench", "Calls"), "SendAndReceive", 3);
    if (method == nullptr)
        std::abort();
    // Mono reads each argument through its pointer, so these locals must be as wide as the C#
    // parameters; the 16-bit connection is widened to int for that.
    int host = pair.sender, connection = pair.connection, count = kQNETBenchMessages;
    void* arguments[] = {&host, &connection, &count};
    int64_t received = 0;
    for (auto _ : state)
    {
        MonoObject* exception = nullptr;
        MonoObject* result = mono_runtime_invoke(method, nullptr, arguments, &exception);
        if (exception != nullptr)
            std::abort();
        received += *static_cast<int*>(mono_object_unbox(result));
    }
    // 1000 means that nothing was lost; a lower figure also means that the time includes waits for
    // messages that never came.
    state.counters["received_per_batch"] = (double)received / (double)state.iterations();
}
BENCHMARK(QNETSendReceiveFromScript)->Unit(benchmark::kMillisecond);

void QNETSendReceiveNative(benchmark::State& state)
{
    const QNETBenchPair& pair = ConnectedPair();
    QNET::NetLibraryManager& library = QNETManager::Get();
    uint8_t message[100] = {};
    int64_t received = 0;
    for (auto _ : state)
    {
        // Ten rounds of 100 make up the 1000 messages. Draining after each round bounds how many
        // are in flight at once.
        for (int sent = 0; sent < kQNETBenchMessages; sent += 100)
        {
            QNET::NetworkError error = QNET::NetworkError::Ok;
            for (int i = 0; i < 100; ++i)
                library.Send(pair.sender, pair.connection, 0, message, sizeof(message), error);
            // If one message of the round is lost, this call runs out its 200 ms, and that counts
            // as measured time.
            received += NativeReceiveUpTo(library, 100);
        }
    }
    state.counters["received_per_batch"] = (double)received / (double)state.iterations();
}
BENCHMARK(QNETSendReceiveNative)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    return RunManagedBenchmarks(argc, argv);
}
