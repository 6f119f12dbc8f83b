#pragma once

#include <cstddef>
#include <cstdint>

#include "Runtime/Core/Utilities/Crc32.h"

namespace kinetra
{
/// The reserved keywords, in table order.
enum eString
{
    eT, eQ, eS, eA, eB, eC, eD, eE, eX, eY, eZ, eW,
    eResult, eMin, eMax, eValue, eMinMin, eMinMax, eMaxMin, eMaxMax, eIn, eOut,
    eRangeA, eRangeB, eRangeC, eRangeD, eRangeE,
    eWeightA, eWeightB, eWeightC, eWeightD, eWeightE,
    eOutA, eOutB, eOutC, eOutD, eOutE,
    eNum, eDen, eRem, eDampTime, eDeltaTime, ePreviousValue, eGravityWeight,
    eSrcRefX, eDstRefX, eSrcPivotX, eDstPivotX, eRefWeight, ePivotWeight, eXI, eXO,
    eCondition, eStateTime, eStateSpeed, eStateExitTime, eDoTransition, eNextStateStartTime,
    eTransitionDuration, eTransitionOffset, eTransitionStartTime, eStateMachineWeight,
    eTransitionTime, eBlendWeight, eStateWeight, eStabilizeFeet, eRootX,
    eLeftFootWeightT, eLeftFootWeightR, eRightFootWeightT, eRightFootWeightR, eComputeSource, eLookAt,
    eLeftFootX, eRightFootX, eLeftFootSpeedT, eLeftFootSpeedQ, eRightFootSpeedT, eRightFootSpeedQ,
    eLeftFootStableT, eLeftFootStableQ, eRightFootStableT, eRightFootStableQ,
    eRootSpeedT, eRootSpeedQ, eRootStableT, eRootStableQ, eLeftFootProjX, eRightFootProjX, ePlantFeet,
    eLeftFootSafeX, eRightFootSafeX,
    ePositionX, ePositionY, ePositionZ, eQuaternionX, eQuaternionY, eQuaternionZ, eQuaternionW,
    eScaleX, eScaleY, eScaleZ, eDynamicCurve,
    eLastString
};

struct ReserveKeyword
{
    uint32_t m_ID;
    const char* m_Keyword;
};

enum { kKeywordCount = 103 };

/// The keyword table: built on the first call under a one-time guard.
const ReserveKeyword* ReserveKeywordTable();
/// The identifier of keyword e (0 to 102).
uint32_t CRCKey(eString e);

namespace detail
{
/// One keyword table and the guard of its one-time build.
struct KeywordTableSlot;
typedef void (*KeywordTableInitializer)(ReserveKeyword* table);
/// Fills table with every keyword's identifier and text.
void InitializeKeywordTable(ReserveKeyword* table);
/// The table of slot, built by initializer exactly once whatever the number of concurrent callers.
const ReserveKeyword* ReserveKeywordTableIn(KeywordTableSlot& slot, KeywordTableInitializer initializer);
KeywordTableSlot* CreateKeywordTableSlot();
void DestroyKeywordTableSlot(KeywordTableSlot* slot);
extern const char* const kKeywordTexts[kKeywordCount];
}
}
