#pragma once

namespace software_keyboard {
// Selects the on-screen keyboard as the input method. Qt reads the variable
// when the application object is built, so this runs before it exists.
void setVirtualKeyboardImModule();
} // namespace software_keyboard
