#pragma once

#include <QObject>
#include <QString>

class ProgramWithData;

// The options of program runs that belong to no one program: whether the
// height map is applied to the G-code program (and from which file), and
// whether programs run in the controller's check mode. One instance, made
// with the application's other services and reached through instance().
// It also reads program files into programs: loadFile is the one place a
// program's file is read.
class ProgramsOrchestrator : public QObject
{
    Q_OBJECT
public:
    explicit ProgramsOrchestrator(QObject *parent = nullptr);
    ~ProgramsOrchestrator() override;

    // The application's orchestrator; null when none exists.
    static ProgramsOrchestrator *instance();

    QString heightMapFile() const { return m_heightMapFile; }
    // Stores the name; no signal.
    void setHeightMapFile(const QString &fileName);

    bool useHeightMap() const { return m_useHeightMap; }
    // Emits useHeightMapChanged on a change, so that the window's height-map
    // indicator shows the flag whoever set it (the height-map panel, a resume).
    void setUseHeightMap(bool use);

    bool isCheckMode() const { return m_checkMode; }
    // Emits checkModeChanged on a change; the window then sends "$C".
    void setCheckMode(bool on);

    // Reads the file into the program's data and loads it; the error text,
    // empty on success. The program keeps its earlier text on an error, also
    // when the file reads but its toolpath or estimate runs out of memory
    // (the error then names the line reached).
    static QString loadFile(ProgramWithData *program, const QString &path);

signals:
    void useHeightMapChanged();
    void checkModeChanged();
    // Asks the height-map panel to apply heightMapFile when useHeightMap is
    // set, or to remove the applied map; called like a method by the resume.
    void requestApplyHeightMap();

private:
    QString m_heightMapFile;
    bool m_useHeightMap = false;
    bool m_checkMode = false;
};
