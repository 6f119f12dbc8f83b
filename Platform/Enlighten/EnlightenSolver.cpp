/*
 * Computes bounced light per cluster and turns it into output texels and probe coefficients, with
 * each system's SystemSolveState as the shared store. ConvertLight prepares the lights that
 * LightSystem sums at the input points and averages into direct light per cluster. SolveSystem
 * adds emission and the previous irradiance to that, sends the result along the transfers and
 * encodes the new irradiance. InterpolateProbeSet then reads the bounce values the solve left
 * behind, so the three steps depend on this order. Each solve adds one more bounce, and light
 * spreads over repeated solves.
 */
#include "Platform/Enlighten/EnlightenSolve.h"

#include <cstring>

namespace Enlighten
{
namespace
{
// Built on first use and then shared read-only by the lights whose record names no table.
const InputLightFalloffTable& DefaultFalloffTable()
{
    static const InputLightFalloffTable table;
    return table;
}

bool AllFinite(const float* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!std::isfinite(values[i]))
            return false;
    return true;
}

// The table between adjacent sample distances (falling from 1 to 0); 0 at and
// beyond the range.
float SampleFalloff(const float* table, float x)
{
    // Written as a negation so that NaN also gives 0.
    if (!(x < 1.0f))
        return 0.0f;
    const float* samples = InputLightFalloffTable::g_TableSampleIndices;
    const int last = InputLightFalloffTable::kSampleCount - 1;
    // At or nearer than the last sample there is no second neighbour to blend with.
    if (x <= samples[last])
        return table[last];
    // The distances fall, so the first i whose next sample is not above x brackets it. With
    // samples 0.5 and 0.25 holding 0.2 and 0.6, x = 0.3 gives t = 0.2 and the result 0.6 + 0.2 ×
    // (0.2 − 0.6) = 0.52.
    for (int i = 0; i < last; ++i)
    {
        if (x >= samples[i + 1])
        {
            const float t = (x - samples[i + 1]) / (samples[i] - samples[i + 1]);
            return table[i + 1] + t * (table[i] - table[i + 1]);
        }
    }
    return table[last];
}

// A vector whose length is zero, NaN or overflows to infinity becomes the zero vector, so callers
// get either a unit vector or no direction at all.
void NormaliseSolverVector(float* v)
{
    const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (length > 0.0f && std::isfinite(length))
    {
        v[0] /= length;
        v[1] /= length;
        v[2] /= length;
    }
    else
        v[0] = v[1] = v[2] = 0.0f;
}

// The result points into the worker's map, so it must not be kept beyond the life of that entry.
// Null stands for no environment light.
const SolverEnvironment* FindEnvironment(BaseWorker& worker, const Geo::GeoGuid& guid)
{
    auto found = worker.m_Environments.find(guid);
    return found != worker.m_Environments.end() ? &found->second : nullptr;
}

// Writes the system's output of one type when some byte moved by at least the
// threshold; bytes 0–3 (irradiance) or 4–7 (directional) of clusterBytes.
void WriteSystemOutput(BaseSystem& system, SystemSolveState& state, OutputTextureType type, int threshold)
{
    IGpuTexture* texture = system.GetGpuTexture(type);
    IGpuTextureUpdater* updater = texture != nullptr ? texture->GetUpdater() : nullptr;
    if (updater == nullptr || !updater->IsFormat(TextureFormat_RGBM8))
        return;
    uint8_t* memory = static_cast<uint8_t*>(updater->GetCpuAccessiblePointer(0));
    // The pitch may exceed four bytes per texel of width, so rows are addressed by it. A negative
    // one has to be refused before the casts to size_t would make it huge.
    const int pitch = updater->GetRowPitch();
    const uint32_t W = state.outputWidth, H = state.outputHeight;
    if (memory == nullptr || pitch < 0 || (uint64_t)pitch < 4ull * W)
        return;
    const int32_t* map = system.GetRadSystemCore()->clusterMap;
    const size_t offset = type == OutputTextureType_Irradiance ? 0 : 4;
    bool changed = false;
    for (uint32_t y = 0; y < H; ++y)
    {
        const uint8_t* row = memory + (size_t)y * (size_t)pitch;
        uint8_t* scratch = state.outputScratch + (size_t)y * 4 * W;
        // Starting from the row already in the texture keeps texels without a cluster (negative
        // map entries) unchanged when the rows are copied back.
        memcpy(scratch, row, 4 * (size_t)W);
        for (uint32_t x = 0; x < W; ++x)
        {
            const int32_t cluster = map[(size_t)y * W + x];
            if (cluster < 0)
                continue;
            const uint8_t* bytes = state.clusterBytes + 8 * (size_t)cluster + offset;
            for (int k = 0; k < 4; ++k)
            {
                // The comparison is with the bytes in the texture, not with the last solve, so
                // slow drift adds up until it shows. With threshold 3 and a stored 100, results of
                // 101 and 102 are held back and 103 is written. One byte over the threshold
                // releases the whole output, smaller changes included.
                const int difference = (int)bytes[k] - (int)scratch[4 * x + k];
                changed = changed || difference >= threshold || -difference >= threshold;
                scratch[4 * x + k] = bytes[k];
            }
        }
    }
    if (!changed)
        return;
    for (uint32_t y = 0; y < H; ++y)
        memcpy(memory + (size_t)y * (size_t)pitch, state.outputScratch + (size_t)y * 4 * W, 4 * (size_t)W);
    // Marked only once all rows are in place, so that the update refers to complete data.
    system.MarkUpdate(type);
}
} // namespace

