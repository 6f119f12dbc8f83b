#pragma once

// The one detector of the threaded device's argument traits and rows:
// GfxCmdHas<Probe, T...> says whether Probe<T...> names something (a member
// function, a constant, a type). Every optional part of an argument's traits
// (GfxCmdOperation.h lists them) and of a row (its replay or direct step, what
// a making operation's client answers first or calls, an answer given on both
// paths) is asked for through it, with that part's probe below.

#include <tuple>
#include <type_traits>
#include <utility>

template<class Void, template<class...> class Probe, class... T>
struct GfxCmdDetector : std::false_type
{
};
template<template<class...> class Probe, class... T>
struct GfxCmdDetector<std::void_t<Probe<T...> >, Probe, T...> : std::true_type
{
};

/// Whether Probe<T...> is well formed.
template<template<class...> class Probe, class... T>
constexpr bool GfxCmdHas = GfxCmdDetector<void, Probe, T...>::value;

/// A static Call: a row's replay step (GfxCmdReplayStep) or direct step
/// (GfxCmdDirectStep), a making operation's own call of the real device (GfxCmdMade).
template<class T>
using GfxCmdCallProbe = decltype(&T::Call);
/// What a making operation's client answers before it makes anything (GfxCmdMade).
template<class T>
using GfxCmdAnswerProbe = decltype(&T::Answer);
/// A written answer the client gives on both paths (GfxCmdWrittenAnswer).
template<class T>
using GfxCmdOnBothPathsProbe = decltype(T::kOnBothPaths);

// The optional parts of an argument's traits, by the names GfxCmdOperation.h gives them.
template<class Traits, class Held>
using GfxCmdPresentProbe = decltype(Traits::Present(std::declval<const Held&>()));
template<class Traits>
using GfxCmdTailProbe = decltype(Traits::kHasTail);
template<class Traits>
using GfxCmdTailCopiedProbe = decltype(Traits::kTailCopied);
template<class Traits>
using GfxCmdTailWithAllProbe = decltype(Traits::kTailWithAll);
template<class Traits>
using GfxCmdTailWithClientProbe = decltype(Traits::kTailWithClient);
/// Direct(arg), a function (not the type of DirectWith's copy).
template<class Traits>
using GfxCmdDirectProbe = decltype(&Traits::Direct);
/// Direct, the type of the copy DirectWith makes.
template<class Traits>
using GfxCmdDirectWithProbe = typename Traits::Direct;
template<class Traits>
using GfxCmdReleaseDirectProbe = decltype(&Traits::ReleaseDirect);
template<class Traits>
using GfxCmdReleaseDirectWithProbe = decltype(&Traits::template ReleaseDirectWith<std::tuple<> >);
template<class Traits>
using GfxCmdHeldWithProbe = decltype(Traits::kHeldWith);
