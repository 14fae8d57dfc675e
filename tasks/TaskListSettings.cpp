#include "tasks/TaskListSettings.h"

#include "core/Format.h"
#include "settings/SettingsAttribute.h"
#include "settings/SettingsStorage.h"
#include "tasks/ProgramTask.h"
#include "tasks/ProgramTaskList.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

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

// The ranges of the fields that edit the numbers (the repeat settings and
// the task settings). Where a field takes its maximum from the machine (the
// travel for the grid, the rates for feeds), the file is read against the
// widest range the field is built with, or against kMaxRate for rates: the
// machine is not known while a file loads, and the field narrows the value
// when the dialog shows it.
constexpr double kMaxGridLength = 1000000.0;
constexpr double kMaxRate = 1000000.0;
// "Not set": the feed of the node or of the work profile applies.
constexpr double kRateNotSet = -1.0;

// A whole number of the file within [low, high]: a value beyond is taken to
// the nearer end, as the field takes it; what is no number reads 0 first.
int boundedInt(const SettingsStorage &s, const QString &key, int fallback, int low, int high)
{
    return std::clamp(intOf(s, key, fallback), low, high);
}

// A choice of a combo box: a value outside [0, last] is the fallback.
int choiceOf(const SettingsStorage &s, const QString &key, int fallback, int last)
{
    const int value = intOf(s, key, fallback);
    return value < 0 || value > last ? fallback : value;
}

// A real number of the file within [low, high]. What is no finite number
// ("nan", "inf") is the fallback, as a missing key is: it would otherwise
// reach the controller ("G10 L2 P0 XNAN") and make the list differ from its
// own file for ever.
double boundedReal(const SettingsStorage &s, const QString &key, double fallback, double low, double high)
{
    if (!s.contains(key))
        return fallback;
    const double value = doubleOf(s, key, fallback);
    if (!std::isfinite(value))
        return fallback;
    return std::clamp(value, low, high);
}

// A rate of the blade that may be "not set": a negative value is that, 0
// is what a missing key gives; anything else lies within [low, high].
double rateOf(const SettingsStorage &s, const QString &key, double low, double high)
{
    const double value = boundedReal(s, key, 0.0, kRateNotSet, high);
    if (value < 0.0)
        return kRateNotSet;
    return value == 0.0 ? value : std::max(value, low);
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
    a.setToolNumber(boundedInt(s, QStringLiteral("toolNumber"), 1, 1, 100));
    a.setMode(controller::Tool::toToolType(intOf(s, QStringLiteral("mode"), 0)));
    a.setSetLaserHeight(boolOf(s, QStringLiteral("setLaserHeight"), false));
    a.setLaserHeightValue(boundedReal(s, QStringLiteral("laserHeight"), 0.0, -1000.0, 1000.0));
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
    a.setTanBladeFeedRate(rateOf(s, QStringLiteral("tanBladeFeedRate"), 1.0, kMaxRate));
    a.setTanBladeTurnRate(rateOf(s, QStringLiteral("tanBladeTurnRate"), 0.0, kMaxRate));
    a.setTanBladeActivationAngle(boundedReal(s, QStringLiteral("tanBladeActivationAngle"), 0.0, 0.0, 360.0));
    a.setWorkpieceSurfaceZCoord(boundedReal(s, QStringLiteral("workpieceSurfaceZCoord"), 0.0, -100.0, 100.0));
    a.setCutDepth(boundedReal(s, QStringLiteral("cutDepth"), 0.0, 0.0, 100.0));
    a.setDivingRate(boundedReal(s, QStringLiteral("divingRate"), 0.0, 0.0, 500.0));
    a.setSafeZ(boundedReal(s, QStringLiteral("safeZ"), 0.0, -100.0, 100.0));
    a.setArcTollerance(boundedReal(s, QStringLiteral("arcTollerance"), 0.0, 0.001, 10.0));
    a.setOverrideWorkProfile(boolOf(s, QStringLiteral("overrideWorkProfile"), false));
    a.setWorkProfile(intOf(s, QStringLiteral("workProfile"), 0));
    a.setOverrideXYFeedRate(boolOf(s, QStringLiteral("overrideXYFeedRate"), false));
    const int xyFeed = intOf(s, QStringLiteral("XYFeedRate"), 1000);
    a.setXyFeedRate(xyFeed == int(kRateNotSet) ? xyFeed : std::clamp(xyFeed, 0, int(kMaxRate)));
}

} // namespace

namespace {
QString g_folderOverride;
}

void TaskListSettings::setFolder(const QString &folder)
{
    g_folderOverride = folder;
}

QString TaskListSettings::taskListFolder()
{
    QString folder = g_folderOverride.isEmpty() ? QCoreApplication::applicationDirPath() + QStringLiteral("/tasklist/")
                                                : g_folderOverride;
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');
    QDir().mkpath(folder);
    return folder;
}

int TaskListSettings::iniFileCount()
{
    return QDir(taskListFolder()).entryList({QStringLiteral("*.ini")}, QDir::Files).size();
}

QString TaskListSettings::groupName(int index)
{
    return kTaskPrefix + QStringLiteral("%1").arg(index, 4, 10, QLatin1Char('0'));
}

