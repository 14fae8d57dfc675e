#include "settings/CncSettings.h"

#include "settings/SettingsAttribute.h"

#include "core/UserInterface.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <cmath>
#include <limits>
#include <type_traits>

namespace {

const QString kToolsGroup = QStringLiteral("ToolsTable");
const QString kToolTableSize = QStringLiteral("ToolsTable/toolTableSize");
const QString kRotaryAxis = QStringLiteral("AtcSettings/atcRotaryAxis");
const QString kAtcMacroId = QStringLiteral("AtcSettings/atcMacroId");
const QString kMeasureMacroId = QStringLiteral("AtcToolMeasure/atcToolMeasureMacroId");
const QString kSpindleToolKnown = QStringLiteral("Spindle/toolKnown");
const QString kSpindleTool = QStringLiteral("Spindle/tool");

bool isAxisKey(const QString &text)
{
    static const QStringList axes{QStringLiteral("X"), QStringLiteral("Y"), QStringLiteral("Z"),
                                  QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")};
    return axes.contains(text, Qt::CaseSensitive);
}

// The values a number of the file may take: what its widget offers, or,
// where the widget takes its range from the machine, the widest range it
// can have. Without a range a decimal must still be a finite number.
struct Range
{
    double minimum = -std::numeric_limits<double>::infinity();
    double maximum = std::numeric_limits<double>::infinity();
};
constexpr double kMaxPosition = 100000.0;
const Range kAnyNumber{};
const Range kPosition{-kMaxPosition, kMaxPosition};
const Range kRate{0.001, 100000.0};

// Every stored field of the two parameter groups, in file order, but the
// rotary axis and the macro ids, which have rules of their own.
template<typename Settings, typename Visitor>
void visitAtc(Settings &s, Visitor &&visit)
{
    visit(QStringLiteral("AtcSettings/atcEnable"), s.atcEnable, kAnyNumber);
    visit(QStringLiteral("AtcSettings/atcType"), s.atcType, Range{0, 1});
    visit(QStringLiteral("AtcSettings/atcToolUnloadOffsetX"), s.atcToolUnloadOffsetX, kPosition);
    visit(QStringLiteral("AtcSettings/atcToolUnloadOffsetY"), s.atcToolUnloadOffsetY, kPosition);
    visit(QStringLiteral("AtcSettings/atcToolUnloadOffsetZ"), s.atcToolUnloadOffsetZ, kPosition);
    visit(QStringLiteral("AtcSettings/atcFastRateXY"), s.atcFastRateXY, kRate);
    visit(QStringLiteral("AtcSettings/atcSlowRateXY"), s.atcSlowRateXY, kRate);
    visit(QStringLiteral("AtcSettings/atcFastRateZ"), s.atcFastRateZ, kRate);
    visit(QStringLiteral("AtcSettings/atcSlowRateZ"), s.atcSlowRateZ, kRate);
    visit(QStringLiteral("AtcSettings/atcRotaryRate"), s.atcRotaryRate, kRate);
    visit(QStringLiteral("AtcSettings/atcReleaseToolCommands"), s.atcReleaseToolCommands, kAnyNumber);
    visit(QStringLiteral("AtcSettings/atcGrabToolCommands"), s.atcGrabToolCommands, kAnyNumber);
    visit(QStringLiteral("AtcSettings/atcMacroName"), s.atcMacroName, kAnyNumber);
}

template<typename Measure, typename Visitor>
void visitMeasure(Measure &m, Visitor &&visit)
{
    visit(QStringLiteral("AtcToolMeasure/atcToolMeasureEnable"), m.atcToolMeasureEnable, kAnyNumber);
    visit(QStringLiteral("AtcToolMeasure/atcToolMeasureXPos"), m.atcToolMeasureXPos, kPosition);
    visit(QStringLiteral("AtcToolMeasure/atcToolMeasureYPos"), m.atcToolMeasureYPos, kPosition);
    visit(QStringLiteral("AtcToolMeasure/atcToolMeasureZPos"), m.atcToolMeasureZPos, kPosition);
    visit(QStringLiteral("AtcToolMeasure/atcToolMeasureProbeXYSpeed"), m.atcToolMeasureProbeXYSpeed, kRate);
    visit(QStringLiteral("AtcToolMeasure/atcToolMeasureProbeZSpeed"), m.atcToolMeasureProbeZSpeed, kRate);
    visit(QStringLiteral("AtcToolMeasure/atcToolMeasureAxis"), m.atcToolMeasureAxis, Range{0, 2});
    visit(QStringLiteral("AtcToolMeasure/atcToolMeasureProbeSearchRate"), m.atcToolMeasureProbeSearchRate, kRate);
    visit(QStringLiteral("AtcToolMeasure/atcToolMeasureProbePulloff"), m.atcToolMeasureProbePulloff,
          Range{0.001, 99.999});
    visit(QStringLiteral("AtcToolMeasure/atcToolMeasureProbeLocateRate"), m.atcToolMeasureProbeLocateRate, kRate);
    visit(QStringLiteral("AtcToolMeasure/atcToolMeasureMacroName"), m.atcToolMeasureMacroName, kAnyNumber);
}

// The keys of tool entry n (from 1): length, radius, X, Y, Z, A, description.
QStringList toolKeys(int n)
{
    const QString prefix = QStringLiteral("ToolsTable/tool") + QString::number(n);
    return {prefix + QStringLiteral("Length"),    prefix + QStringLiteral("Raduis"),
            prefix + QStringLiteral("PositionX"), prefix + QStringLiteral("PositionY"),
            prefix + QStringLiteral("PositionZ"), prefix + QStringLiteral("PositionA"),
            prefix + QStringLiteral("Description")};
}

} // namespace

// Numbers compare exactly (a NaN is unequal to everything), tool positions
// with the fuzzy comparison of vectors.

bool CncSettings::AtcSettings::operator==(const AtcSettings &o) const
{
    return atcEnable == o.atcEnable && atcType == o.atcType && atcRotaryAxis == o.atcRotaryAxis
           && atcToolUnloadOffsetX == o.atcToolUnloadOffsetX && atcToolUnloadOffsetY == o.atcToolUnloadOffsetY
           && atcToolUnloadOffsetZ == o.atcToolUnloadOffsetZ && atcFastRateXY == o.atcFastRateXY
           && atcSlowRateXY == o.atcSlowRateXY && atcFastRateZ == o.atcFastRateZ && atcSlowRateZ == o.atcSlowRateZ
           && atcRotaryRate == o.atcRotaryRate && atcReleaseToolCommands == o.atcReleaseToolCommands
           && atcGrabToolCommands == o.atcGrabToolCommands && atcMacroName == o.atcMacroName
           && atcMacroId == o.atcMacroId;
}

bool CncSettings::AtcToolMeasure::operator==(const AtcToolMeasure &o) const
{
    return atcToolMeasureEnable == o.atcToolMeasureEnable && atcToolMeasureXPos == o.atcToolMeasureXPos
           && atcToolMeasureYPos == o.atcToolMeasureYPos && atcToolMeasureZPos == o.atcToolMeasureZPos
           && atcToolMeasureProbeXYSpeed == o.atcToolMeasureProbeXYSpeed
           && atcToolMeasureProbeZSpeed == o.atcToolMeasureProbeZSpeed && atcToolMeasureAxis == o.atcToolMeasureAxis
           && atcToolMeasureProbeSearchRate == o.atcToolMeasureProbeSearchRate
           && atcToolMeasureProbePulloff == o.atcToolMeasureProbePulloff
           && atcToolMeasureProbeLocateRate == o.atcToolMeasureProbeLocateRate
           && atcToolMeasureMacroName == o.atcToolMeasureMacroName
           && atcToolMeasureMacroId == o.atcToolMeasureMacroId;
}

bool CncSettings::ToolEntry::operator==(const ToolEntry &o) const
{
    return length == o.length && radius == o.radius && position == o.position && description == o.description;
}

bool CncSettings::ToolsTable::operator==(const ToolsTable &o) const
{
    return toolTableSize == o.toolTableSize && tools == o.tools;
}

bool CncSettings::CncConfig::operator==(const CncConfig &o) const
{
    return atcSettings == o.atcSettings && atcToolMeasure == o.atcToolMeasure && toolsTable == o.toolsTable
           && spindleTool == o.spindleTool;
}

CncSettings::CncSettings()
    : CncSettings(defaultFilePath())
{
}

CncSettings::CncSettings(const QString &fileName)
    : Settings(fileName)
{
    m_fileGuard.beginRead(*this);
    load();
    m_fileGuard.finishRead(*this);
}

CncSettings::~CncSettings()
{
    // The program is going: nobody is left to tell, the log says it.
    write();
}

QString CncSettings::defaultFilePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/cnc_cfg.ini");
}

