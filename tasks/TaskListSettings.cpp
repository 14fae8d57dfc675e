#include "tasks/TaskListSettings.h"

#include "core/Format.h"
#include "settings/SettingsAttribute.h"
#include "settings/SettingsStorage.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"

#include <QFileInfo>

namespace {

const QString kTaskPrefix = QStringLiteral("task");

// The node ids as one text, "1,3".
QString idsText(const QList<int> &ids)
{
    return toStringList(ids).join(QLatin1Char(','));
}

QList<int> idsOf(const QString &text)
{
    return toIntList(text.split(QLatin1Char(','), Qt::SkipEmptyParts));
}

int intOf(const SettingsStorage &s, const QString &key, int fallback)
{
    return s.value(key, fallback).toInt();
}

double doubleOf(const SettingsStorage &s, const QString &key, double fallback)
{
    return s.value(key, fallback).toDouble();
}

bool boolOf(const SettingsStorage &s, const QString &key, bool fallback)
{
    return s.value(key, fallback).toBool();
}

void writeTask(SettingsStorage &s, const TaskAttributes &a)
{
    s.setValue(QStringLiteral("gcodeFile"), a.gcodeFile());
    s.setValue(QStringLiteral("toolChange"), a.toolChange());
    s.setValue(QStringLiteral("toolNumber"), a.toolNumber());
    s.setValue(QStringLiteral("mode"), int(a.mode()));
    s.setValue(QStringLiteral("setLaserHeight"), a.setLaserHeight());
    s.setValue(QStringLiteral("laserHeight"), a.laserHeight());
    s.setValue(QStringLiteral("pauseBeforeTaskStart"), a.pauseBeforeTaskStart());
    s.setValue(QStringLiteral("macroCallBefore"), a.macroCallBefore());
    s.setValue(QStringLiteral("macroCallAfter"), a.macroCallAfter());
    s.setValue(QStringLiteral("macroAfter"), a.macroAfter());
    s.setValue(QStringLiteral("macroBefore"), a.macroBefore());
    s.setValue(QStringLiteral("toolChangeType"), int(a.toolChangeType()));
    s.setValue(QStringLiteral("moveToToolChangePosition"), a.moveToToolChangePosition());
    s.setValue(QStringLiteral("toolChangeMacro"), a.toolChangeMacro());
    s.setValue(QStringLiteral("toolMeasureMacro"), a.toolMeasureMacro());
    s.setValue(QStringLiteral("selectedExecutors"), idsText(a.selectedExecutors()));
    s.setValue(QStringLiteral("tanBlade"), false);
    s.setValue(QStringLiteral("tanBladeFeedRate"), a.tanBladeFeedRate());
    s.setValue(QStringLiteral("tanBladeTurnRate"), a.tanBladeTurnRate());
    s.setValue(QStringLiteral("tanBladeActivationAngle"), a.tanBladeActivationAngle());
    s.setValue(QStringLiteral("workpieceSurfaceZCoord"), a.workpieceSurfaceZCoord());
    s.setValue(QStringLiteral("cutDepth"), a.cutDepth());
    s.setValue(QStringLiteral("divingRate"), a.divingRate());
    s.setValue(QStringLiteral("safeZ"), a.safeZ());
    s.setValue(QStringLiteral("arcTollerance"), a.arcTollerance());
    s.setValue(QStringLiteral("overrideWorkProfile"), a.overrideWorkProfile());
    s.setValue(QStringLiteral("workProfile"), a.workProfile());
    s.setValue(QStringLiteral("overrideXYFeedRate"), a.overrideXYFeedRate());
    s.setValue(QStringLiteral("XYFeedRate"), a.xyFeedRate());
}

void readTask(const SettingsStorage &s, TaskAttributes &a)
{
    a.setToolNumber(intOf(s, QStringLiteral("toolNumber"), 1));
    a.setMode(controller::Tool::toToolType(intOf(s, QStringLiteral("mode"), 0)));
    a.setSetLaserHeight(boolOf(s, QStringLiteral("setLaserHeight"), false));
    a.setLaserHeightValue(doubleOf(s, QStringLiteral("laserHeight"), 0.0));
    a.setPauseBeforeTaskStart(boolOf(s, QStringLiteral("pauseBeforeTaskStart"), true));
    a.setMacroCallBefore(boolOf(s, QStringLiteral("macroCallBefore"), false));
    a.setMacroCallAfter(boolOf(s, QStringLiteral("macroCallAfter"), false));
    a.setMacroAfter(valueAsStringList(&s, QStringLiteral("macroAfter"), QStringList()));
    a.setMacroBefore(valueAsStringList(&s, QStringLiteral("macroBefore"), QStringList()));
    a.setToolChange(boolOf(s, QStringLiteral("toolChange"), false));
    a.setToolChangeType(intOf(s, QStringLiteral("toolChangeType"), 0) == TaskAttributes::Auto ? TaskAttributes::Auto
                                                                                          : TaskAttributes::Manual);
    a.setMoveToToolChangePosition(boolOf(s, QStringLiteral("moveToToolChangePosition"), true));
    a.setToolChangeMacro(s.value(QStringLiteral("toolChangeMacro"), QString()).toString());
    a.setToolMeasureMacro(s.value(QStringLiteral("toolMeasureMacro"), QString()).toString());
    a.setSelectedExecutors(idsOf(s.value(QStringLiteral("selectedExecutors"), QString()).toString()));
    a.setTanBladeFeedRate(doubleOf(s, QStringLiteral("tanBladeFeedRate"), 0.0));
    a.setTanBladeTurnRate(doubleOf(s, QStringLiteral("tanBladeTurnRate"), 0.0));
    a.setTanBladeActivationAngle(doubleOf(s, QStringLiteral("tanBladeActivationAngle"), 0.0));
    a.setWorkpieceSurfaceZCoord(doubleOf(s, QStringLiteral("workpieceSurfaceZCoord"), 0.0));
    a.setCutDepth(doubleOf(s, QStringLiteral("cutDepth"), 0.0));
    a.setDivingRate(doubleOf(s, QStringLiteral("divingRate"), 0.0));
    a.setSafeZ(doubleOf(s, QStringLiteral("safeZ"), 0.0));
    a.setArcTollerance(doubleOf(s, QStringLiteral("arcTollerance"), 0.0));
    a.setOverrideWorkProfile(boolOf(s, QStringLiteral("overrideWorkProfile"), false));
    a.setWorkProfile(intOf(s, QStringLiteral("workProfile"), 0));
    a.setOverrideXYFeedRate(boolOf(s, QStringLiteral("overrideXYFeedRate"), false));
    a.setXyFeedRate(intOf(s, QStringLiteral("XYFeedRate"), 1000));
}

} // namespace

