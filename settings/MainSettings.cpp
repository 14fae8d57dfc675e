/*
 * Binds the program's settings to their keys in an INI file, reads them, writes them back, and
 * answers questions that combine several of them. The constructors leave compiled-in defaults in
 * place; load ties attributes to keys and then fetches the stored values, and save goes through
 * those same bindings, so a key is spelled out just once, in load. One file guard spans both: what
 * it notes while reading decides what is kept aside before the next save. The accessors further
 * down mostly choose between gantry and lathe attributes by way of isLathe, or turn a stored
 * number into a mask, a vector or a path.
 */
#include "settings/MainSettings.h"

#include "core/MainProvider.h"
#include "settings/WindowGeometryStore.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

namespace {
// rotaryAxisDirection hands out references to these three, so they have to outlive every caller; a
// vector local to the function would leave the reference dangling.
const QVector3D kUnitX(1, 0, 0);
const QVector3D kUnitY(0, 1, 0);
const QVector3D kUnitZ(0, 0, 1);
} // namespace

// The QObject base gets no parent, so no object tree deletes an instance: whoever creates one has
// to delete it.
MainSettings::MainSettings()
    : QObject(nullptr)
{
    setObjectName(QStringLiteral("MainSettings"));
}

// QObject cannot be copied, so the copy first builds a fresh object with defaults, whose
// attributes are constructed with the new object as owner, and then takes over the other's state
// through the MainStates base. Signal connections and the parent stay behind, and so does the
// guard: the copy starts with a new one that knows nothing of an earlier read.
MainSettings::MainSettings(const MainSettings &other)
    : MainSettings()
{
    MainStates::assign(static_cast<const MainStates &>(other));
}

// No save is made here, unlike in CncSettings: changes since the last save call are not written by
// this destructor.
MainSettings::~MainSettings() = default;

// applicationDirPath needs a living QCoreApplication and gives an empty string without one, so
// create, and load or save without a file name, belong after the application object is
// constructed.
QString MainSettings::settingsFilePath()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/settings.ini");
}

MainSettings *MainSettings::create()
{
    auto *settings = new MainSettings();
    settings->load();
    return settings;
}

MainSettings *MainSettings::createDefault()
{
    return new MainSettings();
}

// Goes through the copy constructor, so edits to the clone can be thrown away without touching
// this object. The caller owns the result.
MainSettings *MainSettings::clone() const
{
    return new MainSettings(*this);
}