QString CncSettings::boardGroup(const QString &model, const QString &serial)
{
    QString group = QStringLiteral("%1_%2").arg(model, serial);
    group.replace(QLatin1Char('%'), QLatin1String("%25"));
    group.replace(QLatin1Char('/'), QLatin1String("%2F"));
    group.replace(QLatin1Char('\\'), QLatin1String("%5C"));
    return group;
}

void CncSettings::cncKey(const QString &model, const QString &serial)
{
    m_currentKey = boardGroup(model, serial);
    qDebug().noquote() << "[cnc_cfg] CNC key is" << m_currentKey;
}

CncSettings::CncConfig &CncSettings::currentConfig()
{
    auto it = m_records.find(m_currentKey);
    if (it == m_records.end())
        it = m_records.insert(m_currentKey, CncConfig());
    return it.value();
}

template<typename T>
void CncSettings::read(const QString &key, T &field)
{
    readInRange(key, field, -std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity());
}

template<typename T>
void CncSettings::readInRange(const QString &key, T &field, double minimum, double maximum)
{
    const QVariant stored = value(key, QVariant());
    if (!stored.isValid())
        return;
    const QString path = group() + QLatin1Char('/') + key;
    T converted{};
    // A whole number is read in 64 bits and its range checked on that: one
    // beyond 32 bits is out of range, never wrapped into a valid value.
    double number = 0;
    bool read = false;
    bool beyondType = false;
    if constexpr (settings_detail::isNarrowInteger<T>) {
        qint64 wide = 0;
        read = settings_detail::readInteger(stored, wide);
        number = double(wide);
        beyondType = wide < qint64(std::numeric_limits<T>::min()) || wide > qint64(std::numeric_limits<T>::max());
        if (read && !beyondType)
            converted = T(wide);
    } else {
        read = settings_detail::convertVariant(stored, converted);
        if constexpr (std::is_arithmetic<T>::value)
            number = double(converted);
    }
    if (!read) {
        // Told to the operator with the file's other faults.
        SettingsFileGuard::noteUnreadable(path, stored.toString());
        qWarning().noquote() << "[cnc_cfg]"
                             << QStringLiteral("Value \"%1\" can't be read, keeping its default; stored:").arg(path)
                             << stored.toString();
        return;
    }
    if constexpr (std::is_arithmetic<T>::value && !std::is_same<T, bool>::value) {
        if (beyondType || !std::isfinite(number) || number < minimum || number > maximum) {
            QString allowed = QStringLiteral("a finite number");
            if (std::isfinite(minimum) && std::isfinite(maximum))
                allowed = settings_detail::rangeText(minimum, maximum);
            else if (std::isfinite(maximum))
                allowed = QStringLiteral("at most %1").arg(settings_detail::valueText(maximum));
            else if (std::isfinite(minimum))
                allowed = QStringLiteral("at least %1").arg(settings_detail::valueText(minimum));
            if constexpr (settings_detail::isNarrowInteger<T>) {
                if (beyondType && !std::isfinite(minimum) && !std::isfinite(maximum))
                    allowed = settings_detail::rangeText(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
            }
            SettingsFileGuard::noteOutOfRange(path, stored.toString(), allowed);
            qWarning().noquote() << "[cnc_cfg]"
                                 << QStringLiteral("Value \"%1\" holds \"%2\", outside its range (%3); keeping its default")
                                        .arg(path, stored.toString().left(40), allowed);
            return;
        }
    }
    field = converted;
}

QStringList CncSettings::repeatedGroups(const QString &fileName)
{
    QFile file(fileName);
    if (fileName.isEmpty() || !file.open(QIODevice::ReadOnly))
        return {};
    QStringList seen;
    QStringList repeated;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (!line.startsWith(QLatin1Char('[')) || !line.endsWith(QLatin1Char(']')))
            continue;
        const QString name = line.mid(1, line.size() - 2).trimmed();
        if (seen.contains(name)) {
            if (!repeated.contains(name))
                repeated << name;
        } else {
            seen << name;
        }
    }
    return repeated;
}

