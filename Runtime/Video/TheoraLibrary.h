#pragma once

#include <theora/theora.h>

/// The functions of libtheora's theora_ interface that the movie decoder calls, one row each (the name after
/// "theora_").
#define ORVEL_THEORA_FUNCTIONS(X) \
    X(info_init)                  \
    X(info_clear)                 \
    X(comment_init)               \
    X(comment_clear)              \
    X(comment_query)              \
    X(decode_header)              \
    X(decode_init)                \
    X(decode_packetin)            \
    X(decode_YUVout)              \
    X(granule_time)               \
    X(clear)

/// libtheora, opened from "libtheora.so.0" by the first movie instead of being mapped at start. The members
/// are the functions of the same name with "theora_" dropped.
struct TheoraLibrary
{
#define ORVEL_THEORA_MEMBER(name) decltype(&::theora_##name) name;
    ORVEL_THEORA_FUNCTIONS(ORVEL_THEORA_MEMBER)
#undef ORVEL_THEORA_MEMBER
};

/// Opens libtheora and resolves its functions on the first call (thread-safe); null when that failed, with
/// error set to why (naming the library).
const TheoraLibrary* GetTheoraLibrary(const char** error = nullptr);
