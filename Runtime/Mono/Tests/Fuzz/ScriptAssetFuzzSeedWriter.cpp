// Writes the seed corpus of the script asset and script component reader fuzz
// entry into the folder given: script assets of the current and the first
// version, script components (a game object link, the enabled flag, the script
// reference and the name), and damaged forms of them.

#include <string>
#include <vector>

#include "Runtime/Mono/Tests/Support/MonoScriptLayouts.h"
#include "Runtime/Serialize/Tests/ByteStreamBuilder.h"
#include "Runtime/Serialize/Tests/Fuzz/SeedCorpusWriter.h"

namespace
{
std::vector<uint8_t> Behaviour(int32_t scriptFileID, int64_t scriptPathID, const std::string& name, bool enabled)
{
    ByteStreamBuilder bytes;
    bytes.Int(0).Int64(0);
    bytes.Byte(enabled ? 1 : 0).Align();
    bytes.Int(scriptFileID).Int64(scriptPathID);
    bytes.String(name).Align();
    return bytes.GetBytes();
}

std::vector<std::vector<uint8_t> > Seeds()
{
    std::vector<std::vector<uint8_t> > seeds;
    const char* identifiers[] = {"Orvel Engine Special", "Orvel Editor Special", "Scripts"};
    for (const char* identifier : identifiers)
    {
        MonoScriptVersion1 script;
        script.name = "Mover";
        script.executionOrder = -100;
        script.className = "Mover";
        script.nameSpace = "Game";
        script.assemblyName = "Assembly-CSharp.dll";
        script.assemblyIdentifier = identifier;
        seeds.push_back(script.Bytes());
    }
    MonoScriptVersion1 empty;
    seeds.push_back(empty.Bytes());
    seeds.push_back(Behaviour(0, 0, "Loose", true));
    seeds.push_back(Behaviour(12, 3, "", false));
    seeds.push_back(Behaviour(-5, -1, std::string(40, 'x'), true));
    // A name longer than the data, and a cut component.
    ByteStreamBuilder longName;
    longName.Int(0).Int64(0).Byte(1).Align().Int(0).Int64(0).Int(0x7fffffff);
    seeds.push_back(longName.GetBytes());
    std::vector<uint8_t> cut = seeds[4];
    cut.resize(cut.size() - 3);
    seeds.push_back(cut);
    return seeds;
}
}

int main(int argc, char** argv)
{
    return SeedCorpusWriter::Main(argc, argv, &Seeds);
}