void CncSettings::load()
{
    qDebug().noquote() << "[cnc_cfg] ======= Loading CNC config =========";
    qDebug().noquote() << "[cnc_cfg] CNC config file name:" << fileName();
    // A group written twice (two copies of a board's group pasted into one
    // file) is read as one, the later values over the earlier, and the next
    // save writes only that: the file is damaged, and said to be.
    for (const QString &name : repeatedGroups(fileName())) {
        qWarning().noquote() << "[cnc_cfg]"
                             << QStringLiteral("The group [%1] appears more than once; its values are merged").arg(name);
        m_fileGuard.noteFault(QCoreApplication::translate("SettingsDamage",
                                                          "the group [%1] appears more than once: the values of "
                                                          "its copies are merged, the later over the earlier")
                                  .arg(name),
                              {});
    }
    // Only a board's group is read: keys outside every group are nobody's,
    // and the next save drops them.
    QStringList outside;
    for (const QString &key : allKeys()) {
        if (!key.contains(QLatin1Char('/')))
            outside << key;
    }
    if (!outside.isEmpty()) {
        qWarning().noquote() << "[cnc_cfg]" << QStringLiteral("Keys outside any board's group are not read:") << outside;
        m_fileGuard.noteFault(QCoreApplication::translate("SettingsDamage",
                                                          "it holds keys outside any controller's group, which are "
                                                          "not read"),
                              outside);
    }
    const QStringList groups = childGroups();
    for (const QString &name : groups) {
        CncConfig &config = m_records[name];
        qDebug().noquote() << "[cnc_cfg] Parsing section" << name;
        beginGroup(name);
        loadGroup(config);
        endGroup();

        const ToolsTable &table = config.toolsTable;
        qDebug().noquote() << "[cnc_cfg]     toolsNumber =" << table.toolTableSize;
        for (int i = 0; i < table.tools.size(); ++i) {
            const ToolEntry &tool = table.tools.at(i);
            qDebug().noquote() << "[cnc_cfg]     tool" << QString::number(i + 1) + QLatin1Char(':') << tool.length
                               << tool.radius << QString::fromStdString(tool.position.toString()) << tool.description;
        }
    }
}

