#pragma once

// A device operation with its command (GfxCommandArgs.h): what the worker
// holds for each argument during the call, the client's encoder of the record
// and its direct call of the real device, and the worker's replay.

#include <cstddef>
#include <tuple>
#include <type_traits>
#include <utility>

#include "Runtime/Core/Threads/ThreadedStreamBuffer.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/threaded/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/threaded/GfxCmdDetect.h"
#include "Runtime/GfxDevice/threaded/GfxCmdRecords.h"
#include "Runtime/GfxDevice/threaded/GfxCmdObjectArgs.h"
#include "Runtime/GfxDevice/threaded/GfxCmdOperationArgs.h"

// What traits may add to Field, Encode and Real (each optional):
//   Present(field)      false when the field names no object the real device can
//                       be called with; then neither path calls it.
//   kHasTail, WriteTail(q, arg, fields)
//                       the part of the argument that follows the record, written
//                       after all of the record's fields, in parameter order (it
//                       may be sized by another argument's field).
//   kTailCopied         the hold copies the tail out of the stream (a waiting
//                       command may have one).
//   kTailWithAll, WriteTailWith(q, arg, arguments, fields)
//                       the same, written with all arguments at hand (a part that
//                       mixes several arguments, entry by entry).
//   kTailWithClient, WriteTailWithClient(client, q, arg, arguments, fields)
//                       the same, written by the client with the stream it writes
//                       into (a part laid out against that stream's position).
//   Owned               what the worker holds for the argument during the call,
//                       made as Owned(q, field, fields), or Owned(q, worker, field,
//                       fields) when it reads by the worker's rules, once the record is read
//                       (reading the tail, in parameter order); Real and Present take it
//                       instead of the field. It frees what it holds when
//                       destroyed, after the call.
//   Direct(arg)         what the client's direct path hands the real device, when
//                       that is not Real(Encode(arg)) (an Encode with an effect).
//   Direct, DirectWith(arg, arguments)
//                       a type, and what of it the client's direct path hands the
//                       real device, made with all arguments at hand (a copy sized
//                       by another argument).
//   ReleaseDirect(arg), ReleaseDirectWith(arg, arguments)
//                       what the client's direct path does with the argument after
//                       the call, also when the real device is not called (frees
//                       the client object a freeing command is done with).
//   kHeldWith           the parameter whose hold the worker's Real takes instead
//                       of the argument's own (a part that travels inside another).
// Each is asked for through GfxCmdHas with its probe (GfxCmdDetect.h).

/// What the client's direct path does with the argument once it is done.
template<class Traits, class A, class All>
void GfxCmdReleaseDirect(A& arg, const All& all)
{
    (void)all;
    if constexpr (GfxCmdHas<GfxCmdReleaseDirectProbe, Traits>)
        Traits::ReleaseDirect(arg);
    else if constexpr (GfxCmdHas<GfxCmdReleaseDirectWithProbe, Traits>)
        Traits::ReleaseDirectWith(arg, all);
}
/// Whether the held argument names an object the real device can be called with.
template<class Traits, class Held>
bool GfxCmdPresent(const Held& held)
{
    if constexpr (GfxCmdHas<GfxCmdPresentProbe, Traits, Held>)
        return Traits::Present(held);
    else
        return true;
}

/// What the worker holds for parameter I during the call: its Owned, else its field.
template<size_t I, class Traits, class = void>
struct GfxCmdHold
{
    template<class Fields>
    GfxCmdHold(ThreadedStreamBuffer&, GfxDeviceWorker&, const typename Traits::Field& field, const Fields&)
        : held(field)
    {
    }
    typename Traits::Field held;
};
template<size_t I, class Traits>
struct GfxCmdHold<I, Traits, std::void_t<typename Traits::Owned> >
{
    typedef typename Traits::Owned Owned;
    template<class Fields>
    GfxCmdHold(ThreadedStreamBuffer& q, GfxDeviceWorker& worker, const typename Traits::Field& field,
               const Fields& fields)
        : held(Make(q, worker, field, fields))
    {
    }
    Owned held;

private:
    /// An Owned that reads by the worker's rules is made with the worker.
    template<class Fields>
    static Owned Make(ThreadedStreamBuffer& q, GfxDeviceWorker& worker, const typename Traits::Field& field,
                      const Fields& fields)
    {
        if constexpr (std::is_constructible<Owned, ThreadedStreamBuffer&, GfxDeviceWorker&,
                                            const typename Traits::Field&, const Fields&>::value)
            return Owned(q, worker, field, fields);
        else
            return Owned(q, field, fields);
    }
};