namespace Solver
{
bool ConvertLight(const void* record, SolverLight& out)
{
    int32_t type;
    // The type code lies at offset 0 in all three records, so it can be read before the record's
    // type is known.
    memcpy(&type, record, 4);
    // Fields that a light type doesn't set, such as the range of a directional light, stay 0.
    memset(&out, 0, sizeof(out));
    out.type = type;
    const float* table = nullptr;
    bool valid = true;
    if (type == LightType_Spot)
    {
        const Spotlight& light = *static_cast<const Spotlight*>(record);
        const float values[] = { light.m_Position.x, light.m_Position.y, light.m_Position.z, light.m_Direction.x, light.m_Direction.y,
                                 light.m_Direction.z, light.m_Colour.x, light.m_Colour.y, light.m_Colour.z, light.m_Range,
                                 light.m_ConeAngle, light.m_NarrowedConeAngle };
        // The first 12 here counts floats, while in the copies below it is bytes, that is three
        // floats. Direction starts at values[3] and colour at values[6].
        valid = AllFinite(values, 12);
        memcpy(out.position, values, 12);
        memcpy(out.direction, values + 3, 12);
        memcpy(out.colour, values + 6, 12);
        out.range = light.m_Range;
        // Half angles, to compare with the angle from the cone's axis.
        out.outerAngle = light.m_ConeAngle * 0.5f;
        out.innerAngle = light.m_NarrowedConeAngle * 0.5f;
        table = light.m_FalloffTable != nullptr ? light.m_FalloffTable->m_Table : nullptr;
    }
    else if (type == LightType_Point)
    {
        const PointLight& light = *static_cast<const PointLight*>(record);
        const float values[] = { light.m_Position.x, light.m_Position.y, light.m_Position.z, light.m_Colour.x, light.m_Colour.y, light.m_Colour.z, light.m_Range };
        valid = AllFinite(values, 7);
        memcpy(out.position, values, 12);
        memcpy(out.colour, values + 3, 12);
        out.range = light.m_Range;
        table = light.m_FalloffTable != nullptr ? light.m_FalloffTable->m_Table : nullptr;
    }
    else if (type == LightType_Directional)
    {
        const DirectionalLight& light = *static_cast<const DirectionalLight*>(record);
        const float values[] = { light.m_Direction.x, light.m_Direction.y, light.m_Direction.z, light.m_Colour.x, light.m_Colour.y, light.m_Colour.z };
        valid = AllFinite(values, 6);
        memcpy(out.direction, values, 12);
        memcpy(out.colour, values + 3, 12);
    }
    else
        return false;
    // Directional lights get a table too, though LightAtPoint doesn't read it for them.
    memcpy(out.falloff, table != nullptr ? table : DefaultFalloffTable().m_Table, sizeof(out.falloff));
    if (!AllFinite(out.falloff, InputLightFalloffTable::kSampleCount))
        valid = false;
    // Records need not hold unit vectors, but the cosines in LightAtPoint rely on one.
    NormaliseSolverVector(out.direction);
    // A light with a value that is not finite lights nothing.
    if (!valid)
        out.colour[0] = out.colour[1] = out.colour[2] = 0.0f;
    // True means only that the type is known; a light with bad values is still accepted, with
    // black colour.
    return true;
}

// Gives the light's colour times one scale: the cosine at the surface, and for point and spot
// lights also the falloff, then the cone for spots. The normal is expected to have unit length.
// Each early return leaves out black.
void LightAtPoint(const SolverLight& light, const float* position, const float* normal, float* out)
{
    out[0] = out[1] = out[2] = 0.0f;
    float scale = 0.0f;
    if (light.type == LightType_Directional)
    {
        // The direction runs away from the light, hence the minus sign. A surface facing away gets
        // a negative scale, which the check at the end turns into black.
        scale = -(normal[0] * light.direction[0] + normal[1] * light.direction[1] + normal[2] * light.direction[2]);
    }
    else
    {
        float toLight[3] = { light.position[0] - position[0], light.position[1] - position[1], light.position[2] - position[2] };
        const float squared = toLight[0] * toLight[0] + toLight[1] * toLight[1] + toLight[2] * toLight[2];
        // A point exactly at the light has no direction and would divide by zero. Comparing
        // squares settles most distant points before the root is taken.
        if (!(light.range > 0.0f) || !(squared > 0.0f) || squared >= light.range * light.range)
            return;
        const float distance = std::sqrt(squared);
        // Still needed after the test on squares, because range × range can overflow to infinity
        // and the root can round up to the range.
        if (distance >= light.range)
            return;
        for (float& v : toLight)
            v /= distance;
        scale = normal[0] * toLight[0] + normal[1] * toLight[1] + normal[2] * toLight[2];
        if (scale <= 0.0f)
            return;
        scale *= SampleFalloff(light.falloff, distance / light.range);
        if (light.type == LightType_Spot)
        {
            float cosine = -(toLight[0] * light.direction[0] + toLight[1] * light.direction[1] + toLight[2] * light.direction[2]);
            // Rounding can push the product of two unit vectors just past 1, where acos returns
            // NaN.
            cosine = cosine > 1.0f ? 1.0f : (cosine < -1.0f ? -1.0f : cosine);
            const float angle = std::acos(cosine);
            // The two outer cases come first, so the division runs only for an angle strictly
            // between inner and outer, where the divisor is above 0. With inner 0.3 and outer 0.5,
            // an angle of 0.4 gives 0.5.
            float cone;
            if (angle <= light.innerAngle)
                cone = 1.0f;
            else if (angle >= light.outerAngle)
                cone = 0.0f;
            else
                cone = (light.outerAngle - angle) / (light.outerAngle - light.innerAngle);
            scale *= cone;
        }
    }
    // Stops NaN as well as zero and negative scales.
    if (!(scale > 0.0f))
        return;
    for (int k = 0; k < 3; ++k)
        out[k] = light.colour[k] * scale;
}

void EnvironmentLight(const SolverEnvironment* environment, const float* normal, float* out)
{
    out[0] = out[1] = out[2] = 0.0f;
    if (environment == nullptr)
        return;
    // The squared components of a unit normal add up to 1, so the result is a weighted mean of at
    // most three faces. Faces lie in pairs, positive before negative: the normal (0.6, 0, −0.8)
    // takes 0.36 of face 0 and 0.64 of face 5.
    for (int axis = 0; axis < 3; ++axis)
    {
        const float positive = normal[axis] > 0.0f ? normal[axis] * normal[axis] : 0.0f;
        const float negative = normal[axis] < 0.0f ? normal[axis] * normal[axis] : 0.0f;
        for (int k = 0; k < 3; ++k)
            out[k] += positive * environment->faceMeans[2 * axis][k] + negative * environment->faceMeans[2 * axis + 1][k];
    }
}

void LightSystem(BaseWorker& worker, BaseSystem& system)
{
    SystemSolveState* state = system.GetSolveState();
    InputLightingBuffer* buffer = system.GetInputLightingBuffer();
    const InputWorkspace* workspace = system.GetInputWorkspace();
    if (state == nullptr || buffer == nullptr || workspace == nullptr)
        return;
    const uint32_t N = state->pointCount;
    for (uint32_t i = 0; i < N; ++i)
    {
        const InputPoint& point = workspace->points[i];
        float* colour = state->pointLight + 3 * (size_t)i;
        colour[0] = colour[1] = colour[2] = 0.0f;
        // Every light is evaluated at every point without a shadow test, so the cost is lights
        // times points.
        for (const auto& entry : worker.m_Lights)
        {
            float lit[3];
            LightAtPoint(entry.second, point.position, point.normal, lit);
            for (int k = 0; k < 3; ++k)
                colour[k] += lit[k];
        }
        // Finite lights can still overflow in the sum, and one bad value would spoil the whole
        // cluster's mean.
        for (int k = 0; k < 3; ++k)
            colour[k] = SolverFiniteOrZero(colour[k]);
    }
    // Has to run before the copy below, which overwrites the old colours. Until a first solve has
    // finished the buffer never counts as static, whatever it holds.
    const bool same = state->solveCount > 0 && memcmp(buffer->GetColours(), state->pointLight, 12 * (size_t)N) == 0;
    memcpy(buffer->GetColours(), state->pointLight, 12 * (size_t)N);
    buffer->m_Static = same ? 1u : 0u;
    // Direct light is the plain mean of a cluster's points: red values of 1 and 3 give 2.
    memset(state->direct, 0, 12 * (size_t)state->clusterCount);
    for (uint32_t i = 0; i < N; ++i)
        for (int k = 0; k < 3; ++k)
            state->direct[3 * (size_t)workspace->points[i].cluster + k] += state->pointLight[3 * (size_t)i + k];
    // A cluster without input points keeps 0 and avoids a division by zero.
    for (uint32_t c = 0; c < state->clusterCount; ++c)
        if (state->clusterPoints[c] != 0)
            for (int k = 0; k < 3; ++k)
                state->direct[3 * (size_t)c + k] /= (float)state->clusterPoints[c];
}

void SolveSystem(BaseWorker& worker, BaseSystem& system)
{
    SystemSolveState* state = system.GetSolveState();
    const RadSystemCore* core = system.GetRadSystemCore();
    if (state == nullptr || core == nullptr)
        return;
    const UpdateManagerWorkerProperties& properties = worker.m_Properties;
    const float bounceScale = SolverFiniteOrZero(properties.m_BounceScale);
    const float outputScale = SolverFiniteOrZero(properties.m_IndirectOutputScale);
    const float thresholdValue = properties.m_TemporalCoherenceThreshold;
    // At least 1, since with 0 even equal bytes would count as a change. The range is checked
    // before the cast because converting a float too large for int is undefined.
    int threshold = 1;
    if (std::isfinite(thresholdValue) && thresholdValue >= 1.0f)
        threshold = thresholdValue >= 256.0f ? 256 : (int)thresholdValue;
    const SolverEnvironment* environment = FindEnvironment(worker, system.GetEmissiveEnvironment());
    const uint32_t C = state->clusterCount;

    // B from the previous H, then the new H from B; the two are kept apart.
    for (size_t i = 0; i < 3 * (size_t)C; ++i)
        state->bounce[i] = SolverFiniteOrZero(state->emission[i] + state->direct[i] + bounceScale * state->albedo[i] * state->irradiance[i]);
    // This assigns the starting value, so it has to come before the transfers add to it.
    // Visibility scales how much of the environment reaches the cluster.
    for (uint32_t c = 0; c < C; ++c)
    {
        float env[3];
        EnvironmentLight(environment, core->clusters[c].normal, env);
        for (int k = 0; k < 3; ++k)
            state->nextIrradiance[3 * (size_t)c + k] = state->visibility[c] * env[k];
    }
    // One pass over the transfers: the new H and the dominant direction of
    // the arriving light.
    memset(state->directionSums, 0, 12 * (size_t)C);
    for (uint32_t t = 0; t < core->transferCount; ++t)
    {
        const RadTransfer& transfer = core->transfers[t];
        const float* sent = state->bounce + 3 * (size_t)transfer.sender;
        float* received = state->nextIrradiance + 3 * (size_t)transfer.receiver;
        const float* direction = state->transferDirections + 3 * (size_t)t;
        float* sum = state->directionSums + 3 * (size_t)transfer.receiver;
        // Directions are weighted by the brightness they bring. A factor of 0.25 and a sent colour
        // of (2, 2, 2) add 0.5 to each channel and weigh the direction by 0.5. Environment light
        // adds nothing to the direction.
        const float weight = transfer.factor * SolverLuminance(sent);
        for (int k = 0; k < 3; ++k)
        {
            received[k] += transfer.factor * sent[k];
            sum[k] += weight * direction[k];
        }
    }
    // This irradiance feeds the next solve's bounce, so a value that is not finite is dropped here
    // before it can spread through the transfers.
    for (size_t i = 0; i < 3 * (size_t)C; ++i)
        state->irradiance[i] = SolverFiniteOrZero(state->nextIrradiance[i]);

    for (uint32_t c = 0; c < C; ++c)
    {
        const float* h = state->irradiance + 3 * (size_t)c;
        const float scaled[3] = { outputScale * h[0], outputScale * h[1], outputScale * h[2] };
        // Eight bytes per cluster: the first four are the irradiance texel, the last four the
        // directional one.
        uint8_t* bytes = state->clusterBytes + 8 * (size_t)c;
        EncodeRGBM(scaled, bytes);
        float* direction = state->directionSums + 3 * (size_t)c;
        NormaliseSolverVector(direction);
        // Maps −1 to 1 onto 0 to 255. A cluster that no transfer lights has a zero direction and
        // stores 128 in all three channels.
        for (int k = 0; k < 3; ++k)
            bytes[4 + k] = EncodeUnitByte(direction[k] * 0.5f + 0.5f);
        // Divided by 5 to match the RGBM range, so a luminance of 2.5 is stored as 128.
        const float luminance = SolverLuminance(scaled) / 5.0f;
        bytes[7] = EncodeUnitByte(luminance < 1.0f ? luminance : 1.0f);
    }
    WriteSystemOutput(system, *state, OutputTextureType_Irradiance, threshold);
    if (system.IsDirectionalVisible())
        WriteSystemOutput(system, *state, OutputTextureType_Directional, threshold);
    // From now on LightSystem may report the input lighting as static.
    ++state->solveCount;
    // Counts down one step per finished solve and stops at 0.
    const int counter = system.GetUpdateCounter();
    if (counter > 0)
        system.SetUpdateCounter(counter - 1);
}

void InterpolateProbeSet(BaseWorker& worker, BaseProbeSet& probeSet)
{
    const RadProbeSetCore* core = probeSet.GetCore();
    float* output = probeSet.GetOutput();
    if (core == nullptr || output == nullptr)
        return;
    // Systems are looked up once per set, in the order that entry.system indexes. One that is
    // absent or has no solve state stays null.
    GeoVector<const BaseSystem*> systems(core->systemCount, nullptr);
    for (uint32_t s = 0; s < core->systemCount; ++s)
    {
        auto found = worker.m_Systems.find(core->systemGuids[s]);
        if (found != worker.m_Systems.end() && found->second->GetSolveState() != nullptr)
            systems[s] = found->second;
    }
    const SolverEnvironment* environment = FindEnvironment(worker, probeSet.GetEmissiveEnvironment());
    bool updated = false;
    for (uint32_t p = 0; p < core->probeCount; ++p)
    {
        const Geo::v128& position = probeSet.GetPositions()[p];
        float coefficients[12] = {};
        float weights = 0.0f;
        const ProbeEntry* entries = core->entries + core->probeEntryStart[p];
        for (uint32_t e = 0; e < core->probeEntryCount[p]; ++e)
        {
            const ProbeEntry& entry = entries[e];
            // Added before the entry can be skipped, so the share of an absent system turns dark
            // instead of passing to the environment. With weights 0.5 and 0.3 and the second
            // system absent, the environment still gets only 0.2.
            weights += entry.weight;
            const BaseSystem* system = systems[entry.system];
            if (system == nullptr || entry.cluster >= system->GetSolveState()->clusterCount)
                continue;
            const float* b = system->GetSolveState()->bounce + 3 * (size_t)entry.cluster;
            const float* centre = system->GetRadSystemCore()->clusters[entry.cluster].centre;
            // Points from the probe to the cluster. A probe exactly at the centre gets a zero
            // direction and adds to the constant term alone.
            float direction[3] = { centre[0] - position.x, centre[1] - position.y, centre[2] - position.z };
            NormaliseSolverVector(direction);
            for (int k = 0; k < 3; ++k)
            {
                const float value = entry.weight * b[k];
                // Each colour owns four consecutive floats, the constant term and then x, y and z,
                // so green starts at 4 and blue at 8.
                coefficients[4 * k] += value;
                for (int axis = 0; axis < 3; ++axis)
                    coefficients[4 * k + 1 + axis] += value * direction[axis];
            }
        }
        // Clamped because weights may add up to slightly more than 1. The remainder goes to the
        // constant term only, as the environment's mean has no direction.
        const float rest = 1.0f - weights > 0.0f ? 1.0f - weights : 0.0f;
        if (environment != nullptr)
            for (int k = 0; k < 3; ++k)
                coefficients[4 * k] += rest * environment->mean[k];
        for (float& value : coefficients)
            value = SolverFiniteOrZero(value);
        float* target = output + 12 * (size_t)p;
        // Unchanged probes are not rewritten, and the set is marked only when at least one probe
        // differs bit for bit.
        if (memcmp(target, coefficients, sizeof(coefficients)) != 0)
        {
            memcpy(target, coefficients, sizeof(coefficients));
            updated = true;
        }
    }
    if (updated)
        probeSet.MarkUpdated();
}
} // namespace Solver
} // namespace Enlighten
