#pragma once

#include "core/Postable.h"

#include <QObject>
#include <QString>

#include <array>

class AUserInterface;
class OctantView;
class ProgramsOrchestrator;
namespace controller {
class Controller;
namespace config {
class Config;
}
}
namespace machine {
class MachineDescriptor;
}

// The toolkit-neutral core of the application object: translations, name and
// version, build information, and the objects that live independently of any
// window (controller link, machine descriptor, view octant, programs
// orchestrator), made by a deferred start that runs when the event loop starts.
class AApplication : public Postable
{
public:
    struct BuildInfo
    {
        QString revision = undefined();
        QString buildNumber = undefined();
        QString buildDate = undefined();
        QString buildTime = undefined();
        static QString undefined() { return QStringLiteral("Undefined"); }
    };

    explicit AApplication(QObject *application);
    ~AApplication() override;

    static AApplication *instance();

    controller::Controller *controller() const { return m_controller; }
    machine::MachineDescriptor *machineDescriptor() const { return m_machineDescriptor; }
    OctantView *octantView() const { return m_octantView; }
    ProgramsOrchestrator *programsOrchestrator() const { return m_programsOrchestrator; }
    AUserInterface *userInterface() const { return m_userInterface; }
    void setUserInterface(AUserInterface *ui) { m_userInterface = ui; }
    const BuildInfo &buildInfo() const { return m_buildInfo; }
    bool isStarting() const { return m_starting; }

    // Reads a revision description ("v2.1-17-g5a0c3e9b"), a date ("Mar  4 2025")
    // and a time into build information.
    static BuildInfo parseBuildInfo(const QString &describe, const QString &date, const QString &time);

    static bool isWindows7OrNewer();

    // The view octant's display factors of X, Y and Z: all 1, except on a
    // lathe whose miscellaneous settings (key 457) ask for mirroring (bit 1),
    // which turns Y over.
    static std::array<float, 3> axisFactors(int machineType, const controller::config::Config *config);

protected:
    // Runs inside the deferred start once the four core objects exist;
    // overrides call the base first.
    virtual void startUp();
    // Posted at the end of the deferred start; the base does nothing.
    virtual void showUi() {}

    QObject *application() const { return m_application; }
    QObject *inner() const { return m_inner; }

private:
    void loadTranslations();
    void installTranslation(const QString &fileName);
    void deferredStart();
    void updateAxisFactors();

    QObject *m_application;
    QObject *m_inner;
    bool m_starting = true;
    BuildInfo m_buildInfo;
    controller::Controller *m_controller = nullptr;
    machine::MachineDescriptor *m_machineDescriptor = nullptr;
    OctantView *m_octantView = nullptr;
    AUserInterface *m_userInterface = nullptr;
    ProgramsOrchestrator *m_programsOrchestrator = nullptr;
};
