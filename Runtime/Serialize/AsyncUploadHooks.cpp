#include "Runtime/Serialize/AsyncUploadHooks.h"

// Zero-initialised before the upload manager's static installer runs.
AsyncUploadHooks gAsyncUploadHooks = {};
