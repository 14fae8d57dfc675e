#include "tasks/ProgramState.h"

#include "controller/CoordinateSystem.h"
#include "core/Format.h"
#include "core/FuzzyCompare.h"
#include "core/machine/Reach.h"
#include "settings/SettingsStorage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <limits>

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
const QString kStart[4] = {QStringLiteral("gcodeProgramStartPositionX"), QStringLiteral("gcodeProgramStartPositionY"),
                           QStringLiteral("gcodeProgramStartPositionZ"), QStringLiteral("gcodeProgramStartPositionA")};
const QString kStoredPrefix = QStringLiteral("gcodeProgramStoredOffset");
const QString kOffsetsUnknown = QStringLiteral("gcodeProgramOffsetsUnknown");
const QString kFileSize = QStringLiteral("gcodeProgramFileSize");
const QString kFileModified = QStringLiteral("gcodeProgramFileModified");

// Each field is read against what it may hold; a value that is not one of
// those names its key and what it holds (Field::problem), since a resume
// sends the record's system, tool and offsets to the board and cuts from
// its line.
class FieldReader
{
public:
    explicit FieldReader(const SettingsStorage &s) : m_s(s) {}

    bool failed() const { return !m_problem.isEmpty(); }
    const QString &problem() const { return m_problem; }
    void fail(const QString &key, const QString &why)
    {
        if (!m_problem.isEmpty())
            return;
        m_problem = m_s.contains(key) ? QStringLiteral("%1 is \"%2\": %3").arg(key, text(key), why)
                                      : QStringLiteral("%1 %2").arg(key, why);
    }
    bool contains(const QString &key) const { return m_s.contains(key); }

    QString text(const QString &key, const QString &fallback = QString()) const
    {
        if (!m_s.contains(key))
            return fallback;
        const QVariant value = m_s.value(key);
        // A list of one empty text is how the INI storage reads "".
        if (value.type() == QVariant::StringList)
            return value.toStringList().join(QLatin1Char(','));
        return value.toString();
    }

    // A whole number within min..max, written in decimal; a missing key
    // reads fallback.
    qint64 integer(const QString &key, qint64 fallback, qint64 min, qint64 max)
    {
        if (!m_s.contains(key))
            return fallback;
        bool ok = false;
        const qint64 value = text(key).trimmed().toLongLong(&ok, 10);
        if (!ok) {
            fail(key, QStringLiteral("not a whole number"));
            return fallback;
        }
        if (value < min || value > max) {
            fail(key, QStringLiteral("outside %1 to %2").arg(min).arg(max));
            return fallback;
        }
        return value;
    }
    int integer32(const QString &key, int fallback, int min, int max = std::numeric_limits<int>::max())
    {
        return int(integer(key, fallback, min, max));
    }

    // A length or an angle of the machine, kept as a float: a finite number
    // within machine::maxReach (the board checks a resume's
    // lengths against its travel, which the file does not know).
    float number(const QString &key) { return numberOf(key, text(key)); }
    float numberOf(const QString &key, const QString &text)
    {
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        if (!ok) {
            fail(key, QStringLiteral("not a number"));
            return 0.0f;
        }
        if (!machine::isWithinReach(value)) {
            fail(key, QStringLiteral("not a finite number within %1 to %2")
                          .arg(formatGcodeNumber(-machine::maxReach), formatGcodeNumber(machine::maxReach)));
            return 0.0f;
        }
        return float(value);
    }
    // Four of them, X, Y, Z and A, as one list.
    Vector4D numbers(const QString &key)
    {
        const QStringList parts = m_s.value(key).toStringList();
        if (parts.size() != 4) {
            fail(key, QStringLiteral("not four numbers (X, Y, Z, A)"));
            return Vector4D();
        }
        Vector4D values;
        for (int i = 0; i < 4; ++i)
            values[i] = numberOf(key, parts.at(i));
        return values;
    }

    bool boolean(const QString &key)
    {
        if (!m_s.contains(key))
            return false;
        const QString value = text(key).trimmed().toLower();
        if (value == QLatin1String("true"))
            return true;
        if (value != QLatin1String("false"))
            fail(key, QStringLiteral("neither true nor false"));
        return false;
    }

    // One of the texts given (an empty one among them when it may be empty).
    QString oneOf(const QString &key, const QString &fallback, const QStringList &allowed)
    {
        const QString value = text(key, fallback);
        if (allowed.contains(value))
            return value;
        QStringList named = allowed;
        const bool mayBeEmpty = named.removeAll(QString()) > 0;
        fail(key, QStringLiteral("none of %1%2")
                      .arg(named.join(QStringLiteral(", ")), mayBeEmpty ? QStringLiteral(" (or empty)") : QString()));
        return value;
    }

private:
    const SettingsStorage &m_s;
    QString m_problem;
};

