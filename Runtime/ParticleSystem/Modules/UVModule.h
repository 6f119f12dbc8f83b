#pragma once

#include "Runtime/ParticleSystem/Modules/ParticleSystemModule.h"

/// Texture sheet animation: the sheet frame of each particle.
class UVModule : public ParticleSystemModule
{
public:
    DECLARE_PARTICLE_MODULE_TRANSFER(UVModule)
    UVModule()
        : ParticleSystemModule(false), tilesX(1), tilesY(1), animationType(0), rowIndex(0), cycles(1.0f), randomRow(true)
    {
    }
    void CheckConsistency();
    /// Writes each particle's position in the sheet, 0..1 (frames row by row).
    void Update(const ParticleSystemParticles& ps, float* tempSheetIndex, unsigned long fromIndex, unsigned long toIndex) const;

    MinMaxCurve frameOverTime;
    int tilesX;
    int tilesY;
    int animationType;
    int rowIndex;
    float cycles;
    bool randomRow;
};
