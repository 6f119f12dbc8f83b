#pragma once

// How the arguments of a generated command (GfxCommands.inc) travel. Each
// parameter type of the device operation has a GfxCmdArg: the field it is
// written as (a bool in a 32-bit slot, an enum as a 32-bit value, pointers and
// 64-bit values at 8-byte alignment, structures as they are), and the argument
// the real device gets back from that field (a client object gives way to the
// real object it stands for). The client's direct path translates through the
// same field, so both paths hand the real device the same thing.
//
// A parameter whose type alone does not say what it carries (an untyped handle,
// a size the stream holds in 32 bits) gets traits of its own per operation
// (GfxCmdParam). Traits with Present name an object the real device cannot do
// without: when it is missing, neither path calls the real device. A payload
// of its own size (a name, optional structures, a property sheet) travels as a
// field in the record and a part after it, and the worker holds it through the
// call in an object that frees what it holds afterwards (the traits' Owned).
// Bulk data (uploads, skinning matrices) follows the record by the stream's
// bulk-data rule, and its hold empties the worker's scratch buffer afterwards.
//
// A record is either its fields one after the other, each at its own stream
// alignment ("values"), or one block at the alignment of its widest field,
// padded to a multiple of it ("block"), laid out like a C structure of the
// fields.
//
// The traits live by what they carry: plain values (GfxCmdValueArgs.h), bulk
// data (GfxCmdBulkArgs.h), owned payloads (GfxCmdOwnedArgs.h), the compute
// commands' cells and lists (GfxCmdComputeArgs.h), the objects commands make
// and free (GfxCmdObjectArgs.h) and the traits of single operations
// (GfxCmdOperationArgs.h); the records (GfxCmdRecords.h) and the encoder and
// decoder made from them (GfxCmdOperation.h). Include this header.

#include "Runtime/GfxDevice/threaded/GfxCmdDetect.h"
#include "Runtime/GfxDevice/threaded/GfxCmdValueArgs.h"
#include "Runtime/GfxDevice/threaded/GfxCmdBulkArgs.h"
#include "Runtime/GfxDevice/threaded/GfxCmdOwnedArgs.h"
#include "Runtime/GfxDevice/threaded/GfxCmdComputeArgs.h"
#include "Runtime/GfxDevice/threaded/GfxCmdObjectArgs.h"
#include "Runtime/GfxDevice/threaded/GfxCmdOperationArgs.h"
#include "Runtime/GfxDevice/threaded/GfxCmdRecords.h"
#include "Runtime/GfxDevice/threaded/GfxCmdOperation.h"