// The order is fixed: open the guard, bind, fetch the values, close the guard. The Settings object
// lives only for this call while the bindings stay with the attributes, so its address must not be
// used after the return; save opens an object of its own. A new attribute needs a bind line here,
// before MainStates::load.
void MainSettings::load(const QString &fileName)
{
    Settings settings(fileName);
    m_fileGuard.beginRead(settings);

    // The group is open only while these three are bound, which puts their keys under "Syslog".
    // Without the endGroup below, the keys that follow would land in that group too and values
    // stored at the top level would no longer be found.
    settings.beginGroup(QStringLiteral("Syslog"));
    syslogEnable.bind(&settings, QStringLiteral("syslogEnable"));
    syslogMaxSize.bind(&settings, QStringLiteral("syslogMaxSize"));
    syslogSeverity.bind(&settings, QStringLiteral("syslogSeverity"));
    settings.endGroup();

    recentFiles.bind(&settings, QStringLiteral("recentFiles"));
    recentHeightmaps.bind(&settings, QStringLiteral("recentHeightmaps"));
    lastFolder.bind(&settings, QStringLiteral("lastFolder"));
    taskLastExtension.bind(&settings, QStringLiteral("taskLastExtension"));
    originalGrbl100Value.bind(&settings, QStringLiteral("originalGrbl100Value"));
    originalGrbl101Value.bind(&settings, QStringLiteral("originalGrbl101Value"));
    // The value read here lasts until save, which replaces it with the live geometries when a
    // WindowGeometryStore exists.
    WindowGeometry.bind(&settings, QStringLiteral("WindowGeometry"));
    connProtocol.bind(&settings, QStringLiteral("connProtocol"));
    port.bind(&settings, QStringLiteral("port"));
    baud.bind(&settings, QStringLiteral("baud"));
    tcpIP.bind(&settings, QStringLiteral("tcpIP"));
    tcpPort.bind(&settings, QStringLiteral("tcpPort"));
    connectTimeout.bind(&settings, QStringLiteral("connectTimeout"));
    advancedMode.bind(&settings, QStringLiteral("advancedMode"));
    gamepadControlWhenCollapsed.bind(&settings, QStringLiteral("gamepadControlWhenCollapsed"));
    gamepadDevice.bind(&settings, QStringLiteral("gamepadDevice"));
    remoteControlDevice.bind(&settings, QStringLiteral("remoteControlDevice"));
    allowWorkZeroChangeOnHold.bind(&settings, QStringLiteral("allowWorkZeroChangeOnHold"));
    moveOnHoldStep.bind(&settings, QStringLiteral("moveOnHoldStep"));
    autoLine.bind(&settings, QStringLiteral("autoLine"));
    gCodeSequentialMode.bind(&settings, QStringLiteral("gCodeSequentialMode"));
    gCodeCheckLimitsBeforeStart.bind(&settings, QStringLiteral("gCodeCheckLimitsBeforeStart"));
    showGcodeResult.bind(&settings, QStringLiteral("showGcodeResult"));
    gcodePauseBeforeNextTask.bind(&settings, QStringLiteral("gcodePauseBeforeNextTask"));
    radiusCompensation.bind(&settings, QStringLiteral("radiusCompensation"));
    macrosBeforeTaskStart.bind(&settings, QStringLiteral("macrosBeforeTaskStart"));
    macrosAfterTaskComplete.bind(&settings, QStringLiteral("macrosAfterTaskComplete"));
    macroBefore.bind(&settings, QStringLiteral("macroBefore"));
    macroAfter.bind(&settings, QStringLiteral("macroAfter"));
    queryStateTime.bind(&settings, QStringLiteral("queryStateTime"));
    units.bind(&settings, QStringLiteral("units"));
    machineType.bind(&settings, QStringLiteral("machineType"));
    machineFunction.bind(&settings, QStringLiteral("machineFunction"));
    latheSpindleType.bind(&settings, QStringLiteral("latheSpindleType"));
    latheRotaryAxis.bind(&settings, QStringLiteral("latheRotaryAxis"));
    latheTailstockAxis.bind(&settings, QStringLiteral("latheTailstockAxis"));
    latheCutterOppositeSide.bind(&settings, QStringLiteral("latheCutterOppositeSide"));
    linearAAxisType.bind(&settings, QStringLiteral("linearAAxisType"));
    linearDistanceAFromZAxis.bind(&settings, QStringLiteral("linearDistanceAFromZAxis"));
    // Axis A accepts 0 to 3, but B and C accept only RotaryTanBlade (3) and NoFunction (4). A
    // stored bAxisType of 0, which would be valid for A, is therefore out of range and read as
    // NoFunction.
    aAxisType.bind(&settings, QStringLiteral("aAxisType"));
    bAxisType.bind(&settings, QStringLiteral("bAxisType"));
    cAxisType.bind(&settings, QStringLiteral("cAxisType"));
    rotationHeightAxisA.bind(&settings, QStringLiteral("rotationHeightAxisA"));
    rotationLengthAxisA.bind(&settings, QStringLiteral("rotationLengthAxisA"));
    manualToolChangePositionX.bind(&settings, QStringLiteral("manualToolChangePositionX"));
    manualToolChangePositionY.bind(&settings, QStringLiteral("manualToolChangePositionY"));
    manualToolChangePositionZ.bind(&settings, QStringLiteral("manualToolChangePositionZ"));
    setSpindleRpmLimits.bind(&settings, QStringLiteral("setSpindleRpmLimits"));
    setLaserPowerLimits.bind(&settings, QStringLiteral("setLaserPowerLimits"));
    spindleSpeedMin.bind(&settings, QStringLiteral("spindleSpeedMin"));
    spindleSpeedMax.bind(&settings, QStringLiteral("spindleSpeedMax"));
    laserPowerMin.bind(&settings, QStringLiteral("laserPowerMin"));
    laserPowerMax.bind(&settings, QStringLiteral("laserPowerMax"));
    probeSearchRate.bind(&settings, QStringLiteral("probeSearchRate"));
    probeSearchDistance.bind(&settings, QStringLiteral("probeSearchDistance"));
    probePulloffDistance.bind(&settings, QStringLiteral("probePulloffDistance"));
    probeLocateRate.bind(&settings, QStringLiteral("probeLocateRate"));
    probePlateThickness.bind(&settings, QStringLiteral("probePlateThickness"));
    probeFixedPositionXY.bind(&settings, QStringLiteral("probeFixedPositionXY"));
    probeMachinePositionX.bind(&settings, QStringLiteral("probeMachinePositionX"));
    probeMachinePositionY.bind(&settings, QStringLiteral("probeMachinePositionY"));
    probeStartPositionZ.bind(&settings, QStringLiteral("probeStartPositionZ"));
    useProbeMacro.bind(&settings, QStringLiteral("useProbeMacro"));
    probeMacro.bind(&settings, QStringLiteral("probeMacro"));
    // The key lacks the "Gantry" of the member name, as does axisReturnCommand below. Changing the
    // string to match the member would miss the value in existing files, and the next save, which
    // clears the file first, would drop it.
    safePositionGantryCommand.bind(&settings, QStringLiteral("safePositionCommand"));
    safePositionLatheCommand.bind(&settings, QStringLiteral("safePositionLatheCommand"));
    axisReturnGantryCommand.bind(&settings, QStringLiteral("axisReturnCommand"));
    axisReturnLatheCommand.bind(&settings, QStringLiteral("axisReturnLatheCommand"));
    useHomePositionLimits.bind(&settings, QStringLiteral("useHomePositionLimits"));
    useToolHeightLimit.bind(&settings, QStringLiteral("useToolHeightLimit"));
    safePositionOnGcodeAbort.bind(&settings, QStringLiteral("safePositionOnGcodeAbort"));
    confirmZeroWork.bind(&settings, QStringLiteral("confirmZeroWork"));
    heightmapProbingFeed.bind(&settings, QStringLiteral("heightmapProbingFeed"));
    arcLength.bind(&settings, QStringLiteral("arcLength"));
    arcDegree.bind(&settings, QStringLiteral("arcDegree"));
    arcDegreeMode.bind(&settings, QStringLiteral("arcDegreeMode"));
    fps.bind(&settings, QStringLiteral("fps"));
    lineWidth.bind(&settings, QStringLiteral("lineWidth"));
    useDeprecatedGLWidget.bind(&settings, QStringLiteral("useDeprecatedGLWidget"));
    antialiasing.bind(&settings, QStringLiteral("antialiasing"));
    msaa.bind(&settings, QStringLiteral("msaa"));
    vsync.bind(&settings, QStringLiteral("vsync"));
    zBuffer.bind(&settings, QStringLiteral("zBuffer"));
    simplify.bind(&settings, QStringLiteral("simplify"));
    showG0Path.bind(&settings, QStringLiteral("showG0Path"));
    showWorkpieceBounds.bind(&settings, QStringLiteral("showWorkpieceBounds"));
    showLatheRotaryPath.bind(&settings, QStringLiteral("showLatheRotaryPath"));
    simplifyPrecision.bind(&settings, QStringLiteral("simplifyPrecision"));
    grayscaleSegments.bind(&settings, QStringLiteral("grayscaleSegments"));
    grayscaleSCode.bind(&settings, QStringLiteral("grayscaleSCode"));
    drawModeVectors.bind(&settings, QStringLiteral("drawModeVectors"));
    axesSizeRelative.bind(&settings, QStringLiteral("axesSizeRelative"));
    axesLengthAbsolute.bind(&settings, QStringLiteral("axesLengthAbsolute"));
    axesLengthRelative.bind(&settings, QStringLiteral("axesLengthRelative"));
    axesFontSizeRelative.bind(&settings, QStringLiteral("axesFontSizeRelative"));
    axesFontHeightAbsolute.bind(&settings, QStringLiteral("axesFontHeightAbsolute"));
    axesFontHeightRelative.bind(&settings, QStringLiteral("axesFontHeightRelative"));
    axesFontFamily.bind(&settings, QStringLiteral("axesFontFamily"));
    axesAxisASizeAuto.bind(&settings, QStringLiteral("axesAxisASizeAuto"));
    millType.bind(&settings, QStringLiteral("millType"));
    toolMIllAngle.bind(&settings, QStringLiteral("toolMIllAngle"));
    toolMillDiameter.bind(&settings, QStringLiteral("toolMillDiameter"));
    toolMillLength.bind(&settings, QStringLiteral("toolMillLength"));
    toolLaserSize.bind(&settings, QStringLiteral("toolLaserSize"));
    toolTangBladeSize.bind(&settings, QStringLiteral("toolTangBladeSize"));
    toolPlasmaSize.bind(&settings, QStringLiteral("toolPlasmaSize"));
    showProgramCommands.bind(&settings, QStringLiteral("showProgramCommands"));
    showUICommands.bind(&settings, QStringLiteral("showUICommands"));
    autoCompletion.bind(&settings, QStringLiteral("autoCompletion"));
    panelUserCommandsVisible.bind(&settings, QStringLiteral("panelUserCommandsVisible"));
    panelHeightmapVisible.bind(&settings, QStringLiteral("panelHeightmapVisible"));
    panelOverridingVisible.bind(&settings, QStringLiteral("panelOverridingVisible"));
    panelJogVisible.bind(&settings, QStringLiteral("panelJogVisible"));
    panelRevolvingAxisVisible.bind(&settings, QStringLiteral("panelRevolvingAxisVisible"));
    panelMacrosVisible.bind(&settings, QStringLiteral("panelMacrosVisible"));
    panelCoordSystemsVisible.bind(&settings, QStringLiteral("panelCoordSystemsVisible"));
    panelJogButtons.bind(&settings, QStringLiteral("panelJogButtons"));
    panelProbeVisible.bind(&settings, QStringLiteral("panelProbeVisible"));
    jogDiagonalButtonsVisible.bind(&settings, QStringLiteral("jogDiagonalButtonsVisible"));
    jogLatheSeparateXZStepFeed.bind(&settings, QStringLiteral("jogLatheSeparateXZStepFeed"));
    theme.bind(&settings, QStringLiteral("theme"));
    fontSize.bind(&settings, QStringLiteral("fontSize"));
    fontSizeCoordinates.bind(&settings, QStringLiteral("fontSizeCoordinates"));
    fontFamily.bind(&settings, QStringLiteral("fontFamily"));
    Colors.bind(&settings, QStringLiteral("Colors"));
    keyboardControl.bind(&settings, QStringLiteral("keyboardControl"));
    // Both masks are read whatever the machine type is, so switching between gantry and lathe
    // brings back the axes chosen for that machine.
    gantryShowAxis.bind(&settings, QStringLiteral("gantryShowAxis"));
    latheShowAxis.bind(&settings, QStringLiteral("latheShowAxis"));
    moveBordersOnSafeHeight.bind(&settings, QStringLiteral("moveBordersOnSafeHeight"));
    moveBordersFeedRate.bind(&settings, QStringLiteral("moveBordersFeedRate"));

    // Has to follow the binds, since an attribute without a key has nothing to be looked up by.
    // The same goes for savedKeys() in the next call.
    MainStates::load(&settings);
    m_fileGuard.finishRead(settings, savedKeys());
}

