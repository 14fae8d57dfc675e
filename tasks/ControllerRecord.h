#pragma once

namespace controller {
class Controller;
}

// An identified board's record in "config.db", and what the program keeps
// per board bound to it.
namespace controller_record {

// The board's record found by its key (CncInfo::boardKey), or made for a
// board seen the first time; its id stored on the board information
// (CncInfo::setControllerId). Then that id's macros and command bindings are
// loaded, its work profiles loaded with a base profile made where there is
// none (and, in advanced mode, the base profile's rates set), its executive
// nodes loaded (a new record first gets the default nodes: milling, laser,
// lathe, and plasma when the board reports the option; the load brings back
// the node active last time or makes the first one active). The gamepads,
// whose actions run those macros, are bound again by the caller once it
// returns (GamepadManager::rebindActions).
//
// The id, or -1 without a board or when the database gives none (nothing is
// bound then). Never throws: a step that reads a configuration key the board
// has not reported yet is skipped and logged.
int bind(controller::Controller *owner);

} // namespace controller_record
