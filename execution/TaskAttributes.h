#pragma once

#include "controller/Tool.h"
#include "settings/Attribute.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>

// The options of the tangential-blade conversion of one task: what turns a
// DXF drawing into G-code (feeds, lift angle, depths and the tolerance of
// the curves). A rate of -1 is "not set": the executive node of the task and
// its work profile supply it when the drawing is converted.
//
// Every option is an observable attribute of this storage, so that copying
// (assign), comparing (equals) and resetting a whole task goes member by
// member; a setter stores and signals only a real change (reals within
// 1e-7, NaN equal to NaN). The storage's own changed() follows once per
// burst, on a later turn of the event loop.
class TanBladeTaskAttributes : public AttributeStorage
{
public:
    TanBladeTaskAttributes();
    ~TanBladeTaskAttributes() override;

    // Kept for the file format only: written, never read back.
    bool tanBlade() const { return m_tanBlade.value(); }
    void setTanBlade(bool on) { m_tanBlade.setValue(on); }
    // Handed unchanged to the blade tool.
    QString direction() const { return m_direction.value(); }
    void setDirection(const QString &direction) { m_direction.setValue(direction); }
    double tanBladeFeedRate() const { return m_tanBladeFeedRate.value(); }
    void setTanBladeFeedRate(double rate) { m_tanBladeFeedRate.setValue(rate); }
    double tanBladeTurnRate() const { return m_tanBladeTurnRate.value(); }
    void setTanBladeTurnRate(double rate) { m_tanBladeTurnRate.setValue(rate); }
    // Direction change, in degrees, above which the blade is lifted to turn.
    double tanBladeActivationAngle() const { return m_tanBladeActivationAngle.value(); }
    void setTanBladeActivationAngle(double angle) { m_tanBladeActivationAngle.setValue(angle); }
    double workpieceSurfaceZCoord() const { return m_workpieceSurfaceZCoord.value(); }
    void setWorkpieceSurfaceZCoord(double z) { m_workpieceSurfaceZCoord.setValue(z); }
    double cutDepth() const { return m_cutDepth.value(); }
    void setCutDepth(double depth) { m_cutDepth.setValue(depth); }
    double divingRate() const { return m_divingRate.value(); }
    void setDivingRate(double rate) { m_divingRate.setValue(rate); }
    double safeZ() const { return m_safeZ.value(); }
    void setSafeZ(double z) { m_safeZ.setValue(z); }
    // Spelled as the list files spell it.
    double arcTollerance() const { return m_arcTollerance.value(); }
    void setArcTollerance(double tolerance) { m_arcTollerance.setValue(tolerance); }

    // The eight numeric blade options as one group, for comparing the blade
    // options of two tasks; it owns nothing.
    const AttributeStorage &bladeAttributes() const { return m_bladeAttributes; }

private:
    BaseAttribute<bool> m_tanBlade{this, false};
    BaseAttribute<QString> m_direction{this, QStringLiteral("clockwise")};
    BaseAttribute<double> m_tanBladeFeedRate{this, -1.0};
    BaseAttribute<double> m_tanBladeTurnRate{this, -1.0};
    BaseAttribute<double> m_tanBladeActivationAngle{this, 15.0};
    BaseAttribute<double> m_workpieceSurfaceZCoord{this, 0.0};
    BaseAttribute<double> m_cutDepth{this, 0.0};
    BaseAttribute<double> m_divingRate{this, 100.0};
    BaseAttribute<double> m_safeZ{this, 20.0};
    BaseAttribute<double> m_arcTollerance{this, 0.025};
    AttributeStorage m_bladeAttributes;
};

// All options of one task of a task list: its program file, executive nodes
// and tool mode, tool change, pause and macros around it, work profile and
// feed override, and (from the base) the blade conversion options. The task
// list file stores each under its own key, the task settings dialog edits
// them, the task's program reads them while it prepares and runs.
//
// Needs nothing of the task classes, so that the work profile look-up of the
// executive nodes' library can read a task's options.
class TaskAttributes : public TanBladeTaskAttributes
{
public:
    enum ToolChange { Manual = 0, Auto = 1 };

    TaskAttributes();
    ~TaskAttributes() override;

