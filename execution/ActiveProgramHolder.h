#pragma once

#include "execution/ProgramWithData.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

// The signals of the active program holder.
class ActiveProgramEvents : public QObject
{
    Q_OBJECT
public:
    ActiveProgramEvents() : QObject(nullptr) {}

signals:
    void activeProgramChanged();
    void probeModeChanged();
    // While probe mode is on: the program to return to has changed.
    void probeBackgroundProgramChanged();
    // The active program has a new main executor (announced before it
    // starts), or a program with one became active.
    void mainExecutorChanged();
};

// The program the main window shows and runs: normally the main window's
// G-code program (or another G-code program made active), in probe mode the
// probing program of the height map; leaving probe mode returns to the
// program shown before. The views, the 3D scene, the program table and the
// main executor follow it through events().
//
// activeProgramContext() is a new object for every change of the active
// program, a child of that program: connections made with it as receiver
// end by themselves when the program stops being active or goes away.
class ActiveProgramHolder
{
public:
    // Takes the probing program (which must have no parent): the main window
    // hands it the height map's ProbeProgram, which lives in a library above
    // this one. Without one (the execution layer's own tests) the holder
    // makes a program without lines in its place.
    explicit ActiveProgramHolder(ProgramWithData *probeProgram = nullptr);
    virtual ~ActiveProgramHolder();
    ActiveProgramHolder(const ActiveProgramHolder &) = delete;
    ActiveProgramHolder &operator=(const ActiveProgramHolder &) = delete;

    // Once only: takes the main window's G-code program (owned from now on)
    // and gives it new G-code program data, loaded with no text. The caller
    // then makes it active with setActiveProgram(nullptr).
    void setMainProgram(ProgramWithData *program);
    // Null stands for the main program. In probe mode the probing program
    // stays active and the program is only remembered to return to.
    void setActiveProgram(ProgramWithData *program = nullptr);
    void setProbeMode(bool on);

    bool isProbeMode() const;
    ProgramWithData *probeProgram() const { return m_probeProgram; }
    ProgramWithData *activeProgram() const { return m_active.data(); }
    // The active program's data; null without an active program.
    ProgramData *activeProgramData() const;
    ProgramWithData *backgroundProgram() const { return m_background.data(); }
    ProgramWithData *mainProgram() const { return m_mainProgram; }
    ActiveProgramEvents *events() const { return m_events; }
    QObject *activeProgramContext() const { return m_context.data(); }

    // The distinct programs among the main, background, active and probing
    // ones whose data is loaded; in no particular order.
    QList<ProgramWithData *> loadedPrograms() const;

private:
    void changeActiveProgram(ProgramWithData *program);
    void announceMainExecutor();

    ActiveProgramEvents *m_events;
    QPointer<ProgramWithData> m_active;
    QPointer<ProgramWithData> m_background;
    ProgramWithData *m_mainProgram = nullptr;
    ProgramWithData *m_probeProgram;
    QPointer<QObject> m_context;
};