/// What the worker holds for all parameters, made in place in parameter order
/// (base classes are initialised in the order they are listed).
template<class Indices, class... Traits>
struct GfxCmdHolds;
template<size_t... I, class... Traits>
struct GfxCmdHolds<std::index_sequence<I...>, Traits...> : GfxCmdHold<I, Traits>...
{
    template<class Fields>
    GfxCmdHolds(ThreadedStreamBuffer& q, GfxDeviceWorker& worker, const Fields& fields)
        : GfxCmdHold<I, Traits>(q, worker, std::get<I>(fields), fields)...
    {
        (void)q;
        (void)worker;
        (void)fields;
    }
    GfxCmdHolds(const GfxCmdHolds&) = delete;
    GfxCmdHolds& operator=(const GfxCmdHolds&) = delete;
    bool Present() const { return (GfxCmdPresent<Traits>(GfxCmdHold<I, Traits>::held) && ...); }
};

template<class Traits, class Client, class A, class All, class Fields>
void GfxCmdWriteTail(Client& client, ThreadedStreamBuffer& q, const A& arg, const All& all, const Fields& fields)
{
    (void)client;
    (void)all;
    if constexpr (GfxCmdHas<GfxCmdTailWithClientProbe, Traits>)
        Traits::WriteTailWithClient(client, q, arg, all, fields);
    else if constexpr (GfxCmdHas<GfxCmdTailWithAllProbe, Traits>)
        Traits::WriteTailWith(q, arg, all, fields);
    else if constexpr (GfxCmdHas<GfxCmdTailProbe, Traits>)
        Traits::WriteTail(q, arg, fields);
}

/// Whether the client's direct path may call the real device with the argument.
template<class Traits, class A>
bool GfxCmdDirectPresent(A& arg)
{
    if constexpr (GfxCmdHas<GfxCmdDirectProbe, Traits> || GfxCmdHas<GfxCmdDirectWithProbe, Traits>)
        return true;
    else
        return GfxCmdPresent<Traits>(Traits::Encode(arg));
}

/// What the client's direct path hands the real device for the argument.
template<class Traits, class A, class All>
decltype(auto) GfxCmdDirectArg(A&& arg, const All& all)
{
    (void)all;
    if constexpr (GfxCmdHas<GfxCmdDirectWithProbe, Traits>)
        return Traits::DirectWith(arg, all);
    else if constexpr (GfxCmdHas<GfxCmdDirectProbe, Traits>)
        return Traits::Direct(std::forward<A>(arg));
    else
        return Traits::Real(Traits::Encode(std::forward<A>(arg)));
}

template<auto Operation, class Signature, class Indices>
struct GfxCmdOperationOf;

/// The parameter and result types of a device operation, and the records of
/// its command. Parameter I travels by GfxCmdParam<Operation, I, P>.
template<auto Operation, class R, class... P, size_t... I>
struct GfxCmdOperationOf<Operation, R (GfxDevice::*)(P...), std::index_sequence<I...> >
{
    typedef R Result;
    /// The fields of a command: the arguments, then for a returning command the
    /// address of the answer.
    template<GfxCmdKind Kind>
    using Fields = typename std::conditional<GfxCmdKindReturns(Kind),
                                             std::tuple<typename GfxCmdParam<Operation, I, P>::Field..., R*>,
                                             std::tuple<typename GfxCmdParam<Operation, I, P>::Field...> >::type;
    /// What the worker holds for the arguments during the call.
    typedef GfxCmdHolds<std::index_sequence<I...>, GfxCmdParam<Operation, I, P>...> Holds;
    /// Whether some argument has a part after the record.
    static constexpr bool kHasTail = ((GfxCmdHas<GfxCmdTailProbe, GfxCmdParam<Operation, I, P> > ||
                                       GfxCmdHas<GfxCmdTailWithAllProbe, GfxCmdParam<Operation, I, P> > ||
                                       GfxCmdHas<GfxCmdTailWithClientProbe, GfxCmdParam<Operation, I, P> >) ||
                                      ...);
    /// Whether some argument's part after the record may be read in place.
    static constexpr bool kHasTailInPlace = (((GfxCmdHas<GfxCmdTailProbe, GfxCmdParam<Operation, I, P> > ||
                                               GfxCmdHas<GfxCmdTailWithClientProbe, GfxCmdParam<Operation, I, P> >) &&
                                              !GfxCmdHas<GfxCmdTailCopiedProbe, GfxCmdParam<Operation, I, P> >) ||
                                             ...);

