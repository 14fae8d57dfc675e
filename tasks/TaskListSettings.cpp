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
#include <QLocale>

#include <algorithm>
#include <cmath>
#include <limits>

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

// The faults a load found in the file, for the operator: values that do
// not read as numbers, keys a damaged file lacks.
struct ReadFaults
{
    // "task 2: toolNumber (\"abc\")"; the list-wide keys without a task.
    QStringList unreadable;
    // "task 2: toolNumber (\"99999\", allowed: 1 to 100)".
    QStringList outOfRange;
    // Where the keys being read lie ("task 2"), empty for the list's own.
    QString where;

    void note(const QString &key, const QVariant &stored)
    {
        const QString entry = QStringLiteral("%1 (\"%2\")").arg(key, stored.toString().left(40));
        unreadable << placed(entry);
    }
    void noteRange(const QString &key, const QVariant &stored, const QString &allowed)
    {
        const QString entry = QCoreApplication::translate("TaskListSettings", "%1 (\"%2\", allowed: %3)")
                                  .arg(key, stored.toString().left(40), allowed);
        outOfRange << placed(entry);
    }
    QString placed(const QString &entry) const
    {
        return where.isEmpty() ? entry : QStringLiteral("%1: %2").arg(where, entry);
    }
};

// A bound as the operator reads it: "1000000", not "1e+06".
QString numberText(double value)
{
    if (value == std::trunc(value) && std::fabs(value) < 1e15)
        return QString::number(qint64(value));
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// What is no number, and what is written with a decimal comma, keeps the
// fallback rather than reading as 0; it is noted. The text is read in 64
// bits: a number beyond 32 bits ("4294967297") is out of range and keeps
// the fallback too, where QVariant's conversion would wrap it into 1.
int intOf(const SettingsStorage &s, const QString &key, int fallback, ReadFaults *faults = nullptr)
{
    if (!s.contains(key))
        return fallback;
    const QVariant stored = s.value(key, fallback);
    qint64 value = 0;
    if (!settings_detail::readInteger(stored, value)) {
        if (faults)
            faults->note(key, stored);
        return fallback;
    }
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        if (faults)
            faults->noteRange(key, stored,
                              QStringLiteral("%1 to %2")
                                  .arg(std::numeric_limits<int>::min())
                                  .arg(std::numeric_limits<int>::max()));
        return fallback;
    }
    return int(value);
}

