#pragma once

// Test side of the procedural texture kit: packages written from graphs,
// inputs with defaults and outputs with generators (also deliberately broken
// ones), and reading back the linked data the linker made.

#include <cstdint>
#include <string>
#include <vector>

#include "Platform/Substance/SubstanceFormats.h"

class SubstancePackageWriter
{
public:
    /// Starts a graph; the inputs and outputs added next belong to it.
    SubstancePackageWriter& AddGraph(const std::string& prototype);
    /// Types 0-3: four floats.
    SubstancePackageWriter& AddFloatInput(uint32_t uid, const std::string& identifier, int32_t type, float x, float y = 0.0f, float z = 0.0f, float w = 0.0f);
    /// Types 4 and 8-10: four integers.
    SubstancePackageWriter& AddIntInput(uint32_t uid, const std::string& identifier, int32_t type, int32_t x, int32_t y = 0, int32_t z = 0, int32_t w = 0);
    /// Type 5 with the pixel format it asks the engine for.
    SubstancePackageWriter& AddImageInput(uint32_t uid, const std::string& identifier, uint32_t requestedFormat);
    SubstancePackageWriter& AddOutput(uint32_t uid, const std::string& identifier, uint32_t generator, uint32_t p0 = 0, uint32_t p1 = 0, uint32_t p2 = 0, uint32_t p3 = 0);

    /// The graphs as written, for tests that break a field.
    std::vector<SubstanceFormat::PackageGraph>& Graphs() { return m_Graphs; }

    /// Header and count fields written in place of the right ones.
    struct Damage
    {
        uint32_t magic = SubstanceFormat::kPackageMagic;
        uint32_t version = SubstanceFormat::kFormatVersion;
        int64_t sizeFieldDelta = 0;       // added to the byte-size field
        int64_t graphCount = -1;          // -1: the real count
        int64_t firstInputCount = -1;     // of the first graph
        int64_t firstOutputCount = -1;    // of the first graph
        int64_t prototypeLength = -1;     // of the first graph's name field
        size_t truncateBy = 0;            // bytes cut from the end, size field following
    };
    std::vector<uint8_t> Bytes() const { return Bytes(Damage()); }
    std::vector<uint8_t> Bytes(const Damage& damage) const;

private:
    std::vector<SubstanceFormat::PackageGraph> m_Graphs;
};

namespace SubstanceLinkedReader
{
/// The linked data's inputs, nodes and outputs; false when it is refused.
bool Read(const void* data, size_t size, SubstanceFormat::LinkedGraphData& linked);
std::vector<uint32_t> InputUIDs(const SubstanceFormat::LinkedGraphData& linked);
std::vector<uint32_t> OutputUIDs(const SubstanceFormat::LinkedGraphData& linked);
} // namespace SubstanceLinkedReader
