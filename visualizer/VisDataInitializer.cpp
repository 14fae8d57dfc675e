#include "visualizer/VisDataInitializer.h"

#include "controller/AxisId.h"
#include "controller/Axes.h"
#include "controller/Controller.h"
#include "program/GcodeViewParse.h"
#include "program/ProgramData.h"
#include "program/VisualizerProgramData.h"
#include "settings/MainSettings.h"
#include "visualizer/OctantView.h"

#include <QVariant>

namespace {
constexpr char attachedMark[] = "vdi_ptr";
constexpr int gantryKind = 0;
constexpr int rotaryKind = 1;
constexpr int latheKind = 2;
} // namespace

VisDataInitializer::VisDataInitializer(MainSettings *settings, OctantView *octant, controller::Controller *controller,
                                       DialogParent dialogParent, SpindleSpeed spindleSpeed)
    : m_settings(settings)
    , m_octant(octant)
    , m_controller(controller)
    , m_dialogParent(std::move(dialogParent))
    , m_spindleSpeed(std::move(spindleSpeed))
{
}

void VisDataInitializer::attach(ProgramData *data) const
{
    if (!data || data->property(attachedMark).isValid())
        return;
    data->setProperty(attachedMark, QVariant::fromValue(static_cast<void *>(data)));
    const VisDataInitializer self = *this;
    data->setChildInitializer<VisualizerProgramData>([self](VisualizerProgramData *vis) {
        vis->setDialogParent(self.m_dialogParent ? self.m_dialogParent() : nullptr);
        MainSettings *settings = self.m_settings;
        vis->setVisibleCheck([settings]() { return !settings || settings->visualization.value(); });
        vis->setParserConfigurator([self](GcodeViewParse *parse) { self.configure(parse); });
    });
    data->ensureChild<VisualizerProgramData>();
}

void VisDataInitializer::configure(GcodeViewParse *parse) const
{
    controller::Axes *axes = m_controller ? m_controller->axes() : nullptr;
    const controller::Axis *axisA = axes ? axes->a() : nullptr;
    int kind = gantryKind;
    if (m_settings && m_settings->machineType.value() == machine::Lathe)
        kind = m_settings->showLatheRotaryPath.value() ? latheKind : gantryKind;
    else if (axisA && axisA->isEnabled())
        kind = m_settings && m_settings->aAxisType.value() == MainSettings::RotaryTanBlade ? gantryKind : rotaryKind;
    parse->setKind(kind);
    if (m_settings)
        parse->setArcStep(m_settings->arcSegmentSize(), m_settings->arcDegreeMode.value());
    if (m_octant)
        parse->setPlaneNormals(Vector3D(m_octant->axisFactor(0), m_octant->axisFactor(1), m_octant->axisFactor(2)));
    if (axisA)
        parse->setRotaryAxis(axisA->rotationVector());
    int latheAxis = -1;
    if (m_settings && m_settings->latheSpindleType.value() == machine::StepMotor) {
        const int id = controller::axisIdFromName(m_settings->latheRotaryAxis.value(), controller::AxisId(0));
        latheAxis = id == 0 ? -1 : id;
    }
    parse->setLatheAngleAxis(latheAxis);
    parse->setInitialSpindleSpeed(m_spindleSpeed ? m_spindleSpeed() : 0);
}
