#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

namespace controller {

// The two enumerations of the board information, with their key names
// available at run time.
namespace CncInfoState {
Q_NAMESPACE

// The model id the board answers to "$459". There are no ids 8 and 9.
enum DeviceId {
    NOT_INITIALIZED = 0,
    KORA_3A = 1,
    LUNE_3A = 2,
    SERA_3A = 3,
    SERA_4B = 4,
    LUNE_3J = 5,
    SERA_3B = 6,
    KORA_3B = 7,
    SERA_4E = 10,
    SERA_6E = 11,
    PAX_16x16 = 12, // the extension board
};
Q_ENUM_NS(DeviceId)

// Scoped, because its first key shares the name of DeviceId's.
enum class DeviceType { NOT_INITIALIZED = 0, CONTROLLER = 1, EXTENSION_BOARD = 2 };
Q_ENUM_NS(DeviceType)

} // namespace CncInfoState

// What the board told about itself during the identification handshake.
class CncInfo : public QObject
{
    Q_OBJECT
public:
    struct FirmwareVersion
    {
        int major;
        int minor;
        int micro;
    };
    // The oldest firmware the program works with.
    static constexpr FirmwareVersion minFirmwareVersion{4, 4, 40};

    explicit CncInfo(QObject *parent = nullptr);

    quint32 serialNumber() const { return m_serialNumber; }
    void setSerialNumber(quint32 serial);

    int deviceId() const { return m_deviceId; }
    // Keeps the id when it is a known model, otherwise 0.
    void setDeviceId(int id);
    int deviceType() const { return m_deviceType; }
    // The extension board for model 12, a controller for everything else.
    void setDeviceType(int id);
    bool isExtensionBoard() const { return m_deviceType == int(CncInfoState::DeviceType::EXTENSION_BOARD); }
    // "SERA-4B", "PAX-16x16"; "NOT_INITIALIZED" for 0; empty for an unknown id.
    QString modelName() const;

    QString version() const { return m_version; }
    void setVersion(const QString &version) { m_version = version; }
    QString firmwareVersion() const { return m_firmwareVersion; }
    // Stores the version and tells whether it is at least minFirmwareVersion.
    bool setFirmwareVersion(int major, int minor, int micro);
    int firmwareMajor() const { return m_fwMajor; }
    int firmwareMinor() const { return m_fwMinor; }
    int firmwareMicro() const { return m_fwMicro; }
    QString revision() const { return m_revision; }
    void setRevision(const QString &revision) { m_revision = revision; }
    QString buildDate() const { return m_buildDate; }
    void setBuildDate(const QString &date) { m_buildDate = date; }
    QString buildTime() const { return m_buildTime; }
    void setBuildTime(const QString &time) { m_buildTime = time; }

    int axesCount() const { return m_axesCount; }
    // Keeps the count within 1..6.
    void setAxesCount(int count);
    bool hasAdditionalAxes() const { return m_axesCount > 3; }

    int autosquaringMask() const { return m_autosquaringMask; }
    bool hasAutosquaring() const { return m_autosquaringMask != -1; }
    bool isAxisAutosquared(int axis) const;
    // One bit per axis letter (X..C) found in the text.
    void setAutosquaring(const QString &letters);

    int digitalOutputsCount() const { return m_digitalOutputsCount; }
    void setDigitalOutputsCount(int count) { m_digitalOutputsCount = count; }
    int digitalInputsCount() const { return m_digitalInputsCount; }
    void setDigitalInputsCount(int count) { m_digitalInputsCount = count; }
    // A number sets the input count; anything else is read as input names.
    void setInputs(const QString &text);
    void setInputNames(const QString &text);
    void addInputName(const QString &name);
    bool hasInput(const QString &name) const;
    QStringList inputNames() const { return m_inputNames; }

    // Bits S 0, R 1, M 2, F 3 of the output letters.
    int outputFeatures() const { return m_outputFeatures; }
    void setOutputFeatures(const QString &letters);

    QString boardName() const { return m_boardName; }
    void setBoardName(const QString &name) { m_boardName = name; }
    QString boardSerial() const { return m_boardSerial; }
    void setBoardSerial(const QString &serial) { m_boardSerial = serial; }
    // "%1_%2" of board name and serial: the board's key in the configuration database.
    QString boardKey() const;

    bool hasAtc() const { return m_atc; }
    void setAtc(bool on) { m_atc = on; }
    bool hasEthernet() const { return m_ethernet; }
    void setEthernet(bool on) { m_ethernet = on; }
    bool hasEstop() const { return m_estop; }
    void setEstop(bool on) { m_estop = on; }
    bool hasPlasma() const { return m_plasma; }
    void setPlasma(bool on) { m_plasma = on; }
    // The number of tools.
    int options() const { return m_options; }
    void setOptions(int options) { m_options = options; }
    // KORA boards have no door input.
    bool hasDoorInput() const;

    int controllerId() const { return m_controllerId; }
    void setControllerId(int id) { m_controllerId = id; }
    int adcChannelsCount() const { return m_adcChannelsCount; }
    void setAdcChannelsCount(int count) { m_adcChannelsCount = count; }
    int encodersCount() const { return m_encodersCount; }
    void setEncodersCount(int count) { m_encodersCount = count; }
    int extBoardInputsCount() const { return 16; }
    int extBoardOutputsCount() const { return 16; }

    bool isInitialized() const { return m_initialized; }
    // Complete once all five version texts are known; stays so until reset.
    bool updateState();
    void reset();
    void logSummary() const;

signals:
    void stateChanged(bool initialized);

private:
    quint32 m_serialNumber = 0;
    int m_deviceId = 0;
    int m_deviceType = 0;
    QString m_version;
    QString m_firmwareVersion;
    QString m_revision;
    QString m_buildDate;
    QString m_buildTime;
    int m_axesCount = 3;
    int m_digitalOutputsCount = 1;
    int m_digitalInputsCount = 1;
    int m_autosquaringMask = -1;
    int m_outputFeatures = 0;
    QString m_boardName;
    QString m_boardSerial;
    bool m_atc = false;
    bool m_ethernet = false;
    bool m_estop = false;
    bool m_plasma = false;
    int m_options = 0;
    int m_fwMajor = 0;
    int m_fwMinor = 0;
    int m_fwMicro = 0;
    bool m_initialized = false;
    int m_controllerId = 0;
    int m_adcChannelsCount = 0;
    int m_encodersCount = 0;
    QStringList m_inputNames;

    void setDefaults();
};

} // namespace controller
