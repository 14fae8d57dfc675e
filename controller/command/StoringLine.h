#pragma once

#include <QByteArray>

namespace controller::command {

// Whether a command line makes the board write its non-volatile memory: a
// setting ("$110=500"), a restore of the defaults ("$RST=*"), a start-up
// line ("$N0=..."), the build info ("$I=..."), a tool table entry or a work
// offset ("G10 L1", "G10 L2", "G10 L20") or a stored position ("G28.1",
// "G30.1"). While it writes, the board stops reading its serial input and
// bytes that arrive meanwhile may be lost, so such a line goes out alone.
//
// The line is read as the board reads it: in either case ("g10 l2" is
// "G10 L2"), spaces anywhere ("G10L2P1X0" and "G 10 L 2 P1" are the same),
// words in any order among others ("G90 G10 L20 P1 X0"), numbers with
// leading zeros or a decimal point ("G010", "L02", "G28.10"), comments in
// parentheses or after ";" ignored. A trailing "\r" is allowed.
bool isStoringLine(const QByteArray &line);

// Whether a command line only asks the board (its parser state "$G", its
// offsets "$#", its settings "$$", its build "$I", its start-up lines
// "$N", its identification "$458" and "$459"): its answer tells, it
// changes nothing. A sequence tag or a trailing "\r" is no part of it.
bool isQueryLine(const QByteArray &line);

} // namespace controller::command
