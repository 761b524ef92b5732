#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/result.h"

namespace journaling_app::bench {

// Runs argv[0] (looked up on PATH) with its arguments, without a shell, feeding `input` to its
// standard input, and answers everything it wrote to standard output. A failure to start, a signal
// or a non-zero exit is an error carrying its standard error.
Result<std::string> run_capture(const std::vector<std::string>& argv, std::string_view input = {});

}  // namespace journaling_app::bench
