#pragma once

#include <QObject>
#include <QString>

#include <functional>

class ProgramData;

// The options of program runs that belong to no one program: whether the
// height map is applied to the G-code program (and from which file), and
// whether programs run in the controller's check mode. One instance, made
// with the application's other services and reached through instance().
//
// It is also where every program's data is prepared before anything is
// loaded into it: the application installs the preparation (the parsed
// toolpath of the 3D view below the text, which the start-line commands,
// the limits check and the job time estimate read), and whoever makes
// program data for the operator calls initializeData on it.
class ProgramsOrchestrator : public QObject
{
    Q_OBJECT
public:
    using DataInitializer = std::function<void(ProgramData *)>;

    explicit ProgramsOrchestrator(QObject *parent = nullptr);
    ~ProgramsOrchestrator() override;

    // The orchestrator that exists now; null before the application made it.
    static ProgramsOrchestrator *instance();

    QString heightMapFile() const { return m_heightMapFile; }
    void setHeightMapFile(const QString &fileName);

    bool useHeightMap() const { return m_useHeightMap; }
    // Emits useHeightMapChanged on a change, so that the window's height-map
    // indicator shows the flag whoever set it (the height-map panel, a resume).
    void setUseHeightMap(bool use);

    bool isCheckMode() const { return m_checkMode; }
    // Emits checkModeChanged on a change; the window then sends "$C".
    void setCheckMode(bool checkMode);

    void setDataInitializer(DataInitializer initializer) { m_dataInitializer = std::move(initializer); }
    // Runs the installed preparation on the data; nothing without one.
    void initializeData(ProgramData *data) const;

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
    DataInitializer m_dataInitializer;
};
