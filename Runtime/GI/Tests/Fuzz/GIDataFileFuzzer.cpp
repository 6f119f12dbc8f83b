// Fuzz entry of the GI data files: the first byte picks one of the nine kinds,
// the rest is the file, placed in a memory file system folder and read with
// ReadHashedData as the runtime reads it.
// Properties: nothing crashes; the read gives an object (then released) or
// false with a null result; afterwards no kit allocation is live.

#include <cstdlib>
#include <string>
#include <vector>

#include "Platform/Enlighten/Enlighten.h"
#include "Platform/Enlighten/Tests/GIDataWriter.h"
#include "Runtime/Core/Tests/FuzzEntrySupport.h"
#include "Runtime/FileIO/FileSystem/FileSystem.h"
#include "Runtime/FileIO/Memory/MemoryFileSystem.h"
#include "Runtime/GI/ChartMask.h"
#include "Runtime/GI/HashFile.h"
#include "Runtime/GI/ProbeSetPositions.h"

namespace
{
const char kGIFuzzMount[] = "gifuzz:";
// Begins with the mount name, so that paths in it are served by the memory file system mounted
// under that name.
const char kGIFuzzFolder[] = "gifuzz:/Scene/GI/Level";
// The index is the kind: it has to agree with the cases of GIFuzzReadKind and with the file order
// in OrvelWriteFuzzSeeds.
const char* const kGIFuzzExtensions[9] = { "iws.sse", "vis", "caw", "rsc.sse", "rgb", "ecm", "rpc.sse", "pos", "rcc.sse" };

// One fixed hash names the file when it is written and when it is read back, so the reader looks
// where the input was placed.
Hash128 GIFuzzHash()
{
    Hash128 h;
    h.hashData.u64[0] = 0x0123456789abcdefull;
    h.hashData.u64[1] = 0xfedcba9876543210ull;
    return h;
}

// T selects what ReadHashedData parses, and release must be the matching way to free a T; a wrong
// pairing would upset the allocation count checked at the end.
template <typename T, typename Release>
void GIFuzzRead(Release release)
{
    T* object = nullptr;
    const bool read = ReadHashedData(&object, kGIFuzzFolder, GIFuzzHash(), -1, false);
    // A success without an object and a failure that leaves a pointer both stop the run.
    if (read != (object != nullptr))
        abort();
    if (object != nullptr)
        release(object);
}

void GIFuzzReadKind(int kind)
{
    switch (kind)
    {
    case 0: GIFuzzRead<Enlighten::InputWorkspace>(Enlighten::DeleteInputWorkspace); break;
    case 1: GIFuzzRead<Enlighten::PrecomputedVisibilityData>([](void* p) { Geo::AlignedFree(p, "PrecomputedVisibilityData"); }); break;
    case 2: GIFuzzRead<Enlighten::ClusterAlbedoWorkspaceMaterialData>(Enlighten::DeleteClusterAlbedoWorkspaceMaterialData); break;
    case 3: GIFuzzRead<Enlighten::RadSystemCore>(Enlighten::DeleteRadSystemCore); break;
    case 4: GIFuzzRead<Geo::GeoRGBXTexture>([](Geo::GeoRGBXTexture* t) { t->Release(); }); break;
    case 5: GIFuzzRead<ChartMask>([](ChartMask* m) { m->Release(); }); break;
    case 6: GIFuzzRead<Enlighten::RadProbeSetCore>(Enlighten::DeleteRadProbeSetCore); break;
    case 7: GIFuzzRead<ProbeSetPositions>(ProbeSetPositions::Release); break;
    // Kind 8, since the caller passes a byte modulo 9.
    default: GIFuzzRead<Enlighten::RadCubeMapCore>(Enlighten::DeleteRadCubeMapCore); break;
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Start-up runs once per process, on the first input; the comma expression keeps its calls in
    // order.
    static const bool initialized = (FuzzEntrySupport::InitializeFuzzEntry(), FileSystem::Start(), true);
    (void)initialized;
    if (size == 0)
        return 0;
    const int kind = data[0] % 9;
    // An input of one byte gives an empty file, which is a case of its own and is created from a
    // null pointer below.
    std::vector<uint8_t> file(data + 1, data + size);
    // Counted after start-up, so that memory kept from there is not taken for a leak.
    const int64_t liveBefore = Enlighten::StandIn::TotalLiveAllocations();
    {
        MemoryFileSystem memory(kGIFuzzMount);
        gFileSystem->MountHandler(&memory);
        const std::string path = std::string(kGIFuzzFolder) + "/" + GetRelativeHashFilePath(GIFuzzHash(), kGIFuzzExtensions[kind]);
        memory.CreateFileFromData(path.c_str(), file.empty() ? nullptr : file.data(), file.size(), false);
        GIFuzzReadKind(kind);
        // The handler is a local object, so it has to be unmounted before the block ends and
        // destroys it.
        gFileSystem->UnmountHandler(&memory);
    }
    if (Enlighten::StandIn::TotalLiveAllocations() != liveBefore)
        abort();
    return 0;
}

extern "C" void OrvelWriteFuzzSeeds(const char* folder)
{
    using namespace Enlighten::TestData;
    const SystemDescription system = TwoQuadSystem();
    const ProbeSetDescription probes = FourProbeSet(system);
    CubeMapDescription cube;
    cube.guid.A = 9;
    const std::vector<uint8_t> files[9] = { WriteInputWorkspaceFile(system), WriteVisibilityFile(system), WriteMaterialDataFile(system),
                                            WriteRadSystemCoreFile(system),  WriteRGBXTextureFile(system), WriteChartMaskFile(system),
                                            WriteProbeSetCoreFile(probes),   WriteProbePositionsFile(probes), WriteCubeMapCoreFile(cube) };
    const char* names[9] = { "iws", "vis", "caw", "rsc", "rgb", "ecm", "rpc", "pos", "rcc" };
    for (int kind = 0; kind < 9; ++kind)
    {
        // The leading byte is the kind that LLVMFuzzerTestOneInput takes off again, so each seed
        // reaches its own parser.
        std::vector<uint8_t> seed(1, (uint8_t)kind);
        seed.insert(seed.end(), files[kind].begin(), files[kind].end());
        FuzzEntrySupport::WriteSeed(folder, names[kind], seed.data(), seed.size());
        // Dropping the last three bytes gives a file that starts out valid and ends early.
        FuzzEntrySupport::WriteSeed(folder, std::string(names[kind]) + "-truncated", seed.data(), seed.size() - 3);
    }
    // Counts and lengths the files cannot back.
    const uint8_t lyingVis[] = { 1, 0xff, 0xff, 0xff, 0x7f, 1, 2, 3 };
    FuzzEntrySupport::WriteSeed(folder, "vis-lying-length", lyingVis, sizeof(lyingVis));
    // As in the seeds above, the first byte picks the kind, 5 here for the chart mask.
    const uint8_t lyingMask[] = { 5, 0, 0x40, 0, 0, 0, 0x40, 0, 0, 1, 2, 3, 4 };
    FuzzEntrySupport::WriteSeed(folder, "ecm-lying-size", lyingMask, sizeof(lyingMask));
    const uint8_t lyingPositions[] = { 7, 0xff, 0xff, 0xff, 0xff, 1, 2, 3, 4 };
    FuzzEntrySupport::WriteSeed(folder, "pos-lying-count", lyingPositions, sizeof(lyingPositions));
}
