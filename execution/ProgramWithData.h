#pragma once

#include "controller/run/ProgramExecutor.h"

#include <QObject>
#include <QPointer>
#include <QWeakPointer>

#include "program/ProgramData.h"

// A program backed by line data: the text the operator opened, the indexes of
// its run (the next line to hand out, the line the run counts from) and the
// executor of its current run, reached through a weak reference because an
// executor's run ends when its last strong reference goes.
//
// Placeholder until the program classes are built: a run sends the lines of
// the data from the run-start line to the end through a line executor; the
// commands carry their line index in the property "lineIndex". Task options,
// binders, transformers and the pre-run checks come with the program classes.
class ProgramWithData : public QObject
{
    Q_OBJECT
public:
    explicit ProgramWithData(QObject *parent = nullptr);
    ~ProgramWithData() override;

    // Null when no data is attached.
    ProgramData *data() const { return m_data; }
    // Takes ownership; the earlier data is deleted later.
    void setData(ProgramData *data);
    // Data is attached and reports loaded lines.
    bool isDataLoaded() const;

    int nextIndex() const { return m_nextIndex; }
    void setNextIndex(int index) { m_nextIndex = index; }
    int runStartIndex() const { return m_runStartIndex; }
    // The next and the run-start index become the line.
    void setStartIndex(int index);
    void resetIndexes() { setStartIndex(0); }

    // The executor of the current or last run; null when there is none.
    ProgramExecutor::SPtr mainExecutor() const { return m_executor.toStrongRef(); }
    // A new executor for a run from the run-start line, made the main
    // executor. The caller starts it and then drops its reference.
    virtual ProgramExecutor::SPtr createExecutor();

signals:
    void mainExecutorChanged();

private:
    QPointer<ProgramData> m_data;
    QWeakPointer<ProgramExecutor> m_executor;
    int m_nextIndex = 0;
    int m_runStartIndex = 0;
};

// A G-code program: its data is G-code program data.
class GCodeProgram : public ProgramWithData
{
    Q_OBJECT
public:
    explicit GCodeProgram(QObject *parent = nullptr);
};