QMap<QString, QVariant> TaskListSettings::write(const ProgramTaskList *list, bool inMemory, bool *ok)
{
    Settings settings(inMemory ? QString() : list->fileName());
    settings.clear();
    settings.setValue(QStringLiteral("ignoreM6TCommand"), list->ignoreM6TCommand());
    settings.setValue(QStringLiteral("repeatTaskListMode"), list->repeatTaskListMode());
    settings.setValue(QStringLiteral("repeatCount"), list->repeatCount());
    settings.setValue(QStringLiteral("pauseAfterIteration"), list->pauseAfterIteration());
    settings.setValue(QStringLiteral("gridSizeX"), list->gridSizeX());
    settings.setValue(QStringLiteral("gridSizeY"), list->gridSizeY());
    settings.setValue(QStringLiteral("cellSizeX"), list->cellSizeX());
    settings.setValue(QStringLiteral("cellSizeY"), list->cellSizeY());
    settings.setValue(QStringLiteral("gridOriginXMpos"), list->gridOriginXMpos());
    settings.setValue(QStringLiteral("gridOriginYMpos"), list->gridOriginYMpos());
    settings.setValue(QStringLiteral("strategy"), list->strategy());
    settings.setValue(QStringLiteral("gcodeProgramCloneGridOrder"), list->gridOrderText());
    for (int i = 0; i < list->count(); ++i) {
        settings.beginGroup(groupName(i));
        writeTask(settings, *list->task(i));
        settings.endGroup();
    }
    QMap<QString, QVariant> map = settingsToMap(settings);
    if (!inMemory) {
        // A read-only file or folder, or a full disk, shows only here.
        settings.sync();
        const bool written = settings.status() == QSettings::NoError;
        if (!written)
            qWarning().noquote() << QStringLiteral("The task list file %1 could not be written").arg(list->fileName());
        if (ok)
            *ok = written;
    } else if (ok) {
        *ok = true;
    }
    return map;
}

bool TaskListSettings::save(const ProgramTaskList *list)
{
    if (list->count() == 0 || list->fileName().isEmpty())
        return false;
    bool ok = false;
    write(list, false, &ok);
    return ok;
}

bool TaskListSettings::saveAs(ProgramTaskList *list, const std::function<QString(const QString &)> &ask)
{
    if (list->isEmpty() || !ask)
        return false;
    const QString folder = taskListFolder();
    const QString proposed = !list->fileName().isEmpty()
        ? list->fileName()
        : QDir(folder).filePath(QStringLiteral("tasklist_%1.ini").arg(iniFileCount() + 1));
    const QString chosen = ask(proposed);
    if (chosen.isEmpty())
        return false;
    list->setFileName(chosen);
    return save(list);
}

bool TaskListSettings::load(ProgramTaskList *list, QStringList *changes)
{
    if (list->fileName().isEmpty() || !QFileInfo::exists(list->fileName()))
        return false;
    Settings settings(list->fileName());
    list->setIgnoreM6TCommand(boolOf(settings, QStringLiteral("ignoreM6TCommand"), false));
    list->setRepeatTaskListMode(choiceOf(settings, QStringLiteral("repeatTaskListMode"), 0, RepeatTaskListAttributes::ByGrid));
    list->setRepeatCount(boundedInt(settings, QStringLiteral("repeatCount"), 1, 0, 100000));
    list->setPauseAfterIteration(boolOf(settings, QStringLiteral("pauseAfterIteration"), false));
    list->setGridSizeX(boundedInt(settings, QStringLiteral("gridSizeX"), 1, 1, 10000));
    list->setGridSizeY(boundedInt(settings, QStringLiteral("gridSizeY"), 1, 1, 10000));
    // A negative cell size runs the grid the other way; the field offers
    // none, but lists made otherwise keep theirs.
    list->setCellSizeX(boundedReal(settings, QStringLiteral("cellSizeX"), 100.0, -kMaxGridLength, kMaxGridLength));
    list->setCellSizeY(boundedReal(settings, QStringLiteral("cellSizeY"), 100.0, -kMaxGridLength, kMaxGridLength));
    list->setGridOriginXMpos(boundedReal(settings, QStringLiteral("gridOriginXMpos"), 0.0, -kMaxGridLength, kMaxGridLength));
    list->setGridOriginYMpos(boundedReal(settings, QStringLiteral("gridOriginYMpos"), 0.0, -kMaxGridLength, kMaxGridLength));
    // The strategy rebuilds the cells and draws an order; the saved order
    // then takes its place, so that a random order survives.
    list->setStrategy(choiceOf(settings, QStringLiteral("strategy"), 0, RepeatTaskListAttributes::VerticalSerpentine));
    const QString order = settings.value(QStringLiteral("gcodeProgramCloneGridOrder"), QStringLiteral("0")).toString();
    list->setGridOrderText(order);
    // An order of another grid (edited by hand, or saved before the grid
    // changed) would visit cells that are not there, or some twice, or never
    // end: the strategy's order takes its place.
    if (!list->orderVisitsEveryCellOnce()) {
        const QString text = QCoreApplication::translate("TaskListSettings",
                                                         "The visiting order \"%1\" of the task list %2 does not name "
                                                         "each of its %3 grid cells once; the cells are visited in the "
                                                         "order of its strategy instead.")
                                 .arg(order.left(80), QFileInfo(list->fileName()).fileName())
                                 .arg(list->cells().size());
        qWarning().noquote() << text;
        if (changes)
            *changes << text;
        list->setStrategy(list->strategy());
    }

    // The reader sorts groups by name, which puts task10000 after task1000:
    // the tasks go by their number instead (a name without one keeps its
    // place among those with the same).
    QStringList groups;
    for (const QString &group : settings.childGroups()) {
        if (group.startsWith(kTaskPrefix))
            groups << group;
    }
    std::stable_sort(groups.begin(), groups.end(), [](const QString &a, const QString &b) {
        return a.midRef(kTaskPrefix.size()).toLongLong() < b.midRef(kTaskPrefix.size()).toLongLong();
    });
    for (const QString &group : groups) {
        settings.beginGroup(group);
        ProgramTask *task = list->addTask(settings.value(QStringLiteral("gcodeFile"), QString()).toString());
        readTask(settings, *task);
        settings.endGroup();
    }
    return true;
}
