#pragma once

#include "program/MoveStream.h"
#include "program/ParseLimits.h"

#include <QString>

#include <atomic>

class GcodeParser;

// One parse of a program's lines whose moves more than one job of a load
// reads: the toolpath build parses the lines on a thread of its own
// (MoveStream) and the job time estimate that joins the load cuts the same
// moves into planner blocks instead of lexing and parsing the lines again.
//
// The build makes it and offers it (AProgramData::offerParse) before the
// parse starts; a job joins during the offer only, and only when its own
// parser would read the lines the same way (fits). Reader 0 is the build's.
// Once the offer is closed the moves go to the readers that joined.
//
// The parse tells how it ended before the last moves reach the readers:
// complete (every line read, or stopped on an error of its own, which every
// reader then reports), or not (cancelled, stopped for a newer build, or
// never run): a reader that needs the whole program then parses again on
// its own. Thread-safe where noted; the rest is the GUI thread's.
class SharedParse
{
public:
    static constexpr int kReaders = 2;

    // The limits and the spindle speed before the first S word of the
    // build's parser.
    SharedParse(const ParseLimits &limits, double initialSpindleSpeed);
    SharedParse(const SharedParse &) = delete;
    SharedParse &operator=(const SharedParse &) = delete;

    // Whether a parser set up so would give the same moves.
    bool fits(const GcodeParser &parser) const;
    // A reader number for a job that joins during the offer; -1 when the
    // offer is closed or every reader is taken.
    int join();
    // Ends the offer: the readers not taken read nothing.
    void closeOffer();
    bool isOfferOpen() const { return m_open; }
    int readers() const { return m_joined; }

    // Thread-safe. The moves, for the parse and the readers.
    MoveStream &stream() { return m_stream; }
    // The parse's side, on its thread, before it ends the moves: how it
    // ended and its own error.
    void setEnded(bool complete, const QString &error);
    // Ends the moves of a parse that never ran or was cut short from
    // outside (the build failed): nothing is complete. No effect once the
    // parse has ended.
    void abandon();

    // Thread-safe once a reader's take() gave null: the parse read the
    // whole program (or stopped on its own error).
    bool isComplete() const { return m_complete.load(std::memory_order_acquire); }
    // The parse's own error; empty when it had none.
    QString parseError() const { return m_error; }

private:
    const ParseLimits m_limits;
    const double m_initialSpindleSpeed;
    MoveStream m_stream;
    int m_joined = 1;
    bool m_open = true;
    QString m_error;
    std::atomic<bool> m_ended{false};
    std::atomic<bool> m_complete{false};
};
