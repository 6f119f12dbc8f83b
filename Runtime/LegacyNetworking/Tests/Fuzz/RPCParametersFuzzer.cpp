// Fuzz entry of an arriving RPC's parameters, decoded against one fixed
// script method (bool, int, float, string, NetworkPlayer, NetworkViewID,
// Vector3, Quaternion, int[], Vector3[], NetworkMessageInfo) with the
// scripting runtime started on the managed fixture folder.
// Properties: no crash or hang; nothing is read past the message; the method
// runs exactly when the decoder says it did, and a refusal is logged.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "Platform/RakNet/BitStream.h"
#include "Platform/RakNet/StringCompressor.h"
#include "Platform/RakNet/Tests/FakeLegacyPeer.h"
#include "Runtime/Core/Logging/LogAssert.h"
#include "Runtime/LegacyNetworking/BitstreamPacker.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkViewRPC.h"
#include "Runtime/Mono/DizoDadurized.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/Tests/Support/ManagedTestSupport.h"
#include "Runtime/Objects/ManagerContext.h"

namespace
{
struct RPCFuzzTarget
{
    DizoDadurized* script = nullptr;
    ScriptingMethodMono method = ScriptingMethodMono::Null;
};

int g_RPCFuzzRefusals = 0;
// Recognises a refusal by its wording, so a change to that log text makes every refusal count as
// unlogged and breaks the last property.
void CountRPCFuzzRefusal(const std::string& text, int, const char*, int, int, int, int, CppLogCallback)
{
    if (text.find("Failed to invoke arriving RPC method because the parameters didn't match") != std::string::npos)
        ++g_RPCFuzzRefusals;
}

RakPeerInterface* MakeRPCFuzzPeer()
{
    return new FakeLegacyPeer;
}

// Prints the broken property before aborting, because the abort alone would not tell which of the
// checks failed.
void CheckRPCFuzz(bool condition, const char* what)
{
    if (condition)
        return;
    fprintf(stderr, "RPC parameter property broken: %s\n", what);
    abort();
}

// Builds the receiver on the first call. The script pointer doubles as the mark that the setup is
// complete, so it is set only after the method has been found. The runtime has to start first,
// since the script class is looked up in it.
RPCFuzzTarget& Target()
{
    static RPCFuzzTarget target;
    if (target.script != nullptr)
        return target;
    if (!StartManagedTestRuntime())
    {
        fprintf(stderr, "the scripting runtime did not start\n");
        abort();
    }
    NetworkManager::SetPeerFactory(MakeRPCFuzzPeer);
    Object* manager = Object::Produce(NetworkManager::GetClassIDStatic(), 0, kMemBaseObject, kCreateObjectDefault);
    SetManagerPtrInContext(ManagerContext::kNetworkManager, manager);
    MonoScript* script = CreateMonoScriptFromScriptingType(TestClass("NetworkRPCCalls", "FuzzReceiver"));
    DizoDadurized* behaviour = static_cast<DizoDadurized*>(
        Object::Produce(ClassTraits_DizoDadurized::kClassID, 0, kMemBaseObject, kCreateObjectDefault));
    // The lookup below searches the methods of the behaviour's script, so the script has to be
    // attached before it. A result of 1 means exactly one method matched.
    behaviour->SetScript(PPtr<MonoScript>(script));
    CheckRPCFuzz(FindRPCMethod(behaviour, "Everything", target.method, behaviour) == 1, "the fixture method is found");
    target.script = behaviour;
    RegisterLogToConsole(CountRPCFuzzRefusal);
    return target;
}

/// A call's parameters as a sender writes them; the int array's count says
/// declaredNumbers while numbers elements follow.
BitStream ValidParameters(unsigned numbers, unsigned points, const std::string& text, unsigned declaredNumbers)
{
    BitStream stream;
    // The packer writes here. The order of the calls below has to follow the parameter list of the
    // fixture method, because the message carries no names or types. The closing
    // NetworkMessageInfo parameter gets no bytes.
    BitstreamPacker packer(stream, false);
    bool flag = true;
    unsigned int number = 42;
    float real = 0.5f;
    packer.Serialize(flag);
    packer.Serialize(number);
    packer.Serialize(real);
    StringCompressor::Instance()->EncodeString(text, 4096, &stream);
    unsigned int player = 1;
    packer.Serialize(player);
    NetworkViewID id;
    id.SetAllocatedID(77);
    packer.Serialize(id);
    Vector3f v(1.0f, 2.0f, 3.0f);
    Quaternionf q(0.0f, 0.0f, 0.0f, 1.0f);
    packer.Serialize(v);
    packer.Serialize(q);
    packer.Serialize(declaredNumbers);
    // Each element is the loop index as four raw bytes, so three numbers are 0, 1 and 2. The loop
    // follows the real count, which lets the declared one disagree with the data.
    for (unsigned i = 0; i < numbers; ++i)
        stream.Write(reinterpret_cast<const char*>(&i), 4);
    packer.Serialize(points);
    // Writes x, y and z in one go, which relies on the three floats lying next to each other.
    // Every point is the same (1, 2, 3).
    for (unsigned i = 0; i < points; ++i)
        stream.Write(reinterpret_cast<const char*>(&v.x), 12);
    return stream;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RPCFuzzTarget& target = Target();
    BitStream stream(data, (unsigned int)size, true);
    // The counter is global and would otherwise still hold the refusals of earlier inputs.
    g_RPCFuzzRefusals = 0;
    NetworkViewID id;
    id.SetSceneID(3);
    const bool ran = UnpackAndInvokeRPCMethod(*target.script, target.method, stream, SystemAddress(0x0100007F, 30000), id, 1500,
                                              target.script);
    // Taken on every input, also after a refusal. The check below depends on the journal starting
    // empty, since text left by an earlier run would look like a call that was never reported.
    const std::string journal = InvokeStaticString("NetworkRPCCalls", "Journal", "Take");
    // Both values are in bits: an input of 5 bytes has 40 bits, and the read offset may reach 40
    // but not pass it.
    CheckRPCFuzz(stream.GetReadOffset() <= stream.GetNumberOfBitsUsed(), "nothing is read past the message");
    CheckRPCFuzz(ran == !journal.empty(), "the method runs exactly when the decoder says so");
    // Demands one log line for a refusal and nothing of a run that succeeded.
    CheckRPCFuzz(ran || g_RPCFuzzRefusals == 1, "a refusal is logged once");
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    // Writes at most the first keep bytes. There is no selector byte in front, because the entry
    // reads the parameters from the first byte on.
    auto save = [folder](const std::string& name, const BitStream& stream, size_t keep) {
        std::ofstream out(std::string(folder) + "/" + name, std::ios::binary);
        const size_t size = stream.GetNumberOfBytesUsed();
        out.write(reinterpret_cast<const char*>(stream.GetData()), (std::streamsize)(keep < size ? keep : size));
    };
    const BitStream whole = ValidParameters(3, 2, "seed", 3);
    save("whole", whole, whole.GetNumberOfBytesUsed());
    // Half the bytes end the message in the middle of the parameter list, so the decoder runs out
    // of data after some good values.
    save("truncated", whole, whole.GetNumberOfBytesUsed() / 2);
    save("empty", whole, 0);
    const BitStream empties = ValidParameters(0, 0, "", 0);
    save("empty-arrays", empties, empties.GetNumberOfBytesUsed());
    // 4095 characters stay just below the limit of 4096 given to the string encoder.
    const BitStream longText = ValidParameters(1, 1, std::string(4095, 'z'), 1);
    save("long-text", longText, longText.GetNumberOfBytesUsed());
    // A count far beyond the bytes that follow it.
    const BitStream huge = ValidParameters(2, 1, "x", 0xFFFFFFF0u);
    save("huge-count", huge, huge.GetNumberOfBytesUsed());
}