// Rewrites the file from the attributes: clearing first removes keys that no attribute holds any
// more. The result is the guard's verdict on the write.
bool MainSettings::save(const QString &fileName)
{
    // Without a store, as in a run that never made one, the geometry from the last load is written
    // back unchanged.
    if (WindowGeometryStore *store = WindowGeometryStore::instance())
        WindowGeometry.setValue(store->geometries());

    // Must run before the clear below: once the file is rewritten, the content that could not be
    // read is gone and can no longer be set aside.
    m_fileGuard.keepUnread(fileName);

    Settings settings(fileName);
    settings.clear();
    SettingsAttributeStorage::save(&settings);
    // QSettings writes lazily, so a failure shows in its status only after a sync; checking
    // earlier could report success for a file that was never written.
    settings.sync();
    return m_fileGuard.checkWritten(settings);
}

// The names are the lookup keys of color(), so they must match the callers letter for letter.
// Renaming an entry here makes color() return an empty text for the old name unless a stored map
// still holds it.
QMap<QString, QString> MainSettings::defaultColors()
{
    return {
        {QStringLiteral("ToolpathZMovement"), QStringLiteral("#ff0000")},
        {QStringLiteral("VisualizerBackground"), QStringLiteral("#31363b")},
        {QStringLiteral("ToolpathHighlight"), QStringLiteral("#9182e6")},
        {QStringLiteral("ToolpathStart"), QStringLiteral("#ff0000")},
        {QStringLiteral("ToolpathEnd"), QStringLiteral("#00ff00")},
        {QStringLiteral("VisualizerText"), QStringLiteral("#ffffff")},
        {QStringLiteral("MillingCutterColor"), QStringLiteral("#ffaa00")},
        {QStringLiteral("LaserColor"), QStringLiteral("#00aa00")},
        {QStringLiteral("TanBladeColor"), QStringLiteral("#aa007f")},
        {QStringLiteral("LaserBeamColor"), QStringLiteral("#ffff00")},
        {QStringLiteral("PlasmaTorchOffColor"), QStringLiteral("#007bff")},
        {QStringLiteral("PlasmaTorchOnColor"), QStringLiteral("#ffff00")},
        {QStringLiteral("Bounds"), QStringLiteral("#d1d1d1")},
        {QStringLiteral("WorkpieceBounds"), QStringLiteral("#aa55ff")},
        {QStringLiteral("ToolpathDrawn"), QStringLiteral("#00ffff")},
        {QStringLiteral("ToolpathNormal"), QStringLiteral("#c3c3c3")},
        {QStringLiteral("GCodeGrid"), QStringLiteral("#00ff00")},
        {QStringLiteral("HeightmapPointBase"), QStringLiteral("#ffff00")},
        {QStringLiteral("HeightmapMeasuredPoint"), QStringLiteral("#0000ff")},
        {QStringLiteral("HeightmapSelectedPoint"), QStringLiteral("#00ff00")},
        {QStringLiteral("HeightmapExcludedPoint"), QStringLiteral("#ff0000")},
        {QStringLiteral("inputLblCollor"), QStringLiteral("#0000ff")},
        {QStringLiteral("outputLblCollor"), QStringLiteral("#ff0000")},
    };
}