void CncSettings::loadGroup(CncConfig &config)
{
    const auto reader = [this](const QString &key, auto &field, const Range &range) {
        readInRange(key, field, range.minimum, range.maximum);
    };
    visitAtc(config.atcSettings, reader);
    visitMeasure(config.atcToolMeasure, reader);

    // "EMPTY" is what a save writes for a changer without a rotary axis; any
    // other text that names no axis is damage: a changer on B must not turn A
    // without a word.
    QString axis = config.atcSettings.atcRotaryAxis;
    read(kRotaryAxis, axis);
    if (!isAxisKey(axis) && contains(kRotaryAxis) && axis != QLatin1String("EMPTY")) {
        const QString path = group() + QLatin1Char('/') + kRotaryAxis;
        SettingsFileGuard::noteOutOfRange(path, axis, QStringLiteral("X, Y, Z, A, B or C"));
        qWarning().noquote() << "[cnc_cfg]"
                             << QStringLiteral("Value \"%1\" holds \"%2\", which names no axis; the axis is A")
                                    .arg(path, axis.left(40));
    }
    config.atcSettings.atcRotaryAxis = isAxisKey(axis) ? axis : QStringLiteral("A");

    // An id that is no uuid names no macro: the changer would find none.
    const auto readId = [this](const QString &key, QUuid &id) {
        QString text;
        read(key, text);
        if (text.isEmpty())
            return;
        id = QUuid(text);
        if (id.isNull()) {
            const QString path = group() + QLatin1Char('/') + key;
            SettingsFileGuard::noteUnreadable(path, text);
            qWarning().noquote() << "[cnc_cfg]"
                                 << QStringLiteral("Value \"%1\" holds \"%2\", which is no macro id").arg(path, text.left(40));
        }
    };
    readId(kAtcMacroId, config.atcSettings.atcMacroId);
    readId(kMeasureMacroId, config.atcToolMeasure.atcToolMeasureMacroId);

    loadTools(config.toolsTable);

    read(kSpindleToolKnown, config.spindleTool.known);
    read(kSpindleTool, config.spindleTool.tool);
    // A tool number below 0 names no tool: not known.
    if (config.spindleTool.tool < 0) {
        config.spindleTool.tool = 0;
        config.spindleTool.known = false;
    }
}

