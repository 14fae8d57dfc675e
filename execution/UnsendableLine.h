#pragma once

#include <QString>

class ProgramData;

namespace controller {
class ISendQueue;
}

// The first program line, from a given line on, that the controller's link
// will never take: after its comments are dropped (as a G-code run sends it)
// it holds a character that cannot be written to the board (a Latin-1 letter,
// a real-time byte), or it is longer than the controller's receive buffer.
// A run would send every line before it and then stop there, so the run is
// refused before it starts. Only lines that may be unsendable are looked at
// closely, which keeps the check cheap for programs of millions of lines.
// Lines that transformers or macro bindings would change are judged as they
// stand in the file.
struct UnsendableLine
{
    // -1: every line can be sent.
    int index = -1;
    QString refusal;

    bool found() const { return index >= 0; }

    // Without a queue only the characters are judged.
    static UnsendableLine find(const ProgramData &data, int from, const controller::ISendQueue *queue);
    // The same over the lines from..to - 1 alone (to past the end: to the end).
    static UnsendableLine find(const ProgramData &data, int from, int to, const controller::ISendQueue *queue);
};
