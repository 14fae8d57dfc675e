#pragma once

#include <QObject>
#include <QPointer>

class ProgramWithData;

// Keeps the programs and the options of their runs: whether the height map
// is applied to the active program and whether runs go in check mode.
//
// Placeholder until its subsystem is built: the two options and the loading
// of a program file, the one place a program's file is read. There is no
// height map yet, so useHeightMap stays off unless set.
class ProgramsOrchestrator : public QObject
{
    Q_OBJECT
public:
    explicit ProgramsOrchestrator(QObject *parent = nullptr);
    ~ProgramsOrchestrator() override;

    // The application's orchestrator; null when none exists.
    static ProgramsOrchestrator *instance();

    bool useHeightMap() const { return m_useHeightMap; }
    // Emits useHeightMapChanged only on a change.
    void setUseHeightMap(bool use);
    bool isCheckMode() const { return m_checkMode; }
    // Emits checkModeChanged only on a change.
    void setCheckMode(bool on);

    // Reads the file into the program's data and loads it; the error text,
    // empty on success. The program keeps its earlier text on an error.
    static QString loadFile(ProgramWithData *program, const QString &path);

signals:
    void useHeightMapChanged();
    void checkModeChanged();

private:
    bool m_useHeightMap = false;
    bool m_checkMode = false;
};