    QString gcodeFile() const { return m_gcodeFile.value(); }
    void setGcodeFile(const QString &file) { m_gcodeFile.setValue(file); }
    bool toolChange() const { return m_toolChange.value(); }
    void setToolChange(bool on) { m_toolChange.setValue(on); }
    ToolChange toolChangeType() const { return m_toolChangeType.value(); }
    void setToolChangeType(ToolChange type) { m_toolChangeType.setValue(type); }
    bool moveToToolChangePosition() const { return m_moveToToolChangePosition.value(); }
    void setMoveToToolChangePosition(bool on) { m_moveToToolChangePosition.setValue(on); }
    QString toolChangeMacro() const { return m_toolChangeMacro.value(); }
    void setToolChangeMacro(const QString &id) { m_toolChangeMacro.setValue(id); }
    QString toolMeasureMacro() const { return m_toolMeasureMacro.value(); }
    void setToolMeasureMacro(const QString &id) { m_toolMeasureMacro.setValue(id); }
    int toolNumber() const { return m_toolNumber.value(); }
    void setToolNumber(int number) { m_toolNumber.setValue(number); }
    // The flag "move Z to the laser height first" and the height itself.
    bool setLaserHeight() const { return m_setLaserHeight.value(); }
    void setSetLaserHeight(bool on) { m_setLaserHeight.setValue(on); }
    double laserHeight() const { return m_laserHeight.value(); }
    void setLaserHeightValue(double height) { m_laserHeight.setValue(height); }
    bool pauseBeforeTaskStart() const { return m_pauseBeforeTaskStart.value(); }
    void setPauseBeforeTaskStart(bool on) { m_pauseBeforeTaskStart.setValue(on); }
    bool macroCallBefore() const { return m_macroCallBefore.value(); }
    void setMacroCallBefore(bool on) { m_macroCallBefore.setValue(on); }
    bool macroCallAfter() const { return m_macroCallAfter.value(); }
    void setMacroCallAfter(bool on) { m_macroCallAfter.setValue(on); }
    // Macro ids (QUuid text with braces), in the order they run.
    const QStringList &macroBefore() const { return m_macroBefore.value(); }
    void setMacroBefore(const QStringList &ids) { m_macroBefore.setValue(ids); }
    const QStringList &macroAfter() const { return m_macroAfter.value(); }
    void setMacroAfter(const QStringList &ids) { m_macroAfter.setValue(ids); }
    // Appends every piece of the ","-separated text, empty pieces included.
    void addMacrosBefore(const QString &ids);
    void addMacrosAfter(const QString &ids);
    controller::Tool::ToolType mode() const { return m_mode.value(); }
    void setMode(controller::Tool::ToolType mode) { m_mode.setValue(mode); }
    // The executive node ids the task runs on; the first is made active.
    const QList<int> &selectedExecutors() const { return m_selectedExecutors.value(); }
    void setSelectedExecutors(const QList<int> &ids) { m_selectedExecutors.setValue(ids); }
    // "3,,5" gives [3, 5]: empty pieces skipped, a piece that is not a
    // number gives id 0.
    void setSelectedExecutors(const QString &ids);
    // The ids joined by "," without blanks.
    QString selectedExecutorsText() const;
    bool overrideWorkProfile() const { return m_overrideWorkProfile.value(); }
    void setOverrideWorkProfile(bool on) { m_overrideWorkProfile.setValue(on); }
    int workProfile() const { return m_workProfile.value(); }
    void setWorkProfile(int id) { m_workProfile.setValue(id); }
    // Held as 0 or 1.
    bool overrideXYFeedRate() const { return m_overrideXYFeedRate.value() != 0; }
    void setOverrideXYFeedRate(bool on) { m_overrideXYFeedRate.setValue(on ? 1 : 0); }
    // -1 is "not set": the node's work profile feed is taken for a drawing.
    int xyFeedRate() const { return m_xyFeedRate.value(); }
    void setXyFeedRate(int rate) { m_xyFeedRate.setValue(rate); }

    // The file name of the program, without its folder.
    QString fileName() const;
    // The program is a drawing: its suffix is "dxf" in any letter case, as
    // the program loader takes it.
    bool isDxfSource() const;
    // Whether taking over the other attributes makes this task's loaded
    // program stale: a change of the file, mode, nodes, work profile or
    // feed override always does; of the blade options only for a drawing;
    // pause, macros and tool change never do.
    bool reloadRequired(const TaskAttributes &other) const;

    // The attributes whose change makes a loaded program stale, as a group.
    const AttributeStorage &reloadAttributes() const { return m_reloadAttributes; }

private:
    BaseAttribute<QString> m_gcodeFile{this, QString()};
    BaseAttribute<bool> m_toolChange{this, false};
    BaseAttribute<ToolChange> m_toolChangeType{this, Manual};
    BaseAttribute<bool> m_moveToToolChangePosition{this, true};
    BaseAttribute<QString> m_toolChangeMacro{this, QString()};
    BaseAttribute<QString> m_toolMeasureMacro{this, QString()};
    BaseAttribute<int> m_toolNumber{this, 1};
    BaseAttribute<bool> m_setLaserHeight{this, false};
    BaseAttribute<double> m_laserHeight{this, 0.0};
    BaseAttribute<bool> m_pauseBeforeTaskStart{this, true};
    BaseAttribute<bool> m_macroCallBefore{this, false};
    BaseAttribute<bool> m_macroCallAfter{this, false};
    BaseAttribute<QStringList> m_macroBefore{this, QStringList()};
    BaseAttribute<QStringList> m_macroAfter{this, QStringList()};
    BaseAttribute<controller::Tool::ToolType> m_mode{this, controller::Tool::Milling};
    BaseAttribute<QList<int>> m_selectedExecutors{this, QList<int>()};
    BaseAttribute<bool> m_overrideWorkProfile{this, false};
    BaseAttribute<int> m_workProfile{this, 0};
    BaseAttribute<int> m_overrideXYFeedRate{this, 0};
    BaseAttribute<int> m_xyFeedRate{this, 1000};
    AttributeStorage m_reloadAttributes;
};

Q_DECLARE_METATYPE(TaskAttributes::ToolChange)
