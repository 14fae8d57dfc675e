#pragma once

#include "core/machine/LatheSpindleType.h"
#include "core/machine/MachineDescriptor.h"
#include "settings/MainStates.h"

#include <QObject>
#include <QVector3D>

// The configuration of the desktop program: every user setting as a typed,
// observable attribute with a compiled-in default, kept in "settings.ini"
// beside the program. A number carries the range its widget offers (the
// two last arguments); a stored value outside it is read as the default and
// reported. Each member is named after its key; the two gantry
// command members carry "Gantry" in their names only because the accessors
// that choose between gantry and lathe hold the plain names.
class MainSettings : public QObject, public MainStates
{
    Q_OBJECT
public:
    enum ConnectionType : int { Serial = 0, TCP = 1 };
    Q_ENUM(ConnectionType)
    enum RotaryAxisType : int { RotaryByX = 0, RotaryByY = 1, RotaryByZ = 2, RotaryTanBlade = 3, NoFunction = 4 };
    Q_ENUM(RotaryAxisType)
    enum LinearTypeAxisA : int { DUP_Z_OFFSET_X = 0, DUP_Z_OFFSET_Y = 1 };
    Q_ENUM(LinearTypeAxisA)

    // Machine type argument of the accessors that choose by machine: the
    // current value of machineType.
    static constexpr int CurrentMachineType = 2;
    // The shortest status query period: shorter ones flood the link with
    // requests and starve everything else the board must answer.
    static constexpr int kMinStatusInterval = 20;
    // The mask of every axis, X to C.
    static constexpr int kAllAxes = 63;

    MainSettings();
    // A copy with the values and the key bindings of the other object.
    MainSettings(const MainSettings &other);
    MainSettings &operator=(const MainSettings &) = delete;
    ~MainSettings() override;

    static QString settingsFilePath();
    // A new object loaded from "settings.ini"; the caller owns it.
    static MainSettings *create();
    // A new object with the defaults and no key bindings; the caller owns it.
    static MainSettings *createDefault();
    MainSettings *clone() const;

    // Binds every attribute to its key and loads the stored values.
    void load() { load(settingsFilePath()); }
    void load(const QString &fileName);
    // Rewrites the whole file; false, with an error logged, when it could not
    // be written.
    bool save() { return save(settingsFilePath()); }
    bool save(const QString &fileName);

    static QMap<QString, QString> defaultColors();

    // Axis masks: bit 0 X, 1 Y, 2 Z, 3 A, 4 B, 5 C.
    int shownAxes() const;
    void setShownAxes(int mask);
    // The named colour, or an empty text.
    QString color(const QString &name) const;

    SettingsAttribute<QString> &safePositionCommand(int machineType);
    SettingsAttribute<QString> &axisReturnCommand(int machineType);
    void setSafePositionCommand(const QString &text);
    void setAxisReturnCommand(const QString &text);
    // The safe-position text of the current machine split at ";" and trimmed;
    // empty parts stay.
    QStringList safePositionCommands() const;
    QStringList abortSafePositionCommands() const;

    double arcSegmentSize() const;
    bool axisAIsTangentialBlade() const;
    bool axisAIsNotTangentialBlade() const;
    bool tangentialBladeActive() const;
    // The unit vector about which axis A turns.
    const QVector3D &rotaryAxisADirection() const;
    static const QVector3D &rotaryAxisDirection(RotaryAxisType type);
    bool isPlasmaFunction() const;
    bool vsyncEnabled() const { return vsync.value(); }
    // The name resolved against lastFolder; lastFolder itself for a blank name.
    QString lastFolderPath(const QString &fileName) const;

