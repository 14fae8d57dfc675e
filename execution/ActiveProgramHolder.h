#pragma once

#include <QList>
#include <QObject>
#include <QPointer>

#include "execution/ProgramWithData.h"
class ProgramData;

// The signals of the active program holder.
class ActiveProgramEvents : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void activeProgramChanged();
    void probeModeChanged();
    void probeBackgroundProgramChanged();
    // The executor of the active program changed (a run was prepared).
    void mainExecutorChanged();
};

// The program that is shown and run: the active one, and the default program
// that is active when no other is. Its context object is renewed on every
// change of the active program, so that connections made with it as context
// end with that program.
//
// Placeholder until the program classes are built: there is no probe program
// (never in probe mode) and no probe background program; the holder knows its
// default program and the programs made active through it.
class ActiveProgramHolder : public QObject
{
    Q_OBJECT
public:
    explicit ActiveProgramHolder(QObject *parent = nullptr);
    ~ActiveProgramHolder() override;

    ActiveProgramEvents *events() const { return m_events; }

    ProgramWithData *activeProgram() const { return m_active; }
    ProgramData *activeProgramData() const;
    ProgramWithData *defaultProgram() const { return m_default; }
    // Takes ownership; G-code program data is attached to it (when it has
    // none) and loaded with empty text, once.
    void setDefaultProgram(ProgramWithData *program);
    // Null makes the default program active. Always announces the change.
    void setActiveProgram(ProgramWithData *program = nullptr);

    bool isProbeMode() const { return false; }
    ProgramWithData *probeProgram() const { return nullptr; }

    // Renewed on every change of the active program.
    QObject *activeProgramContext() const { return m_context; }
    // Every program the holder knows, each once.
    QList<ProgramWithData *> programs() const;

private:
    ActiveProgramEvents *m_events;
    QPointer<ProgramWithData> m_default;
    QPointer<ProgramWithData> m_active;
    QList<QPointer<ProgramWithData>> m_known;
    QObject *m_context = nullptr;
};