// The modes a record may name: the tool modes' ids, "not set", and none (a
// record never filled).
const QStringList &modeIds()
{
    static const QStringList ids{QString(), QStringLiteral("milling"), QStringLiteral("laser"), QStringLiteral("lathe"),
                                 QStringLiteral("tanblade"), QStringLiteral("plasma"), QStringLiteral("not set")};
    return ids;
}

// The work coordinate systems' codes, "G54" to "G59.2", and none.
const QStringList &systemCodes()
{
    static const QStringList codes = []() {
        QStringList list{QString()};
        controller::CoordinateSystem::forEachType([&list](controller::CoordinateSystem::Type type, int) {
            list << controller::CoordinateSystem::typeCode(type);
        });
        return list;
    }();
    return codes;
}

// The systems whose offsets a board stores: "G54" to "G59.2".
const QStringList &storedSystemCodes()
{
    static const QStringList codes = systemCodes().mid(1);
    return codes;
}

// The keys a resume moves the machine or picks the program by.
const QStringList &requiredKeys()
{
    static const QStringList keys{kFile, kLastLine, kStatus, kToolNumber, kWco[0], kWco[1], kWco[2], kWco[3]};
    return keys;
}

// The offsets of the run, when the record has them: the stored offset of
// each system ("gcodeProgramStoredOffsetG55" = X, Y, Z, A), the G92 shift,
// the tool length offset and the start position go together; without the
// shift, the record has none (an older one, or one whose offsets were not
// known, which says why).
void readOffsets(const SettingsStorage &s, FieldReader &f, ProgramState *state)
{
    state->offsetsProblem = f.text(kOffsetsUnknown);
    bool any = s.contains(kTlo);
    for (const QString &key : kG92)
        any = any || s.contains(key);
    for (const QString &key : kStart)
        any = any || s.contains(key);
    if (!any)
        return;
    const auto present = [&s, &f](const QString &key) {
        if (s.contains(key))
            return true;
        f.fail(key, QStringLiteral("is missing"));
        return false;
    };
    for (int i = 0; i < 4; ++i) {
        if (present(kG92[i]))
            state->g92[i] = f.number(kG92[i]);
        if (present(kStart[i]))
            state->startPosition[i] = f.number(kStart[i]);
    }
    if (present(kTlo))
        state->tlo = f.number(kTlo);
    for (const QString &key : s.allKeys()) {
        if (!key.startsWith(kStoredPrefix))
            continue;
        const QString code = key.mid(kStoredPrefix.size());
        if (!storedSystemCodes().contains(code)) {
            f.fail(key, QStringLiteral("names none of the systems G54 to G59.2"));
            continue;
        }
        state->storedOffsets.insert(code, f.numbers(key));
    }
    state->offsetsKnown = state->offsetsProblem.isEmpty();
}

