// The PC's number: single precision, the type of every variable, counter and constant.
#pragma once

namespace scribo {

// Every stored value: every variable, counter and constant is a single-precision number.
using Number = float;

}  // namespace scribo
