#pragma once

// Which sanitizers this translation unit is built with, under gcc and clang
// alike: ORVEL_ADDRESS_SANITIZER, ORVEL_THREAD_SANITIZER and
// ORVEL_UNDEFINED_SANITIZER are 1 or 0.

#if defined(__has_feature)
#define ORVEL_HAS_FEATURE(x) __has_feature(x)
#else
#define ORVEL_HAS_FEATURE(x) 0
#endif

#if defined(__SANITIZE_ADDRESS__) || ORVEL_HAS_FEATURE(address_sanitizer)
#define ORVEL_ADDRESS_SANITIZER 1
#else
#define ORVEL_ADDRESS_SANITIZER 0
#endif

#if defined(__SANITIZE_THREAD__) || ORVEL_HAS_FEATURE(thread_sanitizer)
#define ORVEL_THREAD_SANITIZER 1
#else
#define ORVEL_THREAD_SANITIZER 0
#endif

// gcc has no macro for the undefined-behaviour sanitizer; the build defines
// ORVEL_SANITIZE_UNDEFINED when it adds it.
#if defined(ORVEL_SANITIZE_UNDEFINED) || ORVEL_HAS_FEATURE(undefined_behavior_sanitizer)
#define ORVEL_UNDEFINED_SANITIZER 1
#else
#define ORVEL_UNDEFINED_SANITIZER 0
#endif

#define ORVEL_ANY_SANITIZER (ORVEL_ADDRESS_SANITIZER || ORVEL_THREAD_SANITIZER || ORVEL_UNDEFINED_SANITIZER)
