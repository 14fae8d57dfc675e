#pragma once

#include "tools/ICncToolTable.h"

#include <QObject>
#include <QPointer>

namespace controller {
class Controller;
}

// The connected board's tool table, written one entry at a time.
//
// An entry is "G10L1P<number>Z<length>R<radius>T<pocket>": the length and the
// radius are millimetres, so each line goes as a frame of its own
// (modal_frame::send) that takes the board, sets "G21" and gives the board's
// units and modes back after it; the board stores the entry, so nothing else
// is written until its answer. The answer is not awaited here: a refusal is
// told to the operator by the frame.
//
// The highest number is the board's OPT tool count (CncInfo::options); 0 and
// nothing written without a board. A number outside 1..maxToolNumber writes
// nothing and answers false; so does an entry the machine cannot use (a
// length farther from 0 than the Z travel, "$132", where the board has given
// it, or than machine::maxReach; a radius below 0 or beyond that reach, a
// pocket below 0), which the operator is told of: the table offsets every
// move the tool makes by it.
class CncToolTable : public QObject, public ICncToolTable
{
    Q_OBJECT
public:
    // The controller is the application's when null.
    explicit CncToolTable(controller::Controller *controller = nullptr, QObject *parent = nullptr);

    int maxToolNumber() const override;
    bool setCncTool(int number, double length, double radius, int pocket) override;

    // The line of one entry, as setCncTool sends it.
    static QString entryLine(int number, double length, double radius, int pocket);

private:
    controller::Controller *controller() const;

    QPointer<controller::Controller> m_controller;
};