    SettingsAttribute<ConnectionType> connProtocol{this, Serial, Serial, TCP};
    SettingsAttribute<QString> port{this, QStringLiteral("COM1")};
    SettingsAttribute<int> baud{this, 115200, 1, 90000000};
    SettingsAttribute<QString> tcpIP{this, QString()};
    SettingsAttribute<int> tcpPort{this, 1030, 1, 65535};
    // Seconds an opening of the link may take before it is given up and
    // tried again: a board on the network answers a connect at once, an
    // address where nothing answers would otherwise hold the window at
    // "Connecting" for the system's minutes.
    SettingsAttribute<int> connectTimeout{this, 10, 1, 600};
    SettingsAttribute<bool> advancedMode{this, false};
    SettingsAttribute<bool> gamepadControlWhenCollapsed{this, false};
    // The name of the chosen gamepad ("No" when none was chosen).
    SettingsAttribute<QString> gamepadDevice{this, QString()};
    // The name of the chosen USB pendant, or empty.
    SettingsAttribute<QString> remoteControlDevice{this, QString()};
    SettingsAttribute<bool> allowWorkZeroChangeOnHold{this, false};
    SettingsAttribute<QString> moveOnHoldStep{this, QStringLiteral("0.01")};
    SettingsAttribute<bool> autoLine{this, true};
    SettingsAttribute<bool> gCodeSequentialMode{this, false};
    SettingsAttribute<bool> gCodeCheckLimitsBeforeStart{this, true};
    SettingsAttribute<bool> showGcodeResult{this, true};
    SettingsAttribute<bool> gcodePauseBeforeNextTask{this, true};
    SettingsAttribute<bool> radiusCompensation{this, false};
    SettingsAttribute<bool> macrosBeforeTaskStart{this, false};
    SettingsAttribute<bool> macrosAfterTaskComplete{this, false};
    SettingsAttribute<QString> macroBefore{this, QString()};
    SettingsAttribute<QString> macroAfter{this, QString()};
    SettingsAttribute<bool> syslogEnable{this, true};
    SettingsAttribute<int> syslogMaxSize{this, 50, 0, 200};
    SettingsAttribute<int> syslogSeverity{this, 1, 0, 4};
    SettingsAttribute<int> queryStateTime{this, 40, kMinStatusInterval, 9999};
    SettingsAttribute<int> units{this, 0, 0, 1};
    SettingsAttribute<machine::MachineType> machineType{this, machine::Gantry, machine::Gantry, machine::Lathe};
    SettingsAttribute<int> machineFunction{this, 0, 0, 1};
    SettingsAttribute<machine::LatheSpindleType> latheSpindleType{this, machine::VariableFrequencyDriver, machine::VariableFrequencyDriver, machine::StepMotor};
    SettingsAttribute<QString> latheRotaryAxis{this, QStringLiteral("A")};
    SettingsAttribute<QString> latheTailstockAxis{this, QString()};
    SettingsAttribute<bool> latheCutterOppositeSide{this, false};
    SettingsAttribute<LinearTypeAxisA> linearAAxisType{this, DUP_Z_OFFSET_X, DUP_Z_OFFSET_X, DUP_Z_OFFSET_Y};
    SettingsAttribute<double> linearDistanceAFromZAxis{this, 100.0, 0.0, 100000.0};
    SettingsAttribute<RotaryAxisType> aAxisType{this, RotaryByX, RotaryByX, RotaryTanBlade};
    SettingsAttribute<RotaryAxisType> bAxisType{this, NoFunction, RotaryTanBlade, NoFunction};
    SettingsAttribute<RotaryAxisType> cAxisType{this, NoFunction, RotaryTanBlade, NoFunction};
    SettingsAttribute<double> rotationHeightAxisA{this, 65.0, 0.0, 100000.0};
    SettingsAttribute<double> rotationLengthAxisA{this, 200.0, 0.0, 100000.0};
    SettingsAttribute<double> manualToolChangePositionX{this, 0.0, -100000.0, 100000.0};
    SettingsAttribute<double> manualToolChangePositionY{this, 0.0, -100000.0, 100000.0};
    SettingsAttribute<double> manualToolChangePositionZ{this, 0.0, -100000.0, 100000.0};
    SettingsAttribute<bool> setSpindleRpmLimits{this, false};
    SettingsAttribute<bool> setLaserPowerLimits{this, false};
    SettingsAttribute<int> spindleSpeedMin{this, 0, 0, 24000};
    SettingsAttribute<int> spindleSpeedMax{this, 24000, 0, 100000};
    SettingsAttribute<int> laserPowerMin{this, 0, 0, 24000};
    SettingsAttribute<int> laserPowerMax{this, 1000, 0, 100000};
    // Each above 0: a board refuses a probe at F0 (error:22), and one to
    // where it stands ("G38.2Z-0") means nothing.
    SettingsAttribute<int> probeSearchRate{this, 150, 1, 500};
    SettingsAttribute<double> probeSearchDistance{this, 50.0, 0.1, 300.0};
    SettingsAttribute<double> probePulloffDistance{this, 0.7, 0.1, 5.0};
    SettingsAttribute<int> probeLocateRate{this, 10, 1, 50};
    SettingsAttribute<double> probePlateThickness{this, 19.35, -100.0, 100.0};
    SettingsAttribute<bool> probeFixedPositionXY{this, false};
    SettingsAttribute<double> probeMachinePositionX{this, 0.0, -10000.0, 10000.0};
    SettingsAttribute<double> probeMachinePositionY{this, 0.0, -10000.0, 10000.0};
    SettingsAttribute<double> probeStartPositionZ{this, 0.0, -1000.0, 1000.0};
    SettingsAttribute<bool> useProbeMacro{this, false};
    SettingsAttribute<QString> probeMacro{this, QString()};
    SettingsAttribute<QString> safePositionGantryCommand{this, QStringLiteral("G21G90;G53G0Z0")};
    SettingsAttribute<QString> safePositionLatheCommand{this, QStringLiteral("G21G90;G53G0X0")};
    SettingsAttribute<QString> axisReturnGantryCommand{this, QStringLiteral("$J=G21G90X0Y0")};
    SettingsAttribute<QString> axisReturnLatheCommand{this, QStringLiteral("$J=G21G90X0Z0")};
    SettingsAttribute<bool> useHomePositionLimits{this, true};
    SettingsAttribute<bool> useToolHeightLimit{this, true};
    SettingsAttribute<bool> safePositionOnGcodeAbort{this, false};
    SettingsAttribute<bool> confirmZeroWork{this, false};
    SettingsAttribute<int> heightmapProbingFeed{this, 50, 1, 99999};
    SettingsAttribute<double> arcLength{this, 0.0, 0.0, 99.0};
    SettingsAttribute<double> arcDegree{this, 5.0, 0.0, 180.0};
    SettingsAttribute<bool> arcDegreeMode{this, true};
    SettingsAttribute<int> fps{this, 60, 1, 999};
    SettingsAttribute<double> lineWidth{this, 1.0, 0.0, 9.0};
    SettingsAttribute<bool> useDeprecatedGLWidget{this, true};
    SettingsAttribute<bool> antialiasing{this, true};
    SettingsAttribute<bool> msaa{this, true};
    SettingsAttribute<bool> vsync{this, false};
    SettingsAttribute<bool> zBuffer{this, true};
    SettingsAttribute<bool> simplify{this, false};
    SettingsAttribute<bool> showG0Path{this, true};
    SettingsAttribute<bool> showWorkpieceBounds{this, false};
    SettingsAttribute<bool> showLatheRotaryPath{this, false};
    SettingsAttribute<double> simplifyPrecision{this, 5.0, 0.0, 99.0};
    SettingsAttribute<bool> grayscaleSegments{this, true};
    SettingsAttribute<bool> grayscaleSCode{this, true};
    SettingsAttribute<bool> drawModeVectors{this, true};
    SettingsAttribute<bool> axesSizeRelative{this, false};
    SettingsAttribute<double> axesLengthAbsolute{this, 30.0, 0.0, 1000.0};
    SettingsAttribute<int> axesLengthRelative{this, 10, 0, 100};
    SettingsAttribute<bool> axesFontSizeRelative{this, true};
    SettingsAttribute<int> axesFontHeightAbsolute{this, 12, 0, 100};
    SettingsAttribute<int> axesFontHeightRelative{this, 30, 0, 100};
    SettingsAttribute<QString> axesFontFamily{this, QStringLiteral("Verdana")};
    SettingsAttribute<bool> axesAxisASizeAuto{this, false};
    SettingsAttribute<int> millType{this, 1, 0, 1};
    SettingsAttribute<double> toolMIllAngle{this, 19.0, 0.0, 180.0};
    SettingsAttribute<double> toolMillDiameter{this, 3.0, 0.0, 99.0};
    SettingsAttribute<double> toolMillLength{this, 17.0, 0.0, 999.0};
    SettingsAttribute<double> toolLaserSize{this, 10.0, 1.0, 99.0};
    SettingsAttribute<double> toolTangBladeSize{this, 10.0, 1.0, 99.0};
    SettingsAttribute<double> toolPlasmaSize{this, 10.0, 1.0, 99.0};
    SettingsAttribute<bool> showProgramCommands{this, true};
    SettingsAttribute<bool> showUICommands{this, true};
    SettingsAttribute<bool> autoCompletion{this, true};
    SettingsAttribute<bool> panelUserCommandsVisible{this, true};
    SettingsAttribute<bool> panelHeightmapVisible{this, true};
    SettingsAttribute<bool> panelOverridingVisible{this, true};
    SettingsAttribute<bool> panelJogVisible{this, true};
    SettingsAttribute<bool> panelRevolvingAxisVisible{this, false};
    SettingsAttribute<bool> panelMacrosVisible{this, true};
    SettingsAttribute<bool> panelCoordSystemsVisible{this, false};
    SettingsAttribute<int> panelJogButtons{this, 0, 0, 1};
    SettingsAttribute<bool> panelProbeVisible{this, false};
    SettingsAttribute<bool> jogDiagonalButtonsVisible{this, true};
    SettingsAttribute<bool> jogLatheSeparateXZStepFeed{this, false};
    SettingsAttribute<QString> theme{this, QStringLiteral("Dark Teal")};
    SettingsAttribute<int> fontSize{this, 11, 1, 999};
    SettingsAttribute<int> fontSizeCoordinates{this, 12, 1, 999};
    SettingsAttribute<QString> fontFamily{this, QStringLiteral("Verdana")};
    SettingsAttribute<QMap<QString, QString>> Colors{this, defaultColors()};
    SettingsAttribute<bool> keyboardControl{this, false};
    SettingsAttribute<int> gantryShowAxis{this, 7, 0, kAllAxes};
    SettingsAttribute<int> latheShowAxis{this, 5, 0, kAllAxes};
    SettingsAttribute<bool> moveBordersOnSafeHeight{this, true};
    // The index of the move-around dialog's feed, one of its seven.
    SettingsAttribute<int> moveBordersFeedRate{this, 0, 0, 6};

private:
    bool isLathe(int machineType) const;

    // The file whose content could not be read completely at load is kept
    // aside before the first save overwrites it.
    SettingsFileGuard m_fileGuard{"[settings]"};
};
