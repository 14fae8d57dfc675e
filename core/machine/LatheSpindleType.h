#pragma once

namespace machine {

// How the spindle of a lathe is driven.
enum LatheSpindleType : int { VariableFrequencyDriver = 0, StepMotor = 1 };

} // namespace machine
