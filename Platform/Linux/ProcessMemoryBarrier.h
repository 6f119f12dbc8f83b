#pragma once

/// The heavy side of an asymmetric fence between threads of this process.
///
/// A fast path that stores a flag and then reads another needs a full fence
/// between the two (x86 lets the read pass the store). When the other side of
/// that pairing is rare, the fast path may instead only keep the compiler from
/// reordering the two, and the rare side calls ProcessMemoryBarrier between its
/// own store and read: on return, every other thread of the process has passed
/// a full memory barrier since the call began (or was not running).
///
/// Linux: the membarrier system call (private expedited, registered on first use).

/// Whether ProcessMemoryBarrier works on this system; the first call registers the process.
bool ProcessMemoryBarrierAvailable();
/// The barrier on every thread of the process; false (no barrier) when it is not available.
bool ProcessMemoryBarrier();