// CurrentMachineType (2) is not a machine but a placeholder, replaced by the stored type before
// the comparison. Any other value is taken as given, and whatever is not Lathe counts as gantry.
bool MainSettings::isLathe(int type) const
{
    if (type == CurrentMachineType)
        type = machineType.value();
    return type == machine::Lathe;
}

// By default a gantry gives 7 (X 1 + Y 2 + Z 4) and a lathe 5 (X 1 + Z 4).
int MainSettings::shownAxes() const
{
    return isLathe(CurrentMachineType) ? latheShowAxis.value() : gantryShowAxis.value();
}

// Changes the mask of the current machine type only; the other type keeps its own.
void MainSettings::setShownAxes(int mask)
{
    (isLathe(CurrentMachineType) ? latheShowAxis : gantryShowAxis).setValue(mask);
}

QString MainSettings::color(const QString &name) const
{
    return Colors.value().value(name);
}

// Returns the attribute itself rather than its text, so a caller can set it. The reference is tied
// to the type asked for: after machineType changes, one obtained with CurrentMachineType still
// points at the former machine's command.
SettingsAttribute<QString> &MainSettings::safePositionCommand(int type)
{
    return isLathe(type) ? safePositionLatheCommand : safePositionGantryCommand;
}

SettingsAttribute<QString> &MainSettings::axisReturnCommand(int type)
{
    return isLathe(type) ? axisReturnLatheCommand : axisReturnGantryCommand;
}

