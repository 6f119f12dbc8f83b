#pragma once

// The transfer kinds every object can be handed to through its
// VirtualRedirectTransfer slots. The classes themselves live with the
// transfer framework; objects only need their names.

template<bool kSwap> class StreamedBinaryWrite;
template<bool kSwap> class StreamedBinaryRead;
class RemapPPtrTransfer;
class ProxyTransfer;
class SafeBinaryRead;

/// The transfer kinds in the order of Object's VirtualRedirectTransfer slots,
/// expanded as X(arg, kind, overridable): the last slot is Object's own and is
/// never overridden.
#define ORVEL_TRANSFER_KINDS(X, arg)            \
    X(arg, StreamedBinaryWrite<false>, 1)       \
    X(arg, StreamedBinaryRead<false>, 1)        \
    X(arg, RemapPPtrTransfer, 1)                \
    X(arg, ProxyTransfer, 1)                    \
    X(arg, StreamedBinaryRead<true>, 1)         \
    X(arg, SafeBinaryRead, 1)                   \
    X(arg, StreamedBinaryWrite<true>, 0)
