#pragma once

#include <QByteArray>

namespace controller::command {

// Whether a command line can set the machine in motion by itself:
// - a jog ("$J=...") or a homing cycle ("$H", "$HX", ...);
// - a motion code: G0, G1, G2, G3, a probe (G38.2 to G38.5), a move through
//   a stored position (G28, G30; G28.1 and G30.1 only store), a canned cycle
//   (G73, G81 to G89); also without axis words, since it sets the motion
//   that the next axis word makes;
// - an axis word (X, Y, Z, A, B, C) on a line whose own command does not
//   take it as a parameter (G10, G92, G43.1): the board moves it in the
//   modal motion mode, whatever that is ("X10" alone, "G53 X0", "G91 Z5");
// - a spindle start (M3, M4).
// Everything else does not: queries ("$G", "$#", "?"-less "$$", "$I"),
// settings, offsets (G10, G92), modes (G20, G90, G54), feed and speed words,
// coolant, the spindle's stop, program ends, comments.
//
// The line is read as the board reads it (see isStoringLine): case and
// spaces do not matter, comments are ignored, numbers may have leading
// zeros ("G00", "G038.2").
bool canMoveMachine(const QByteArray &line);

} // namespace controller::command
