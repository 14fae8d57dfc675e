#pragma once

#include "execution/ToolChangeRun.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class CompositeExecutable;
class MainSettings;

namespace controller {
class Controller;
}

// The frame of the lines the program computes itself (work offsets, moves
// to a place, probing, a grid cell's offsets): the board's "$G" answer is
// read first, the lines are made from it (in millimetres after "G21", a G10
// naming the answer's system P1..P6), sent one after the answer to the
// other, and the board's units, distance mode, motion mode and feed are
// given back after them, on success and on failure. The first refusal ends
// the lines; a line unanswered while the board stands idle
// (BoardOwner::idleAnswerTimeout) is given up and ends them the same way.
// A give-back the board in Alarm cannot take waits for the alarm's end; a
// reset or a lost link first tells the operator the modes instead. While
// the report units ($13) are not known, the settings are read first.
//
// Outside a run a frame is a sequence of its own (BoardOwner): it holds the
// board from its "$G" request to the last line given back, and its caller is
// told once, with the real reason, whatever ends it.
namespace modal_frame {

// What a "$G" answer says about the board before the program's lines.
struct BoardState
{
    ToolChangeRun::ModalState modes;
    // 1 to 6 for G54 to G59; 0 when the answer names none of them.
    int system = 0;
    // "G54" to "G59"; empty for none.
    QString systemCode() const;
    // The board reports positions, offsets and feeds in inches ($13 = 1);
    // the frame reads the setting before the builder runs.
    bool reportInches = false;
    // A position or offset the board reported ("MPos", "WPos", "WCO",
    // "PRB", "$#") in millimetres, for a line of a frame in millimetres.
    double millimetres(double reported) const { return reportInches ? reported * 25.4 : reported; }
};

// Empty when the answer lacks the units, the distance or the motion mode.
std::optional<BoardState> parse(const QString &answer);

// The units a frame's numbers are in: millimetres, or (values the board
// reported, "$#" offsets and positions) the report units of setting $13.
enum class Units { Millimetres, Reported };

// The lines in the frame: the units word first, the lines, then the lines
// that give the state back.
QStringList framed(const QStringList &lines, const BoardState &state, bool inches, bool reportInches);
// The board reports positions and offsets in inches ($13 = 1); empty while
// the configuration does not know the setting (and without a controller).
std::optional<bool> reportsInches(const controller::Controller *controller);
// Calls next with reportsInches once the setting is known: at once when it
// is, else after a read of the board's settings. A read that fails, or a
// board that takes no read now, calls failed with the reason for the
// operator instead. Nothing is called after the guard is gone.
void withReportUnits(controller::Controller *controller, QObject *guard, std::function<void(bool inches)> next,
                     std::function<void(const QString &reason)> failed);
// What the program sends, made from the board's state.
struct Lines
{
    QStringList lines;
    // Sent in a frame of these units; without one, as they are.
    std::optional<Units> units = Units::Millimetres;
    // Not empty: nothing is sent, the operator is told this.
    QString refusal;
};
using Builder = std::function<Lines(const BoardState &state)>;
// Called once the lines were answered: true when every line was accepted;
// false (with the reason) when the state could not be read, the builder
// refused, or a line was refused.
using Done = std::function<void(bool ok, const QString &reason)>;

// A builder of the lines as they are (in millimetres), made only while
// allowed() still holds once the board's state has come: the machine may
// have been started meanwhile.
Builder linesWhile(const QStringList &lines, std::function<bool()> allowed);

// "P1" to "P6" of the state's system for a G10; a refusal (for the
// operator) when the board names no system of G54 to G59.
QString systemWord(const BoardState &state, QString *refusal);

// Outside a run: takes the board (or waits its turn), reads "$G" and sends
// what the builder makes of it. done is called once at the frame's end
// (answered, refused, given up, stopped, reset, link lost), unless the
// guard went; without done a failure is told to the operator. False,
// nothing sent, without a controller. The name is the operator's word for
// the frame ("the move to the safe position") in what others are told.
bool send(controller::Controller *controller, QObject *guard, Builder builder, Done done = {},
          const QString &name = QString());
// The lines as they are, with no "$G" read and nothing given back: a
// sequence of its own, each line after the answer to the one before.
bool sendLines(controller::Controller *controller, const QStringList &lines, Done done = {},
               const QString &name = QString());
// A step of a run (its context bound to a controller): the same, the lines
// as one command program built from the settings; a refusal, or a state
// that could not be read, fails the step.
CompositeExecutable *step(Builder builder, MainSettings *settings);
// A step of lines that do not depend on the state, in millimetres.
CompositeExecutable *step(const QStringList &lines, MainSettings *settings);

// For a run whose own lines set the units and modes (a probing macro, a
// probing program): reads "$G" and calls next with the lines that give the
// board's state back once the run is over (giveBack). An answer without the
// state calls failed instead (with the reason, which the operator is told).
// False, nothing sent, without a controller. Outside a run the read holds
// the board until its answer, and next runs once it is free again.
bool readState(controller::Controller *controller, QObject *guard,
               std::function<void(const QStringList &giveBack)> next, std::function<void()> failed = {});
// A step of a run whose lines set the board's modes for what follows (the
// lines before a program's start line): reads "$G" first, then runs the
// program; when the program does not complete (a refused line, a stop) the
// board's units, distance mode, motion mode and feed are given back
// (giveBack), and when it completes the board keeps what its lines set.
// Takes the program; a state that cannot be read fails the step before
// anything of the program is sent.
CompositeExecutable *givingBackOnFailure(CompositeExecutable *program);

// Sends the lines as a sequence of their own (sendLines), once the board is
// free; while the board is in Alarm, which takes no G-code, they are kept
// for the end of the alarm (deferGiveBack).
void giveBack(controller::Controller *controller, const QStringList &lines);
// Keeps the lines until the board leaves its Alarm for Idle, then sends
// them; a reset or a lost link meanwhile drops them and tells the operator
// the modes. The operator is told at once as well.
void deferGiveBack(controller::Controller *controller, const QStringList &lines);

} // namespace modal_frame
