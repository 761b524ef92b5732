#pragma once

#include <string_view>

// With TAVRIN_STARTUP_TRACE set, start-up writes a line "startup: STEP[ DETAIL]" to standard output
// at each step, so that a benchmark can time the steps from outside the process.
namespace journaling_app::shell {

void enable_startup_trace();
bool startup_trace_enabled();
void startup_trace(std::string_view step, std::string_view detail = {});

}  // namespace journaling_app::shell
