#include "tasks/ProgramState.h"

#include "core/FuzzyCompare.h"
#include "settings/SettingsStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>

const QString ProgramState::InProgress = QStringLiteral("inProgress");
const QString ProgramState::Paused = QStringLiteral("paused");
const QString ProgramState::TerminatedRemembered = QStringLiteral("terminatedRemembered");
const QString ProgramState::Completed = QStringLiteral("completed");

namespace {

[[maybe_unused]] const int kMetaType = qRegisterMetaType<ProgramState>("ProgramState");

const QString kFile = QStringLiteral("gcodeProgramFile");
const QString kLastLine = QStringLiteral("gcodeProgramLastLine");
const QString kBufSize = QStringLiteral("gcodeProgramBufSize");
const QString kMode = QStringLiteral("gcodeProgramMode");
const QString kWco[4] = {QStringLiteral("gcodeProgramValueWcoX"), QStringLiteral("gcodeProgramValueWcoY"),
                         QStringLiteral("gcodeProgramValueWcoZ"), QStringLiteral("gcodeProgramValueWcoA")};
const QString kCoordSystem = QStringLiteral("gcodeProgramCoordSystem");
const QString kTimeSpent = QStringLiteral("gcodeProgramTimeSpent");
const QString kStatus = QStringLiteral("gcodeProgramStatus");
const QString kTasklist = QStringLiteral("gcodeProgramTasklist");
const QString kStandaloneRun = QStringLiteral("gcodeProgramStandaloneRun");
const QString kTasklistIndex = QStringLiteral("gcodeProgramTasklistIndex");
const QString kTasksSpentTime = QStringLiteral("gcodeProgramTasksSpentTime");
const QString kTasklistEnableStates = QStringLiteral("gcodeProgramTasklistEnableStates");
const QString kToolNumber = QStringLiteral("gcodeProgramToolNumber");
const QString kCloneCurrentStep = QStringLiteral("gcodeProgramCloneCurrentStep");
const QString kUseHeightMap = QStringLiteral("gcodeProgramUseHeightMap");
const QString kHeightMapFile = QStringLiteral("gcodeProgramHeightMapFile");
const QString kG92[4] = {QStringLiteral("gcodeProgramValueG92X"), QStringLiteral("gcodeProgramValueG92Y"),
                         QStringLiteral("gcodeProgramValueG92Z"), QStringLiteral("gcodeProgramValueG92A")};
const QString kTlo = QStringLiteral("gcodeProgramValueTlo");
const QString kFileSize = QStringLiteral("gcodeProgramFileSize");
const QString kFileModified = QStringLiteral("gcodeProgramFileModified");

// A present value that does not convert gives the type's empty value.
int intOf(const SettingsStorage &s, const QString &key, int fallback, bool *ok = nullptr)
{
    bool converted = true;
    int value = fallback;
    if (s.contains(key))
        value = s.value(key).toInt(&converted);
    if (ok)
        *ok = converted;
    return converted ? value : 0;
}

qint64 longOf(const SettingsStorage &s, const QString &key)
{
    bool converted = true;
    const qint64 value = s.value(key, 0).toLongLong(&converted);
    return converted ? value : 0;
}

// "nan" and "inf" read as numbers but are none: written into an offset line
// they would be 0.
double doubleOf(const SettingsStorage &s, const QString &key, bool *ok)
{
    const double value = s.value(key, 0.0).toDouble(ok);
    *ok = *ok && std::isfinite(value);
    return *ok ? value : 0.0;
}

QString textOf(const SettingsStorage &s, const QString &key, const QString &fallback = QString())
{
    return s.value(key, fallback).toString();
}

bool boolOf(const SettingsStorage &s, const QString &key)
{
    return s.value(key, false).toBool();
}

// The keys a resume moves the machine or picks the program by.
const QStringList &requiredKeys()
{
    static const QStringList keys{kFile, kLastLine, kStatus, kToolNumber, kWco[0], kWco[1], kWco[2], kWco[3]};
    return keys;
}

// Reads the open group; false, with the reason, when a resume could not
// rely on it.
bool readGroup(const SettingsStorage &s, ProgramState *state, QString *problem)
{
    for (const QString &key : requiredKeys()) {
        if (!s.contains(key)) {
            *problem = QStringLiteral("the key %1 is missing").arg(key);
            return false;
        }
    }
    state->file = textOf(s, kFile);
    bool lineOk = true;
    state->lastLine = intOf(s, kLastLine, 0, &lineOk);
    if (!lineOk) {
        // The line a resume starts from: a guess would cut elsewhere.
        *problem = QStringLiteral("%1 is not a number").arg(kLastLine);
        return false;
    }
    state->bufSize = intOf(s, kBufSize, 0);
    state->mode = textOf(s, kMode, QStringLiteral("milling"));
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        state->wco[i] = float(doubleOf(s, kWco[i], &ok));
        if (!ok) {
            *problem = QStringLiteral("%1 is not a number").arg(kWco[i]);
            return false;
        }
    }
    state->coordSystem = textOf(s, kCoordSystem);
    state->timeSpent = longOf(s, kTimeSpent);
    state->status = textOf(s, kStatus, ProgramState::Completed);
    state->tasklist = textOf(s, kTasklist);
    state->standaloneRun = boolOf(s, kStandaloneRun);
    state->tasklistIndex = intOf(s, kTasklistIndex, 0);
    state->tasksSpentTime = s.value(kTasksSpentTime, QStringList()).toStringList();
    state->tasklistEnableStates = s.value(kTasklistEnableStates, QByteArray()).toByteArray();
    bool toolOk = true;
    state->toolNumber = intOf(s, kToolNumber, 0, &toolOk);
    if (!toolOk) {
        *problem = QStringLiteral("%1 is not a number").arg(kToolNumber);
        return false;
    }
    state->cloneCurrentStep = intOf(s, kCloneCurrentStep, 0);
    state->useHeightMap = boolOf(s, kUseHeightMap);
    state->heightMapFile = textOf(s, kHeightMapFile);
    // The shifts go together: some without the others tell nothing apart.
    state->shiftsKnown = s.contains(kTlo);
    for (const QString &key : kG92)
        state->shiftsKnown = state->shiftsKnown && s.contains(key);
    if (state->shiftsKnown) {
        bool ok = false;
        for (int i = 0; i < 4; ++i) {
            state->g92[i] = float(doubleOf(s, kG92[i], &ok));
            if (!ok) {
                *problem = QStringLiteral("%1 is not a number").arg(kG92[i]);
                return false;
            }
        }
        state->tlo = float(doubleOf(s, kTlo, &ok));
        if (!ok) {
            *problem = QStringLiteral("%1 is not a number").arg(kTlo);
            return false;
        }
    }
    if (s.contains(kFileSize) && s.contains(kFileModified)) {
        bool sizeOk = false;
        bool timeOk = false;
        state->fileSize = s.value(kFileSize).toLongLong(&sizeOk);
        state->fileModified = s.value(kFileModified).toLongLong(&timeOk);
        if (!sizeOk || !timeOk) {
            // Unknown is asked about like a changed file.
            state->fileSize = -2;
            state->fileModified = -2;
        }
    }
    return true;
}