    /// Writes the record: the fields of the arguments, then the answer's address
    /// for a returning command (nullptr for the others); then the arguments'
    /// parts that follow it.
    template<GfxCmdRecord Record, class Client, class Answer, class... A>
    static void Write(Client& client, ThreadedStreamBuffer& q, Answer answer, A&&... args)
    {
        // Braces encode the arguments in order.
        const std::tuple<typename GfxCmdParam<Operation, I, P>::Field...> fields{
            GfxCmdParam<Operation, I, P>::Encode(args)...
        };
        if constexpr (std::is_same<Answer, std::nullptr_t>::value)
            GfxCmdRecordWriter::Write<Record, typename GfxCmdParam<Operation, I, P>::Field...>(q, std::get<I>(fields)...);
        else
            GfxCmdRecordWriter::Write<Record, typename GfxCmdParam<Operation, I, P>::Field..., R*>(
                q, std::get<I>(fields)..., answer);
        const std::tuple<const A&...> all{ args... };
        (GfxCmdWriteTail<GfxCmdParam<Operation, I, P> >(client, q, args, all, fields), ...);
    }

    /// A making command's record: the client's object, then the fields of the
    /// arguments; then the arguments' parts that follow it.
    template<GfxCmdRecord Record, class Client, class Made, class... A>
    static void WriteMade(Client& client, ThreadedStreamBuffer& q, Made* made, A&&... args)
    {
        const std::tuple<typename GfxCmdParam<Operation, I, P>::Field...> fields{
            GfxCmdParam<Operation, I, P>::Encode(args)...
        };
        GfxCmdRecordWriter::Write<Record, Made*, typename GfxCmdParam<Operation, I, P>::Field...>(
            q, made, std::get<I>(fields)...);
        const std::tuple<const A&...> all{ args... };
        (GfxCmdWriteTail<GfxCmdParam<Operation, I, P> >(client, q, args, all, fields), ...);
    }

    /// Reads a making command's record as WriteMade wrote it: the client's
    /// object, and the fields of the arguments.
    template<GfxCmdRecord Record, class Made>
    static std::tuple<typename GfxCmdParam<Operation, I, P>::Field...> ReadMade(ThreadedStreamBuffer& q, Made*& made)
    {
        const auto all = GfxCmdRecordReader::Read<Record>(
            q, (std::tuple<Made*, typename GfxCmdParam<Operation, I, P>::Field...>*)nullptr);
        made = std::get<0>(all);
        return std::tuple<typename GfxCmdParam<Operation, I, P>::Field...>{ std::get<I + 1>(all)... };
    }

    /// The worker's call of a making command: the answer goes into the client's object.
    template<class Made>
    static void ReplayMade(GfxDevice& device, Made* made, const Holds& holds)
    {
        if (made == nullptr || !holds.Present())
            return;
        if constexpr (GfxCmdHas<GfxCmdCallProbe, GfxCmdMade<Operation> >)
            GfxCmdMade<Operation>::Store(*made, GfxCmdMade<Operation>::Call(device, *made));
        else
            ReplayMadeWithReal(device, made, holds);
    }

private:
    template<size_t Index>
    using ParamAt = GfxCmdParam<Operation, Index, typename std::tuple_element<Index, std::tuple<P...> >::type>;
    /// The real argument of parameter Index, from its hold, or from the hold it
    /// is kept with.
    template<size_t Index>
    static decltype(auto) RealOf(const Holds& holds)
    {
        typedef ParamAt<Index> Traits;
        if constexpr (GfxCmdHas<GfxCmdHeldWithProbe, Traits>)
            return Traits::Real(holds.GfxCmdHold<Traits::kHeldWith, ParamAt<Traits::kHeldWith> >::held);
        else
            return Traits::Real(holds.GfxCmdHold<Index, Traits>::held);
    }

