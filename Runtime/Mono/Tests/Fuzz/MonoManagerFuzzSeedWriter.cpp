// Writes the seed corpus of the MonoManager reader fuzz entry into the folder
// given: streamed managers (script references, then assembly names, each name
// padded to 4 bytes) and the first version's layout (with the custom set).

#include <cstdio>
#include <string>
#include <vector>

#include "Runtime/Serialize/Tests/ByteStreamBuilder.h"
#include "Runtime/Serialize/Tests/Fuzz/SeedCorpusWriter.h"

namespace
{
void Names(ByteStreamBuilder& bytes, const std::vector<std::string>& names)
{
    bytes.Int((int32_t)names.size());
    for (const std::string& name : names)
        bytes.String(name).Align();
}

std::vector<uint8_t> Seed(const std::vector<int>& scripts, const std::vector<std::string>& names,
                          const std::vector<std::string>* customDlls = nullptr)
{
    ByteStreamBuilder bytes;
    bytes.Int((int32_t)scripts.size());
    for (int script : scripts)
        bytes.Int(script).Int64(0);
    Names(bytes, names);
    if (customDlls != nullptr)
        Names(bytes, *customDlls);
    return bytes.GetBytes();
}

std::vector<std::vector<uint8_t> > Seeds()
{
    std::vector<std::vector<uint8_t> > seeds;
    seeds.push_back(Seed({12, 40}, {"OrvelEngine.dll", "", "Assembly-CSharp.dll"}));
    seeds.push_back(Seed({}, {}));
    const std::vector<std::string> custom = {"B.dll", "C.dll", "C.dll"};
    seeds.push_back(Seed({2}, {"A.dll", "B.dll"}, &custom));
    const std::vector<std::string> one = {"X.dll"};
    seeds.push_back(Seed({}, {"Only.dll"}, &one));
    // A count far beyond the data, and a name longer than the data.
    ByteStreamBuilder huge;
    huge.Int(0).Int(0x7fffffff);
    seeds.push_back(huge.GetBytes());
    ByteStreamBuilder longName;
    longName.Int(0).Int(1).Int(1 << 30);
    seeds.push_back(longName.GetBytes());
    std::vector<uint8_t> truncated = seeds[0];
    truncated.resize(truncated.size() - 5);
    seeds.push_back(truncated);
    return seeds;
}
}

int main(int argc, char** argv)
{
    return SeedCorpusWriter::Main(argc, argv, &Seeds);
}