// The INI storage takes "/" and "\\" in a group name for nesting, which would
// split the key of a serial port such as "/dev/ttyUSB0" into nested groups
// that a read never finds. They are written percent-encoded (and "%" with
// them, so that the name reads back exactly); other names are as they are.
QString groupOf(const QString &key)
{
    QString name = key;
    name.replace(QLatin1Char('%'), QLatin1String("%25"));
    name.replace(QLatin1Char('/'), QLatin1String("%2F"));
    name.replace(QLatin1Char('\\'), QLatin1String("%5C"));
    return name;
}

QString keyOf(const QString &group)
{
    QString key = group;
    key.replace(QLatin1String("%2F"), QLatin1String("/"), Qt::CaseInsensitive);
    key.replace(QLatin1String("%5C"), QLatin1String("\\"), Qt::CaseInsensitive);
    key.replace(QLatin1String("%25"), QLatin1String("%"));
    return key;
}

void writeGroup(SettingsStorage &s, const ProgramState &state)
{
    s.setValue(kFile, state.file);
    s.setValue(kLastLine, state.lastLine);
    s.setValue(kBufSize, state.bufSize);
    s.setValue(kMode, state.mode);
    for (int i = 0; i < 4; ++i)
        s.setValue(kWco[i], double(state.wco[i]));
    s.setValue(kCoordSystem, state.coordSystem);
    s.setValue(kTimeSpent, state.timeSpent);
    s.setValue(kStatus, state.status);
    s.setValue(kTasklist, state.tasklist);
    s.setValue(kStandaloneRun, state.standaloneRun);
    s.setValue(kTasklistIndex, state.tasklistIndex);
    s.setValue(kTasksSpentTime, state.tasksSpentTime);
    s.setValue(kTasklistEnableStates, state.tasklistEnableStates);
    s.setValue(kToolNumber, state.toolNumber);
    s.setValue(kCloneCurrentStep, state.cloneCurrentStep);
    s.setValue(kUseHeightMap, state.useHeightMap);
    s.setValue(kHeightMapFile, state.heightMapFile);
    if (state.shiftsKnown) {
        for (int i = 0; i < 4; ++i)
            s.setValue(kG92[i], double(state.g92[i]));
        s.setValue(kTlo, double(state.tlo));
    }
    if (state.fileSize >= 0) {
        s.setValue(kFileSize, state.fileSize);
        s.setValue(kFileModified, state.fileModified);
    }
}

} // namespace

bool ProgramState::operator==(const ProgramState &o) const
{
    return file == o.file && lastLine == o.lastLine && mode == o.mode && wco == o.wco && bufSize == o.bufSize
        && coordSystem == o.coordSystem && timeSpent == o.timeSpent && tasksSpentTime == o.tasksSpentTime
        && status == o.status && tasklist == o.tasklist && tasklistIndex == o.tasklistIndex
        && tasklistEnableStates == o.tasklistEnableStates && toolNumber == o.toolNumber
        && standaloneRun == o.standaloneRun && cloneCurrentStep == o.cloneCurrentStep
        && useHeightMap == o.useHeightMap && heightMapFile == o.heightMapFile && shiftsKnown == o.shiftsKnown
        && (!shiftsKnown || (g92 == o.g92 && isEqual(double(tlo), double(o.tlo))))
        && fileSize == o.fileSize && fileModified == o.fileModified;
}