void MainSettings::setSafePositionCommand(const QString &text)
{
    safePositionCommand(CurrentMachineType).setValue(text);
}

void MainSettings::setAxisReturnCommand(const QString &text)
{
    axisReturnCommand(CurrentMachineType).setValue(text);
}

// "G21G90; G53G0Z0" gives "G21G90" and "G53G0Z0". Empty parts are kept, so "G21;;G90" gives three
// entries and an empty text gives one empty entry, never an empty list.
QStringList MainSettings::safePositionCommands() const
{
    const QString &text = isLathe(CurrentMachineType) ? safePositionLatheCommand.value() : safePositionGantryCommand.value();
    QStringList commands;
    const QStringList parts = text.split(QLatin1Char(';'), Qt::KeepEmptyParts, Qt::CaseSensitive);
    for (const QString &part : parts)
        commands << part.trimmed();
    return commands;
}

// An empty list means the option is off, which differs from the single empty entry that a blank
// command text yields when it is on.
QStringList MainSettings::abortSafePositionCommands() const
{
    return safePositionOnGcodeAbort.value() ? safePositionCommands() : QStringList();
}

// The unit depends on arcDegreeMode: degrees when it is set (5 by default), otherwise a length.
// Both ranges start at 0, and arcLength defaults to it, so a caller must not divide by the result
// unchecked.
double MainSettings::arcSegmentSize() const
{
    return arcDegreeMode.value() ? arcDegree.value() : arcLength.value();
}

