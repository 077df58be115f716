// The program's own name, as its messages, its usage and its version line write it.
#pragma once

#include <string_view>

namespace scribo {

inline constexpr std::string_view kProgramName = "scribometrix";

}  // namespace scribo
