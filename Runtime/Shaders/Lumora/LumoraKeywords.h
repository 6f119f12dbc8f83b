#pragma once

// The start-condition sets of the keyword table (LumoraKeywords.inc).

enum LumoraKeywordStates
{
    KW_INITIAL = 1 << 0,
    KW_TEXTURE = 1 << 1,
    KW_FOG = 1 << 2,
    KW_STENCIL = 1 << 3,
    KW_TEXGEN = 1 << 4,
    KW_BIND = 1 << 5,
    KW_COMPARE = 1 << 6,
    KW_COLOR_MASK = 1 << 7,
    /// The common keywords: INITIAL and the inclusive states.
    KW_COMMON = KW_INITIAL | KW_TEXGEN | KW_BIND | KW_COMPARE | KW_COLOR_MASK
};