// Reads the open group; false, with the field and what is wrong with it,
// when a resume could not rely on it.
bool readGroup(const SettingsStorage &s, ProgramState *state, QString *problem)
{
    for (const QString &key : requiredKeys()) {
        if (!s.contains(key)) {
            *problem = QStringLiteral("%1 is missing").arg(key);
            return false;
        }
    }
    FieldReader f(s);
    state->file = f.text(kFile);
    // The line a resume starts from: a guess would cut elsewhere.
    state->lastLine = f.integer32(kLastLine, 0, -1);
    state->bufSize = f.integer32(kBufSize, 0, 0);
    state->mode = f.oneOf(kMode, QStringLiteral("milling"), modeIds());
    for (int i = 0; i < 4; ++i)
        state->wco[i] = f.number(kWco[i]);
    state->coordSystem = f.oneOf(kCoordSystem, QString(), systemCodes());
    state->timeSpent = f.integer(kTimeSpent, 0, 0, std::numeric_limits<qint64>::max());
    state->status = f.oneOf(kStatus, ProgramState::Completed,
                            {QString(), ProgramState::InProgress, ProgramState::Paused,
                             ProgramState::TerminatedRemembered, ProgramState::Completed});
    state->tasklist = f.text(kTasklist);
    state->standaloneRun = f.boolean(kStandaloneRun);
    state->tasklistIndex = f.integer32(kTasklistIndex, 0, -1);
    state->tasksSpentTime = s.value(kTasksSpentTime, QStringList()).toStringList();
    for (const QString &time : state->tasksSpentTime) {
        bool ok = false;
        if (time.toLongLong(&ok, 10) < 0 || !ok) {
            f.fail(kTasksSpentTime, QStringLiteral("not a list of whole numbers of milliseconds"));
            break;
        }
    }
    // Any byte is a flag: not 0 is enabled.
    state->tasklistEnableStates = s.value(kTasklistEnableStates, QByteArray()).toByteArray();
    // The T word a board takes (GRBL's tool numbers end at 255); -1 is a
    // record never filled.
    state->toolNumber = f.integer32(kToolNumber, 0, -1, ProgramStateFile::maxTool);
    // The repeat counter, which a resume steps back by one: -1 (none) and up.
    state->cloneCurrentStep = f.integer32(kCloneCurrentStep, 0, -1);
    state->useHeightMap = f.boolean(kUseHeightMap);
    state->heightMapFile = f.text(kHeightMapFile);
    readOffsets(s, f, state);
    // The file's identity goes together too; one that cannot be read is
    // no reason to skip the question whether the file changed.
    if (s.contains(kFileSize) || s.contains(kFileModified)) {
        if (!s.contains(kFileSize) || !s.contains(kFileModified))
            f.fail(s.contains(kFileSize) ? kFileModified : kFileSize,
                   QStringLiteral("is missing while %1 is there").arg(s.contains(kFileSize) ? kFileSize : kFileModified));
        state->fileSize = f.integer(kFileSize, -1, 0, std::numeric_limits<qint64>::max());
        state->fileModified =
            f.integer(kFileModified, -1, std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::max());
    }
    // A run that may be resumed names the system its offsets were taken in,
    // the offsets of that system, and the tool in its spindle.
    if (!f.failed() && state->isUnfinished()) {
        if (state->coordSystem.isEmpty())
            f.fail(kCoordSystem, QStringLiteral("the run's work coordinate system is not known"));
        else if (!state->offsetsKnown && !s.contains(kOffsetsUnknown))
            f.fail(kStoredPrefix + state->coordSystem,
                   QStringLiteral("is missing: the record does not tell which of the controller's offsets the run "
                                  "had (a record of an older version)"));
        else if (state->offsetsKnown && !state->storedOffsets.contains(state->coordSystem))
            f.fail(kStoredPrefix + state->coordSystem, QStringLiteral("is missing"));
        else if (state->toolNumber < 0)
            f.fail(kToolNumber, QStringLiteral("outside 0 to %1").arg(ProgramStateFile::maxTool));
    }
    if (f.failed()) {
        *problem = f.problem();
        return false;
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
    if (state.offsetsKnown) {
        for (auto it = state.storedOffsets.cbegin(); it != state.storedOffsets.cend(); ++it)
            s.setValue(kStoredPrefix + it.key(), QStringList{QString::number(double(it.value()[0]), 'g', 9),
                                                             QString::number(double(it.value()[1]), 'g', 9),
                                                             QString::number(double(it.value()[2]), 'g', 9),
                                                             QString::number(double(it.value()[3]), 'g', 9)});
        for (int i = 0; i < 4; ++i)
            s.setValue(kG92[i], double(state.g92[i]));
        s.setValue(kTlo, double(state.tlo));
        for (int i = 0; i < 4; ++i)
            s.setValue(kStart[i], double(state.startPosition[i]));
    } else if (!state.offsetsProblem.isEmpty()) {
        s.setValue(kOffsetsUnknown, state.offsetsProblem);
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
        && useHeightMap == o.useHeightMap && heightMapFile == o.heightMapFile && offsetsKnown == o.offsetsKnown
        && offsetsProblem == o.offsetsProblem
        && (!offsetsKnown
            || (storedOffsets == o.storedOffsets && g92 == o.g92 && isEqual(double(tlo), double(o.tlo))
                && startPosition == o.startPosition))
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
        // A run that would have been offered, but for a field: its status
        // says it is unfinished, or cannot say anything.
        ProgramState shownState;
        shownState.status = settings.value(kStatus).toString();
        const bool offered = !settings.value(kFile).toString().isEmpty()
            && (!settings.contains(kStatus) || shownState.isUnfinished()
                || (shownState.status != ProgramState::Completed && !shownState.status.isEmpty()));
        settings.endGroup();
        if (!ok) {
            result.damaged = true;
            result.problems << QStringLiteral("The record %1 of the state file %2 is left out: %3").arg(key, shown, problem);
            if (offered)
                result.refused.insert(key, problem);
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

namespace {

QString storedText(const ProgramState &s)
{
    if (!s.offsetsKnown)
        return s.offsetsProblem.isEmpty() ? QStringLiteral("(not recorded)")
                                          : QStringLiteral("(not known: %1)").arg(s.offsetsProblem);
    QStringList parts;
    for (auto it = s.storedOffsets.cbegin(); it != s.storedOffsets.cend(); ++it)
        parts << it.key() + QLatin1Char(' ') + QString::fromStdString(it.value().toString());
    return parts.join(QStringLiteral("; "));
}

} // namespace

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
            line(QStringLiteral("gcodeProgramStoredOffsets"), storedText(s)),
            line(QStringLiteral("gcodeProgramValueG92"),
                 s.offsetsKnown ? QString::fromStdString(s.g92.toString()) : QStringLiteral("(not recorded)")),
            line(kTlo, s.offsetsKnown ? QString::number(double(s.tlo)) : QStringLiteral("(not recorded)")),
            line(QStringLiteral("gcodeProgramStartPosition"),
                 s.offsetsKnown ? QString::fromStdString(s.startPosition.toString()) : QStringLiteral("(not recorded)")),
            line(kFileSize, QString::number(s.fileSize)),
            line(kFileModified, QString::number(s.fileModified)),
            QString()};
}