bool MainSettings::axisAIsTangentialBlade() const
{
    return aAxisType.value() == RotaryTanBlade;
}

bool MainSettings::axisAIsNotTangentialBlade() const
{
    return !axisAIsTangentialBlade();
}

// The mask is 8 + 16 + 32 = 56, the bits of A, B and C. The default gantry mask 7 shares no bit
// with it, so the answer is false even with a blade selected; mask 15 leaves 8 and the axis type
// decides.
bool MainSettings::tangentialBladeActive() const
{
    constexpr int rotaryAxes = (1 << 3) | (1 << 4) | (1 << 5);
    return (shownAxes() & rotaryAxes) != 0 && axisAIsTangentialBlade();
}

const QVector3D &MainSettings::rotaryAxisADirection() const
{
    return rotaryAxisDirection(aAxisType.value());
}

// RotaryTanBlade and NoFunction fall to the default and get X as well, so the vector alone does
// not tell an axis turning about X from a blade.
const QVector3D &MainSettings::rotaryAxisDirection(RotaryAxisType type)
{
    switch (type) {
    case RotaryByY:
        return kUnitY;
    case RotaryByZ:
        return kUnitZ;
    default:
        return kUnitX;
    }
}

bool MainSettings::isPlasmaFunction() const
{
    return machineFunction.value() == 1;
}

// Blanks count only in the test: a name of spaces gives the folder, while any other name is joined
// untrimmed. With lastFolder "/jobs", "part.nc" becomes "/jobs/part.nc"; an absolute name comes
// back unchanged, because QDir::filePath does not prefix it.
QString MainSettings::lastFolderPath(const QString &fileName) const
{
    if (fileName.trimmed().isEmpty())
        return lastFolder.value();
    return QDir(lastFolder.value()).filePath(fileName);
}
