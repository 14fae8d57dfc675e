/*
 * Holds what the board reports about itself, filled in by separate setters. Several of them
 * normalise their input: counts are clamped, letters become bit masks, input names become lower
 * case. The setters emit nothing, so updateState() has to be called after them; it emits
 * stateChanged(true) once all five version texts have been replaced. reset() goes back to the
 * defaults the constructor uses and emits stateChanged(false) if the information had been
 * complete.
 */
#include "controller/CncInfo.h"

#include <QMetaEnum>
#include <QRegularExpression>

namespace controller {

namespace {
const QString undefinedText = QStringLiteral("Undefined");
const QString notSetText = QStringLiteral("Not set");
// The axis letters in identifier order.
const char axisLetters[] = "XYZABC";
} // namespace

CncInfo::CncInfo(QObject *parent)
    : QObject(parent)
{
    // The text members have no initialisers in the class. Left empty, they would differ from
    // "Undefined" and updateState() would take them as known.
    setDefaults();
}

void CncInfo::setDefaults()
{
    m_serialNumber = 0;
    m_deviceId = 0;
    m_deviceType = 0;
    m_version = undefinedText;
    m_firmwareVersion = undefinedText;
    m_revision = undefinedText;
    m_buildDate = undefinedText;
    m_buildTime = undefinedText;
    m_axesCount = 3;
    m_digitalOutputsCount = 1;
    m_digitalInputsCount = 1;
    // -1 means nothing was said about autosquaring. 0 means that no axis was named, and
    // hasAutosquaring() is true for it.
    m_autosquaringMask = -1;
    m_outputFeatures = 0;
    m_boardName = notSetText;
    m_boardSerial = notSetText;
    m_atc = false;
    m_ethernet = false;
    m_estop = false;
    m_plasma = false;
    m_options = 0;
    m_fwMajor = 0;
    m_fwMinor = 0;
    m_fwMicro = 0;
    m_initialized = false;
    m_controllerId = 0;
    m_adcChannelsCount = 0;
    m_encodersCount = 0;
    m_inputNames.clear();
}

void CncInfo::setSerialNumber(quint32 serial)
{
    m_serialNumber = serial;
    qDebug() << "[cnc_info]"
             << "Serial number:" << serial;
}

void CncInfo::setDeviceId(int id)
{
    const QMetaEnum e = QMetaEnum::fromType<CncInfoState::DeviceId>();
    // An id without a key, such as 8, is stored as 0, while the log line below shows the id as
    // received.
    m_deviceId = e.valueToKey(id) ? id : 0;
    qDebug() << "[cnc_info]"
             << "Model ID:" << id;
}

void CncInfo::setDeviceType(int id)
{
    m_deviceType = int(id == CncInfoState::PAX_16x16 ? CncInfoState::DeviceType::EXTENSION_BOARD
                                                   : CncInfoState::DeviceType::CONTROLLER);
}

QString CncInfo::modelName() const
{
    const char *key = QMetaEnum::fromType<CncInfoState::DeviceId>().valueToKey(m_deviceId);
    if (!key)
        return QString();
    QString name = QString::fromLatin1(key);
    if (m_deviceId != CncInfoState::NOT_INITIALIZED)
        name.replace(QLatin1Char('_'), QLatin1Char('-'));
    return name;
}

bool CncInfo::setFirmwareVersion(int major, int minor, int micro)
{
    m_fwMajor = major;
    m_fwMinor = minor;
    m_fwMicro = micro;
    m_firmwareVersion = QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(micro);
    // The version is stored even when it is too old. The first part that differs decides: 4.5.0
    // passes on its minor number, 4.4.39 fails on the last part, 4.4.40 itself passes.
    const FirmwareVersion &min = minFirmwareVersion;
    if (major != min.major)
        return major > min.major;
    if (minor != min.minor)
        return minor > min.minor;
    return micro >= min.micro;
}

void CncInfo::setAxesCount(int count)
{
    count = qMin(count, 6);
    m_axesCount = count <= 0 ? 1 : count;
}

bool CncInfo::isAxisAutosquared(int axis) const
{
    // All bits of -1 are set, so without the first test every axis would read as autosquared. The
    // bound of 30 keeps the shift below the sign bit.
    if (m_autosquaringMask == -1 || axis < 0 || axis > 30)
        return false;
    return (m_autosquaringMask >> axis) & 1;
}

void CncInfo::setAutosquaring(const QString &letters)
{
    // Starting from 0 drops the axes of an earlier call. "XY" gives 1 | 2 = 3, lower-case letters
    // do not count, and an empty text leaves 0, not -1.
    m_autosquaringMask = 0;
    for (int i = 0; i < 6; ++i) {
        if (letters.contains(QLatin1Char(axisLetters[i]), Qt::CaseSensitive))
            m_autosquaringMask |= 1 << i;
    }
}

void CncInfo::setInputs(const QString &text)
{
    bool ok = false;
    const int count = text.toInt(&ok, 10);
    // "4" sets the count and leaves the names as they are. An empty text is no number, so it
    // clears the names and sets the count to 0.
    if (ok)
        m_digitalInputsCount = count;
    else
        setInputNames(text);
}

void CncInfo::setInputNames(const QString &text)
{
    static const QRegularExpression inputName(QStringLiteral("[I][0-9]*"));
    m_inputNames.clear();
    int count = 0;
    auto it = inputName.globalMatch(text);
    while (it.hasNext()) {
        // Stored in lower case because hasInput() lowers its query. A repeated name is listed once
        // but counted again.
        addInputName(it.next().captured(0).toLower());
        ++count;
    }
    m_digitalInputsCount = count;
}

void CncInfo::addInputName(const QString &name)
{
    // The name is stored as given, so a direct caller has to pass lower case for hasInput() to
    // find it. The input count does not change.
    if (!m_inputNames.contains(name, Qt::CaseSensitive))
        m_inputNames.append(name);
}

bool CncInfo::hasInput(const QString &name) const
{
    return m_inputNames.contains(name.toLower(), Qt::CaseSensitive);
}

void CncInfo::setOutputFeatures(const QString &letters)
{
    const QString text = letters.trimmed().toUpper();
    const char features[] = "SRMF";
    // Each of the four bits is set or cleared, so a new text replaces the previous one: "SM" gives
    // 1 | 4 = 5.
    for (int bit = 0; bit < 4; ++bit) {
        if (text.contains(QLatin1Char(features[bit])))
            m_outputFeatures |= 1 << bit;
        else
            m_outputFeatures &= ~(1 << bit);
    }
}

QString CncInfo::boardKey() const
{
    return QStringLiteral("%1_%2").arg(m_boardName, m_boardSerial);
}

bool CncInfo::hasDoorInput() const
{
    return m_deviceId != CncInfoState::KORA_3A && m_deviceId != CncInfoState::KORA_3B;
}

bool CncInfo::updateState()
{
    // Later setter calls cannot undo completeness, and stateChanged(true) goes out once until
    // reset().
    if (m_initialized)
        return true;
    const bool complete = m_version != undefinedText && m_firmwareVersion != undefinedText
        && m_revision != undefinedText && m_buildDate != undefinedText && m_buildTime != undefinedText;
    if (complete != m_initialized) {
        m_initialized = complete;
        emit stateChanged(m_initialized);
    }
    return m_initialized;
}

void CncInfo::reset()
{
    // Read before setDefaults() clears the flag. The signal follows the defaults, so its receivers
    // already see them.
    const bool wasInitialized = m_initialized;
    setDefaults();
    if (wasInitialized)
        emit stateChanged(false);
}

void CncInfo::logSummary() const
{
    qDebug() << "[cnc_info]"
             << "CNC firmware version:   " << m_firmwareVersion;
    qDebug() << "[cnc_info]"
             << "CNC firmware revision:  " << m_revision;
    qDebug() << "[cnc_info]"
             << "CNC firmware build date:" << m_buildDate;
    qDebug() << "[cnc_info]"
             << "CNC firmware build time:" << m_buildTime;
    qDebug() << "[cnc_info]"
             << "CNC number of axis:     " << m_axesCount;
    qDebug() << "[cnc_info]"
             << "CNC autosquaring:       " << m_autosquaringMask;
    qDebug() << "[cnc_info]"
             << "CNC board name:         " << m_boardName;
    qDebug() << "[cnc_info]"
             << "CNC board serial:       " << m_boardSerial;
    qDebug() << "[cnc_info]"
             << "CNC ATC supported:      " << (m_atc ? "true" : "false");
    qDebug() << "[cnc_info]"
             << "CNC number of tools:    " << m_options;
}

} // namespace controller