    template<class Made>
    static void ReplayMadeWithReal(GfxDevice& device, Made* made, const Holds& holds)
    {
        std::tuple<decltype(RealOf<I>(holds))...> real{ RealOf<I>(holds)... };
        GfxCmdMade<Operation>::Store(*made, CallWithReal(device, real));
    }

public:
    /// What the client's direct path does with the arguments after the call.
    template<class... A>
    static void ReleaseDirect(A&... args)
    {
        const std::tuple<A&...> all{ args... };
        (GfxCmdReleaseDirect<GfxCmdParam<Operation, I, P> >(args, all), ...);
    }

    /// The client calls the real device itself, unless an object the operation
    /// requires is missing (GfxCmdAnswer's answer then).
    template<class... A>
    static R CallDirect(GfxDevice& device, A&&... args)
    {
        if constexpr (GfxCmdHas<GfxCmdCallProbe, GfxCmdDirectStep<Operation> >)
            return GfxCmdDirectStep<Operation>::Call(device, std::forward<A>(args)...);
        else
            return CallDirectWithReal(device, std::forward<A>(args)...);
    }

private:
    template<class... A>
    static R CallDirectWithReal(GfxDevice& device, A&&... args)
    {
        if (!(GfxCmdDirectPresent<GfxCmdParam<Operation, I, P> >(args) && ...))
        {
            ReleaseDirect(args...);
            return GfxCmdAnswer<R>::Default();
        }
        const std::tuple<A&...> all{ args... };
        std::tuple<decltype(GfxCmdDirectArg<GfxCmdParam<Operation, I, P> >(std::forward<A>(args), all))...> real{
            GfxCmdDirectArg<GfxCmdParam<Operation, I, P> >(std::forward<A>(args), all)...
        };
        if constexpr (std::is_void<R>::value)
        {
            CallWithReal(device, real);
            ReleaseDirect(args...);
        }
        else
        {
            R answer = CallWithReal(device, real);
            ReleaseDirect(args...);
            return answer;
        }
    }

public:
    /// The worker's call: the real device gets the real objects of what the
    /// worker holds, unless an object it requires is missing; a returning
    /// command stores the answer where the record says.
    template<GfxCmdKind Kind>
    static void Replay(GfxDevice& device, const Fields<Kind>& fields, const Holds& holds)
    {
        (void)fields;
        if (!holds.Present())
        {
            if constexpr (GfxCmdKindReturns(Kind))
                if (R* result = std::get<sizeof...(P)>(fields))
                    *result = GfxCmdAnswer<R>::Default();
            return;
        }
        std::tuple<decltype(RealOf<I>(holds))...> real{ RealOf<I>(holds)... };
        if constexpr (GfxCmdKindReturns(Kind))
        {
            R answer = ReplayWithReal(device, real);
            if (R* result = std::get<sizeof...(P)>(fields))
                *result = answer;
        }
        else
            ReplayWithReal(device, real);
    }

private:
    /// Calls the operation with the real arguments, each an lvalue (an
    /// operation may take a reference to an object made for the call).
    template<class Real>
    static R CallWithReal(GfxDevice& device, Real& real)
    {
        return std::apply([&device](auto&... args) -> R { return (device.*Operation)(args...); }, real);
    }
    /// The worker's call: the row's replay step, when it has one.
    template<class Real>
    static R ReplayWithReal(GfxDevice& device, Real& real)
    {
        if constexpr (GfxCmdHas<GfxCmdCallProbe, GfxCmdReplayStep<Operation> >)
            return std::apply([&device](auto&... args) -> R { return GfxCmdReplayStep<Operation>::Call(device, args...); },
                              real);
        else
            return CallWithReal(device, real);
    }
};

/// A device operation with its command's records.
template<auto Operation>
using GfxCmdOperation = GfxCmdOperationOf<Operation, decltype(Operation),
                                          std::make_index_sequence<GfxCmdArity<decltype(Operation)>::value> >;

/// The size of an operation's arguments as one block.
template<auto Operation>
constexpr size_t GfxCmdBlockSize()
{
    typedef typename GfxCmdOperation<Operation>::template Fields<kGfxCmdKind_Async> Fields;
    return GfxCmdBlockLayoutOf<Fields>::kSize;
}
