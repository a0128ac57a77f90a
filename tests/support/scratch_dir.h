#pragma once
// Tests only: the shared temporary folder and environment helpers under the names these
// tests use.

#include "scoped_env.h"
#include "temp_folder.h"

namespace tandemix::testing {

using ScratchDir = test_support::TempFolder;
using ScopedEnv = test_support::ScopedEnv;

}  // namespace tandemix::testing