double doubleOf(const SettingsStorage &s, const QString &key, double fallback, ReadFaults *faults = nullptr)
{
    if (!s.contains(key))
        return fallback;
    const QVariant stored = s.value(key, fallback);
    bool ok = false;
    const double value = stored.toDouble(&ok);
    if (ok && std::isfinite(value))
        return value;
    if (faults)
        faults->note(key, stored);
    return fallback;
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

// A whole number of the file within [low, high], the range of its field. A
// value beyond is no choice made through the program: it keeps the
// fallback, as the settings' values do, and is noted, so that the operator
// is told (a repeat count of -5 taken to 0 would repeat for ever, a tool of
// 99999 taken to 100 would fetch another tool). What is no number is the
// fallback too.
int boundedInt(const SettingsStorage &s, const QString &key, int fallback, int low, int high, ReadFaults *faults)
{
    const int value = intOf(s, key, fallback, faults);
    if (value >= low && value <= high)
        return value;
    if (faults)
        faults->noteRange(key, s.value(key), QStringLiteral("%1 to %2").arg(low).arg(high));
    return fallback;
}

// A choice of a combo box: a value outside [0, last] is the fallback, noted.
int choiceOf(const SettingsStorage &s, const QString &key, int fallback, int last, ReadFaults *faults)
{
    return boundedInt(s, key, fallback, 0, last, faults);
}

// A real number of the file within [low, high], else the fallback, noted.
// What is no finite number ("nan", "inf") is the fallback, as a missing key
// is: it would otherwise reach the controller ("G10 L2 P0 XNAN") and make
// the list differ from its own file for ever.
double boundedReal(const SettingsStorage &s, const QString &key, double fallback, double low, double high,
                   ReadFaults *faults)
{
    if (!s.contains(key))
        return fallback;
    const double value = doubleOf(s, key, fallback, faults);
    if (value >= low && value <= high)
        return value;
    if (faults)
        faults->noteRange(key, s.value(key), QStringLiteral("%1 to %2").arg(numberText(low), numberText(high)));
    return fallback;
}

// A rate of the blade that may be "not set": a negative value is that, 0
// is what a missing key gives; anything else lies within [low, high], or is
// the missing key's 0, noted.
double rateOf(const SettingsStorage &s, const QString &key, double low, double high, ReadFaults *faults)
{
    if (!s.contains(key))
        return 0.0;
    const double value = doubleOf(s, key, 0.0, faults);
    if (value < 0.0)
        return kRateNotSet;
    if (value == 0.0 || (value >= low && value <= high))
        return value;
    if (faults)
        faults->noteRange(key, s.value(key),
                          QCoreApplication::translate("TaskListSettings", "below 0 for not set, 0, or %1 to %2")
                              .arg(numberText(low), numberText(high)));
    return 0.0;
}

bool boolOf(const SettingsStorage &s, const QString &key, bool fallback, ReadFaults *faults = nullptr)
{
    if (!s.contains(key))
        return fallback;
    const QVariant stored = s.value(key, fallback);
    bool value = fallback;
    if (settings_detail::convertVariant(stored, value))
        return value;
    if (faults)
        faults->note(key, stored);
    return fallback;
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

// The keys of a task group, as writeTask writes them.
const QStringList &taskKeys()
{
    static const QStringList keys{
        QStringLiteral("gcodeFile"), QStringLiteral("toolChange"), QStringLiteral("toolNumber"), QStringLiteral("mode"),
        QStringLiteral("setLaserHeight"), QStringLiteral("laserHeight"), QStringLiteral("pauseBeforeTaskStart"),
        QStringLiteral("macroCallBefore"), QStringLiteral("macroCallAfter"), QStringLiteral("macroAfter"),
        QStringLiteral("macroBefore"), QStringLiteral("toolChangeType"), QStringLiteral("moveToToolChangePosition"),
        QStringLiteral("toolChangeMacro"), QStringLiteral("toolMeasureMacro"), QStringLiteral("selectedExecutors"),
        QStringLiteral("tanBlade"), QStringLiteral("tanBladeFeedRate"), QStringLiteral("tanBladeTurnRate"),
        QStringLiteral("tanBladeActivationAngle"), QStringLiteral("workpieceSurfaceZCoord"), QStringLiteral("cutDepth"),
        QStringLiteral("divingRate"), QStringLiteral("safeZ"), QStringLiteral("arcTollerance"),
        QStringLiteral("overrideWorkProfile"), QStringLiteral("workProfile"), QStringLiteral("overrideXYFeedRate"),
        QStringLiteral("XYFeedRate")};
    return keys;
}

void readTask(const SettingsStorage &s, TaskAttributes &a, ReadFaults *f)
{
    a.setToolNumber(boundedInt(s, QStringLiteral("toolNumber"), 1, 1, 100, f));
    a.setMode(controller::Tool::toToolType(intOf(s, QStringLiteral("mode"), 0, f)));
    a.setSetLaserHeight(boolOf(s, QStringLiteral("setLaserHeight"), false, f));
    a.setLaserHeightValue(boundedReal(s, QStringLiteral("laserHeight"), 0.0, -1000.0, 1000.0, f));
    a.setPauseBeforeTaskStart(boolOf(s, QStringLiteral("pauseBeforeTaskStart"), true, f));
    a.setMacroCallBefore(boolOf(s, QStringLiteral("macroCallBefore"), false, f));
    a.setMacroCallAfter(boolOf(s, QStringLiteral("macroCallAfter"), false, f));
    a.setMacroAfter(valueAsStringList(&s, QStringLiteral("macroAfter"), QStringList()));
    a.setMacroBefore(valueAsStringList(&s, QStringLiteral("macroBefore"), QStringList()));
    a.setToolChange(boolOf(s, QStringLiteral("toolChange"), false, f));
    a.setToolChangeType(intOf(s, QStringLiteral("toolChangeType"), 0, f) == TaskAttributes::Auto ? TaskAttributes::Auto
                                                                                             : TaskAttributes::Manual);
    a.setMoveToToolChangePosition(boolOf(s, QStringLiteral("moveToToolChangePosition"), true, f));
    a.setToolChangeMacro(s.value(QStringLiteral("toolChangeMacro"), QString()).toString());
    a.setToolMeasureMacro(s.value(QStringLiteral("toolMeasureMacro"), QString()).toString());
    a.setSelectedExecutors(idsOf(s.value(QStringLiteral("selectedExecutors"), QString()).toString()));
    a.setTanBladeFeedRate(rateOf(s, QStringLiteral("tanBladeFeedRate"), 1.0, kMaxRate, f));
    a.setTanBladeTurnRate(rateOf(s, QStringLiteral("tanBladeTurnRate"), 0.0, kMaxRate, f));
    a.setTanBladeActivationAngle(boundedReal(s, QStringLiteral("tanBladeActivationAngle"), 0.0, 0.0, 360.0, f));
    a.setWorkpieceSurfaceZCoord(boundedReal(s, QStringLiteral("workpieceSurfaceZCoord"), 0.0, -100.0, 100.0, f));
    a.setCutDepth(boundedReal(s, QStringLiteral("cutDepth"), 0.0, 0.0, 100.0, f));
    a.setDivingRate(boundedReal(s, QStringLiteral("divingRate"), 0.0, 0.0, 500.0, f));
    a.setSafeZ(boundedReal(s, QStringLiteral("safeZ"), 0.0, -100.0, 100.0, f));
    // Without the key, the task's own tolerance: 0 lies outside the field's
    // range and gives the conversion no step.
    a.setArcTollerance(boundedReal(s, QStringLiteral("arcTollerance"), a.arcTollerance(), 0.001, 10.0, f));
    a.setOverrideWorkProfile(boolOf(s, QStringLiteral("overrideWorkProfile"), false, f));
    a.setWorkProfile(intOf(s, QStringLiteral("workProfile"), 0, f));
    a.setOverrideXYFeedRate(boolOf(s, QStringLiteral("overrideXYFeedRate"), false, f));
    // -1 is "not set": the feed of the node or of the work profile applies.
    int xyFeed = intOf(s, QStringLiteral("XYFeedRate"), 1000, f);
    if (xyFeed != int(kRateNotSet) && (xyFeed < 0 || xyFeed > int(kMaxRate))) {
        if (f)
            f->noteRange(QStringLiteral("XYFeedRate"), s.value(QStringLiteral("XYFeedRate")),
                         QCoreApplication::translate("TaskListSettings", "-1 for not set, or 0 to %1")
                             .arg(int(kMaxRate)));
        xyFeed = 1000;
    }
    a.setXyFeedRate(xyFeed);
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

namespace {

// The keys of the list's own section, as write writes them.
const QStringList &listKeys()
{
    static const QStringList keys{QStringLiteral("ignoreM6TCommand"), QStringLiteral("repeatTaskListMode"),
                                  QStringLiteral("repeatCount"),      QStringLiteral("pauseAfterIteration"),
                                  QStringLiteral("gridSizeX"),        QStringLiteral("gridSizeY"),
                                  QStringLiteral("cellSizeX"),        QStringLiteral("cellSizeY"),
                                  QStringLiteral("gridOriginXMpos"),  QStringLiteral("gridOriginYMpos"),
                                  QStringLiteral("strategy"),         QStringLiteral("gcodeProgramCloneGridOrder")};
    return keys;
}

QStringList missingKeys(const SettingsStorage &s, const QStringList &keys)
{
    QStringList missing;
    for (const QString &key : keys) {
        if (!s.contains(key))
            missing << key;
    }
    return missing;
}

// A long list of names is cut, so that the message stays readable.
QString listText(const QStringList &names)
{
    constexpr int shown = 12;
    if (names.size() <= shown)
        return names.join(QStringLiteral(", "));
    return QCoreApplication::translate("TaskListSettings", "%1 and %2 more")
        .arg(names.mid(0, shown).join(QStringLiteral(", ")))
        .arg(names.size() - shown);
}

} // namespace

bool TaskListSettings::load(ProgramTaskList *list, QStringList *changes)
{
    if (list->fileName().isEmpty() || !QFileInfo::exists(list->fileName()))
        return false;
    Settings settings(list->fileName());
    // A file that QSettings could not read whole, or that ends in the
    // middle of a line (cut short while it was written), lacks what came
    // after the fault: the tasks and keys read are used, what is missing
    // is named to the operator.
    QStringList readFailures;
    if (settings.status() != QSettings::NoError)
        readFailures << QCoreApplication::translate("TaskListSettings", "it could not be read completely");
    if (SettingsFileGuard::isCutShort(list->fileName()))
        readFailures << QCoreApplication::translate("TaskListSettings", "it ends in the middle of a line: it was cut short");
    const bool damaged = !readFailures.isEmpty();
    ReadFaults faults;
    QStringList missing;
    if (damaged) {
        for (const QString &key : missingKeys(settings, listKeys()))
            missing << key;
    }

    ReadFaults *f = &faults;
    list->setIgnoreM6TCommand(boolOf(settings, QStringLiteral("ignoreM6TCommand"), false, f));
    list->setRepeatTaskListMode(
        choiceOf(settings, QStringLiteral("repeatTaskListMode"), 0, RepeatTaskListAttributes::ByGrid, f));
    list->setRepeatCount(boundedInt(settings, QStringLiteral("repeatCount"), 1, 0, 100000, f));
    list->setPauseAfterIteration(boolOf(settings, QStringLiteral("pauseAfterIteration"), false, f));
    list->setGridSizeX(boundedInt(settings, QStringLiteral("gridSizeX"), 1, 1, 10000, f));
    list->setGridSizeY(boundedInt(settings, QStringLiteral("gridSizeY"), 1, 1, 10000, f));
    // A negative cell size runs the grid the other way; the field offers
    // none, but lists made otherwise keep theirs.
    list->setCellSizeX(boundedReal(settings, QStringLiteral("cellSizeX"), 100.0, -kMaxGridLength, kMaxGridLength, f));
    list->setCellSizeY(boundedReal(settings, QStringLiteral("cellSizeY"), 100.0, -kMaxGridLength, kMaxGridLength, f));
    list->setGridOriginXMpos(
        boundedReal(settings, QStringLiteral("gridOriginXMpos"), 0.0, -kMaxGridLength, kMaxGridLength, f));
    list->setGridOriginYMpos(
        boundedReal(settings, QStringLiteral("gridOriginYMpos"), 0.0, -kMaxGridLength, kMaxGridLength, f));
    // The strategy rebuilds the cells and draws an order; the saved order
    // then takes its place, so that a random order survives.
    list->setStrategy(
        choiceOf(settings, QStringLiteral("strategy"), 0, RepeatTaskListAttributes::VerticalSerpentine, f));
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
    // A task that lacks keys the file's other tasks have was cut off, even
    // where the cut fell at the end of a line; in a damaged file every key
    // the format has is looked for. Files of older versions, whose tasks
    // all lack the same newer keys, are complete.
    QStringList expected;
    if (damaged) {
        expected = taskKeys();
    } else {
        for (const QString &group : groups) {
            settings.beginGroup(group);
            for (const QString &key : taskKeys()) {
                if (!expected.contains(key) && settings.contains(key))
                    expected << key;
            }
            settings.endGroup();
        }
    }
    bool incomplete = false;
    for (int i = 0; i < groups.size(); ++i) {
        settings.beginGroup(groups.at(i));
        faults.where = QCoreApplication::translate("TaskListSettings", "task %1").arg(i + 1);
        ProgramTask *task = list->addTask(settings.value(QStringLiteral("gcodeFile"), QString()).toString());
        readTask(settings, *task, f);
        const QStringList lacking = missingKeys(settings, expected);
        if (!lacking.isEmpty()) {
            incomplete = true;
            missing << QStringLiteral("%1: %2").arg(faults.where, lacking.join(QStringLiteral(", ")));
        }
        settings.endGroup();
    }
    if (incomplete && !damaged)
        readFailures << QCoreApplication::translate("TaskListSettings",
                                                    "some of its tasks lack what the others have: it was cut short or "
                                                    "edited by hand");

    if (!readFailures.isEmpty() || !faults.unreadable.isEmpty() || !faults.outOfRange.isEmpty()) {
        // The list is saved over its file later (at the latest when the
        // program closes): what the file held is kept beside it first.
        const QString kept = SettingsDamage::keepAside(list->fileName());
        const QString file = QDir::toNativeSeparators(list->fileName());
        QStringList parts;
        if (!readFailures.isEmpty()) {
            parts << QCoreApplication::translate("TaskListSettings",
                                                 "The task list file %1 is damaged: %2. %n task(s) could be read; any "
                                                 "after the damage are lost.",
                                                 nullptr, groups.size())
                         .arg(file, readFailures.join(QStringLiteral("; ")));
            if (!missing.isEmpty())
                parts << QCoreApplication::translate("TaskListSettings", "Missing, and set to their defaults: %1.")
                             .arg(listText(missing));
        }
        if (!faults.unreadable.isEmpty())
            parts << QCoreApplication::translate("TaskListSettings",
                                                 "Values in %1 that are no numbers, set to their defaults: %2.")
                         .arg(file, listText(faults.unreadable));
        if (!faults.outOfRange.isEmpty())
            parts << QCoreApplication::translate("TaskListSettings",
                                                 "Values in %1 outside their range, set to their defaults: %2.")
                         .arg(file, listText(faults.outOfRange));
        parts << (kept.isEmpty() ? QCoreApplication::translate("TaskListSettings", "The file could not be kept as it was.")
                                 : QCoreApplication::translate("TaskListSettings", "The file as it was is kept as %1.")
                                       .arg(QDir::toNativeSeparators(kept)));
        parts << QCoreApplication::translate("TaskListSettings", "Check the tasks before running them.");
        const QString text = parts.join(QLatin1Char(' '));
        qWarning().noquote() << "[tasklist]" << text;
        if (changes)
            *changes << text;
    }
    return true;
}
