#pragma once

/// Where a managed class object's fields start: the field offsets the runtime
/// reports count this header, and the unboxed data of a value type lacks it.
constexpr int kScriptingObjectHeaderSize = 16;