void CncSettings::loadTools(ToolsTable &table)
{
    // A negative size is no table and stays as it is; beyond the bound the
    // file is damaged, and its size is not a count to loop over.
    readInRange(kToolTableSize, table.toolTableSize, -std::numeric_limits<double>::infinity(), double(maxTools));
    table.tools.clear();
    if (table.toolTableSize <= 0)
        return;

    // The size is not trusted beyond the entries the file holds: a damaged
    // or hand-edited size must not make a table of millions of empty tools.
    static const QRegularExpression entryKey(
        QStringLiteral("^tool(\\d+)(Length|Raduis|PositionX|PositionY|PositionZ|PositionA|Description)$"));
    int highest = 0;
    beginGroup(kToolsGroup);
    const QStringList keys = allKeys();
    endGroup();
    for (const QString &key : keys) {
        const QRegularExpressionMatch match = entryKey.match(key);
        if (!match.hasMatch())
            continue;
        // Entries beyond the size are not read: they do not count.
        const int n = match.captured(1).toInt();
        if (n <= table.toolTableSize)
            highest = qMax(highest, n);
    }
    if (table.toolTableSize > highest) {
        qWarning().noquote() << "[cnc_cfg]"
                             << QStringLiteral("Tool table of \"%1\" says %2 tools but holds %3; %3 are read")
                                    .arg(group())
                                    .arg(table.toolTableSize)
                                    .arg(highest);
        table.toolTableSize = highest;
    }

    for (int n = 1; n <= table.toolTableSize; ++n) {
        const QStringList keys = toolKeys(n);
        ToolEntry entry;
        // Positions are kept as floats: a finite double may not be one.
        readInRange(keys.at(0), entry.length, kPosition.minimum, kPosition.maximum);
        readInRange(keys.at(1), entry.radius, kPosition.minimum, kPosition.maximum);
        for (int axis = 0; axis < 4; ++axis) {
            double coordinate = 0;
            readInRange(keys.at(2 + axis), coordinate, kPosition.minimum, kPosition.maximum);
            entry.position[axis] = float(coordinate);
        }
        read(keys.at(6), entry.description);
        table.tools << entry;
    }
}

bool CncSettings::save()
{
    const bool written = write();
    if (written) {
        m_failureTold = false;
        return true;
    }
    // Told once until a save succeeds again: the tool in the spindle is
    // saved at every change.
    if (!m_failureTold) {
        m_failureTold = true;
        if (AUserInterface *ui = AUserInterface::instance())
            ui->createDialog(nullptr, ADialog::Warning, QCoreApplication::translate("CncSettings", "Settings"),
                             QCoreApplication::translate("CncSettings",
                                                         "The controller's settings could not be written to %1 (the "
                                                         "disk may be full or the file read-only): the tool changer's "
                                                         "parameters, the tool table and the tool in the spindle are "
                                                         "not saved.")
                                 .arg(QDir::toNativeSeparators(fileName())),
                             {ADialog::Ok});
    }
    return false;
}

bool CncSettings::write()
{
    qDebug().noquote() << "[cnc_cfg] ======= Saving CNC config =========";
    qDebug().noquote() << "[cnc_cfg] CNC config file name:" << fileName();
    qDebug().noquote() << "[cnc_cfg] Keys:" << m_records.keys();
    m_fileGuard.keepUnread(fileName());

    clear();
    for (auto it = m_records.cbegin(); it != m_records.cend(); ++it) {
        if (it.key().isEmpty())
            continue;
        beginGroup(it.key());
        saveGroup(it.value());
        endGroup();
    }
    sync();
    return m_fileGuard.checkWritten(*this);
}

void CncSettings::saveGroup(const CncConfig &config)
{
    const auto writer = [this](const QString &key, const auto &field, const Range &) { setValue(key, field); };
    visitAtc(config.atcSettings, writer);
    visitMeasure(config.atcToolMeasure, writer);

    const QString &axis = config.atcSettings.atcRotaryAxis;
    setValue(kRotaryAxis, isAxisKey(axis) ? axis : QStringLiteral("EMPTY"));
    if (!config.atcSettings.atcMacroId.isNull())
        setValue(kAtcMacroId, config.atcSettings.atcMacroId.toString());
    if (!config.atcToolMeasure.atcToolMeasureMacroId.isNull())
        setValue(kMeasureMacroId, config.atcToolMeasure.atcToolMeasureMacroId.toString());

    // A size beyond the list is written as the list's length: there is
    // nothing to write for the missing entries.
    const ToolsTable &table = config.toolsTable;
    const int count = qMin(table.toolTableSize, table.tools.size());
    setValue(kToolTableSize, table.toolTableSize > table.tools.size() ? table.tools.size() : table.toolTableSize);
    for (int n = 1; n <= count; ++n) {
        const ToolEntry &entry = table.tools.at(n - 1);
        const QStringList keys = toolKeys(n);
        setValue(keys.at(0), entry.length);
        setValue(keys.at(1), entry.radius);
        for (int axis = 0; axis < 4; ++axis)
            setValue(keys.at(2 + axis), double(entry.position[axis]));
        setValue(keys.at(6), entry.description);
    }

    setValue(kSpindleToolKnown, config.spindleTool.known);
    setValue(kSpindleTool, config.spindleTool.tool);
}