QString TaskListSettings::groupName(int index)
{
    return kTaskPrefix + QStringLiteral("%1").arg(index, 4, 10, QLatin1Char('0'));
}

QMap<QString, QVariant> TaskListSettings::write(const ProgramTaskList *list, bool inMemory)
{
    Settings settings(inMemory ? QString() : list->fileName());
    settings.clear();
    settings.setValue(QStringLiteral("ignoreM6TCommand"), list->ignoreM6TCommand());
    for (int i = 0; i < list->count(); ++i) {
        settings.beginGroup(groupName(i));
        writeTask(settings, *list->task(i));
        settings.endGroup();
    }
    return settingsToMap(settings);
}

bool TaskListSettings::save(const ProgramTaskList *list)
{
    if (list->count() == 0 || list->fileName().isEmpty())
        return false;
    write(list, false);
    return true;
}

bool TaskListSettings::load(ProgramTaskList *list)
{
    if (list->fileName().isEmpty() || !QFileInfo::exists(list->fileName()))
        return false;
    Settings settings(list->fileName());
    list->setIgnoreM6TCommand(boolOf(settings, QStringLiteral("ignoreM6TCommand"), false));
    const QStringList groups = settings.childGroups();
    for (const QString &group : groups) {
        if (!group.startsWith(kTaskPrefix))
            continue;
        settings.beginGroup(group);
        ProgramTask *task = list->addTask(settings.value(QStringLiteral("gcodeFile"), QString()).toString());
        readTask(settings, *task);
        settings.endGroup();
    }
    return true;
}
