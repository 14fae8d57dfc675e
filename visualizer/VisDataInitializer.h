#pragma once

#include "machine/MainProviderInheritable.h"
#include "program/VisualizerProgramData.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class GcodeViewParse;
class ProgramData;
class ProgramsDrawer;
struct PreparedToolpath;

// How the 3D view sets up the toolpath data of a program: attached once to
// the program's data, it prepares every toolpath data made below it: the
// window its progress dialog shows over, whether the view is on (the
// "visualization" state: off, the data loads without building a toolpath),
// and the parse of each load for the machine (geometry kind, arc step, the
// view's axis factors, the A axis's rotation, the lathe's spindle axis, the
// tool's speed).
//
// A child of the data; the data records it in its property "vdi_ptr".
class VisDataInitializer : public QObject, public MainProviderInheritable
{
    Q_OBJECT
public:
    static constexpr const char *propertyName = "vdi_ptr";

    // Attaches an initializer for the drawer's services to the data, unless
    // one is attached already.
    static void attach(ProgramData *data, ProgramsDrawer *drawer);
    // The initializer attached to the data; null when none is.
    static VisDataInitializer *of(const ProgramData *data);

    void initData(VisualizerProgramData *data);
    // Sets up one parse as the machine and the settings ask.
    void configure(GcodeViewParse *parse) const;

    // The vertices built with the last model for the program's toolpath
    // drawer to take; null when there are none. Those nobody takes by the
    // turn of the event loop after the load are dropped.
    std::shared_ptr<PreparedToolpath> takePrepared();

private:
    VisDataInitializer(ProgramData *data, ProgramsDrawer *drawer);

    // The vertex build that follows each shown model build in its worker.
    VisualizerProgramData::ModelFinisher prepareVertices();

    // The drawer's ancestors, outermost first.
    QList<QPointer<QObject>> m_ancestors;
    // Whose vertex budget the prepared vertices keep to.
    QPointer<ProgramsDrawer> m_programsDrawer;
    std::shared_ptr<PreparedToolpath> m_prepared;
};
