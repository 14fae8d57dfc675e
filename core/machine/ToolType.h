#pragma once

namespace machine {

// The tool kinds a machine may offer. The values are those of the
// controller's tool mode (setting 32) and of controller::Tool::ToolType;
// they are repeated here so that the machine kinds need nothing of the
// controller link. Code that knows both converts with a static_cast.
namespace tool {
enum Kind { Milling = 0, Laser = 1, Lathe = 2, TangentialBlade = 3, Plasma = 4, None = 5 };
}

using ToolType = tool::Kind;

} // namespace machine