bool ProgramState::isUnfinished() const
{
    return status == InProgress || status == Paused || status == TerminatedRemembered;
}

ProgramStateFile::ReadResult ProgramStateFile::read(const QString &path)
{
    ReadResult result;
    QFile raw(path);
    if (!raw.exists())
        return result;
    const QString shown = QDir::toNativeSeparators(path);
    if (!raw.open(QIODevice::ReadOnly)) {
        result.damaged = true;
        result.problems << QStringLiteral("The state file %1 cannot be read: %2").arg(shown, raw.errorString());
        return result;
    }
    const QByteArray content = raw.readAll();
    raw.close();
    if (content.trimmed().isEmpty()) {
        result.damaged = true;
        result.problems << QStringLiteral("The state file %1 is empty").arg(shown);
        return result;
    }
    // The writer ends every line; a file without a final line end was cut
    // short, and its last value may be cut short with it.
    if (!content.endsWith('\n')) {
        result.damaged = true;
        result.problems << QStringLiteral("The state file %1 is cut short").arg(shown);
        return result;
    }

    Settings settings(path);
    if (settings.status() != QSettings::NoError) {
        result.damaged = true;
        result.problems << QStringLiteral("The state file %1 is malformed").arg(shown);
        return result;
    }
    const QStringList groups = settings.childGroups();
    for (const QString &name : groups) {
        const QString key = keyOf(name);
        settings.beginGroup(name);
        ProgramState state;
        QString problem;
        const bool ok = readGroup(settings, &state, &problem);
        settings.endGroup();
        if (!ok) {
            result.damaged = true;
            result.problems << QStringLiteral("The record %1 of the state file %2 is left out: %3").arg(key, shown, problem);
            continue;
        }
        result.states.insert(key, state);
        result.keys << key;
    }
    if (groups.isEmpty()) {
        result.damaged = true;
        result.problems << QStringLiteral("The state file %1 holds no record").arg(shown);
    }
    return result;
}

bool ProgramStateFile::write(const QString &path, const ProgramStates &all, QString *errorText)
{
    // The record of no connection (none opened yet) would be keys outside
    // any group, which a read never takes; it stays in memory only.
    ProgramStates states = all;
    states.remove(QString());
    if (states.isEmpty()) {
        // No record is no file, which reads as no record.
        QFile file(path);
        if (file.exists() && !file.remove()) {
            *errorText = file.errorString();
            return false;
        }
        return true;
    }
    const QString temporary = path + QStringLiteral(".tmp");
    QFile::remove(temporary);
    {
        Settings settings(temporary);
        settings.clear();
        for (auto it = states.cbegin(); it != states.cend(); ++it) {
            settings.beginGroup(groupOf(it.key()));
            writeGroup(settings, it.value());
            settings.endGroup();
        }
        settings.sync();
        if (settings.status() != QSettings::NoError || !QFileInfo(temporary).isFile()) {
            *errorText = QStringLiteral("cannot write %1").arg(QDir::toNativeSeparators(temporary));
            return false;
        }
    }
    QString renameError;
    if (!replaceFile(temporary, path, &renameError)) {
        *errorText = renameError;
        QFile::remove(temporary);
        return false;
    }
    return true;
}

QStringList ProgramStateFile::describe(const QString &key, const ProgramState &s)
{
    const auto line = [](const QString &label, const QString &value) {
        return QStringLiteral("    %1 = %2").arg(label, value);
    };
    return {QStringLiteral("{%1}").arg(key),
            line(kFile, s.file),
            line(kLastLine, QString::number(s.lastLine)),
            line(kBufSize, QString::number(s.bufSize)),
            line(kMode, s.mode),
            line(QStringLiteral("gcodeProgramValueWco"), QString::fromStdString(s.wco.toString())),
            line(kCoordSystem, s.coordSystem),
            line(kTimeSpent, QString::number(s.timeSpent)),
            line(kStatus, s.status),
            line(kTasklist, s.tasklist),
            line(kTasklistIndex, QString::number(s.tasklistIndex)),
            line(kTasklistEnableStates, QString::fromLatin1(s.tasklistEnableStates.toHex())),
            line(kToolNumber, QString::number(s.toolNumber)),
            line(kUseHeightMap, s.useHeightMap ? QStringLiteral("true") : QStringLiteral("false")),
            line(kHeightMapFile, s.heightMapFile),
            line(QStringLiteral("gcodeProgramValueG92"),
                 s.shiftsKnown ? QString::fromStdString(s.g92.toString()) : QStringLiteral("(not recorded)")),
            line(kTlo, s.shiftsKnown ? QString::number(double(s.tlo)) : QStringLiteral("(not recorded)")),
            line(kFileSize, QString::number(s.fileSize)),
            line(kFileModified, QString::number(s.fileModified)),
            QString()};
}
