#pragma once

#include "controller/AxisId.h"

#include <QObject>

// Everything that moves the machine by hand goes through the jog controller;
// the command facade forwards its go-to-zero moves and its stop to it, and
// the availability tests of the panels ask it whether a jog is in progress.
class IJogController : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // Jogs the axis to 0 in work coordinates.
    virtual void goTo(controller::AxisId axis) = 0;
    // Jogs the axis to 0 in machine coordinates.
    virtual void goToMachine(controller::AxisId axis) = 0;
    // Stops a jog, a homing, a run or a hold.
    virtual void stop() = 0;
    // A jog command waits for its answer.
    virtual bool isJogging() const = 0;

signals:
    void joggingChanged();
};
