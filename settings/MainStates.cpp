/*
 * Connects the remembered interface state to the settings storage and keeps the recent-path lists
 * in order. load() expects the caller to have opened the group first: each bind() records that
 * group together with its key and then loads the stored value, so that a later save can return to
 * the same place. The recent files and height maps take another path: they are not bound here, and
 * both change through addRecent(), which works on a copy and hands the finished list back to the
 * attribute.
 */
#include "settings/MainStates.h"

namespace {
// The cap is applied in addRecent() alone, so it limits a list when an entry is added, not when
// the list is loaded or set directly.
constexpr int kMaxRecent = 5;
} // namespace

// The defaults come from the member initializers in the class, so a new object is usable at once
// and holds only those defaults until values are bound.
MainStates::MainStates() = default;

MainStates::~MainStates() = default;

// Must run with the target group already open on the storage, since bind() asks the storage for
// its current group at each call. Seven members are left out here: the two recent path lists,
// lastFolder, taskLastExtension, the two originalGrbl values and WindowGeometry.
void MainStates::load(SettingsStorage *storage)
{
    // The literal is the key in the stored settings. Changing it makes the next start look under a
    // new key, so the value a user had under the old one is no longer found.
    executorActiveOffset.bind(storage, QStringLiteral("executorActiveOffset"));
    consoleMinHeight.bind(storage, QStringLiteral("consoleMinHeight"));
    autoScroll.bind(storage, QStringLiteral("autoScroll"));
    // An override is two separate keys, a switch and a value. The value is kept while the switch
    // is off, so turning the override on again brings back the last number.
    feedOverride.bind(storage, QStringLiteral("feedOverride"));
    feedOverrideValue.bind(storage, QStringLiteral("feedOverrideValue"));
    rapidOverride.bind(storage, QStringLiteral("rapidOverride"));
    rapidOverrideValue.bind(storage, QStringLiteral("rapidOverrideValue"));
    spindleOverride.bind(storage, QStringLiteral("spindleOverride"));
    spindleOverrideValue.bind(storage, QStringLiteral("spindleOverrideValue"));
    thcRateOverride.bind(storage, QStringLiteral("thcRateOverride"));
    thcRateValue.bind(storage, QStringLiteral("thcRateValue"));
    thcMinFeedRateOverride.bind(storage, QStringLiteral("thcMinFeedRateOverride"));
    thcMinFeedRateValue.bind(storage, QStringLiteral("thcMinFeedRateValue"));
    thcMinHeightOverride.bind(storage, QStringLiteral("thcMinHeightOverride"));
    thcMinHeightValue.bind(storage, QStringLiteral("thcMinHeightValue"));
    thcMaxHeightOverride.bind(storage, QStringLiteral("thcMaxHeightOverride"));
    thcMaxHeightValue.bind(storage, QStringLiteral("thcMaxHeightValue"));
    splitProgram.bind(storage, QStringLiteral("splitProgram"));
    splitConsole.bind(storage, QStringLiteral("splitConsole"));
    splitGamepad.bind(storage, QStringLiteral("splitGamepad"));
    splitVertical.bind(storage, QStringLiteral("splitVertical"));
    heightmapBorderX.bind(storage, QStringLiteral("heightmapBorderX"));
    heightmapBorderY.bind(storage, QStringLiteral("heightmapBorderY"));
    heightmapBorderWidth.bind(storage, QStringLiteral("heightmapBorderWidth"));
    heightmapBorderHeight.bind(storage, QStringLiteral("heightmapBorderHeight"));
    heightmapBorderShow.bind(storage, QStringLiteral("heightmapBorderShow"));
    heightmapGridX.bind(storage, QStringLiteral("heightmapGridX"));
    heightmapGridY.bind(storage, QStringLiteral("heightmapGridY"));
    heightmapGridZTop.bind(storage, QStringLiteral("heightmapGridZTop"));
    heightmapGridZBottom.bind(storage, QStringLiteral("heightmapGridZBottom"));
    heightmapGridShow.bind(storage, QStringLiteral("heightmapGridShow"));
    heightmapCoordType.bind(storage, QStringLiteral("heightmapCoordType"));
    heightmapRefPointX.bind(storage, QStringLiteral("heightmapRefPointX"));
    heightmapRefPointY.bind(storage, QStringLiteral("heightmapRefPointY"));
    heightmapInterpolationStepX.bind(storage, QStringLiteral("heightmapInterpolationStepX"));
    heightmapInterpolationStepY.bind(storage, QStringLiteral("heightmapInterpolationStepY"));
    heightmapInterpolationType.bind(storage, QStringLiteral("heightmapInterpolationType"));
    heightmapInterpolationShow.bind(storage, QStringLiteral("heightmapInterpolationShow"));
    header.bind(storage, QStringLiteral("header"));
    perspective.bind(storage, QStringLiteral("perspective"));
    userCommandsPanel.bind(storage, QStringLiteral("userCommandsPanel"));
    heightmapPanel.bind(storage, QStringLiteral("heightmapPanel"));
    feedPanel.bind(storage, QStringLiteral("feedPanel"));
    revolvingAxisPanel.bind(storage, QStringLiteral("revolvingAxisPanel"));
    panelConsoleVisible.bind(storage, QStringLiteral("panelConsoleVisible"));
    panelLeftVisible.bind(storage, QStringLiteral("panelLeftVisible"));
    visualization.bind(storage, QStringLiteral("visualization"));
    revolvingAxisValue.bind(storage, QStringLiteral("revolvingAxisValue"));
    revolvingAxisWorkpieceDiameter.bind(storage, QStringLiteral("revolvingAxisWorkpieceDiameter"));
    revolvingAxisReductionGear.bind(storage, QStringLiteral("revolvingAxisReductionGear"));
    revolvingAxisMicrostepResolution.bind(storage, QStringLiteral("revolvingAxisMicrostepResolution"));
    revolvingAxisActivate.bind(storage, QStringLiteral("revolvingAxisActivate"));
    // Bound here like a plain setting, although it is a list. Nothing in this class limits its
    // length; the cap of five belongs to addRecent(), which is not called for it.
    recentCommands.bind(storage, QStringLiteral("recentCommands"));
    jogPanel.bind(storage, QStringLiteral("jogPanel"));
    jogSteps.bind(storage, QStringLiteral("jogSteps"));
    jogStepsRotary.bind(storage, QStringLiteral("jogStepsRotary"));
    jogStepXYZ.bind(storage, QStringLiteral("jogStepXYZ"));
    jogStepX.bind(storage, QStringLiteral("jogStepX"));
    jogStepY.bind(storage, QStringLiteral("jogStepY"));
    jogStepZ.bind(storage, QStringLiteral("jogStepZ"));
    jogStepA.bind(storage, QStringLiteral("jogStepA"));
    jogStepB.bind(storage, QStringLiteral("jogStepB"));
    jogStepC.bind(storage, QStringLiteral("jogStepC"));
    jogFeeds.bind(storage, QStringLiteral("jogFeeds"));
    jogFeedsRotary.bind(storage, QStringLiteral("jogFeedsRotary"));
    jogFeedXY.bind(storage, QStringLiteral("jogFeedXY"));
    jogFeedX.bind(storage, QStringLiteral("jogFeedX"));
    jogFeedY.bind(storage, QStringLiteral("jogFeedY"));
    jogFeedZ.bind(storage, QStringLiteral("jogFeedZ"));
    jogFeedA.bind(storage, QStringLiteral("jogFeedA"));
    jogFeedB.bind(storage, QStringLiteral("jogFeedB"));
    jogFeedC.bind(storage, QStringLiteral("jogFeedC"));
    spindleSpeed.bind(storage, QStringLiteral("spindleSpeed"));
    laserPower.bind(storage, QStringLiteral("laserPower"));
    spindlePanel.bind(storage, QStringLiteral("spindlePanel"));
    coordinatesWork.bind(storage, QStringLiteral("coordinatesWork"));
    lastFolderGrbl.bind(storage, QStringLiteral("lastFolderGrbl"));
    lastFolderCreateBackup.bind(storage, QStringLiteral("lastFolderCreateBackup"));
    lastFolderBaseBackup.bind(storage, QStringLiteral("lastFolderBaseBackup"));
    lastFolderRestoreBackup.bind(storage, QStringLiteral("lastFolderRestoreBackup"));
    remoteControlDevice.bind(storage, QStringLiteral("remoteControlDevice"));
    gamepadDevice.bind(storage, QStringLiteral("gamepadDevice"));
    taskList.bind(storage, QStringLiteral("taskList"));
}

// The result is ordered from oldest to newest, because addRecent() appends. A menu that shows the
// latest entry first has to walk it backwards.
QStringList MainStates::recentList(bool heightmaps) const
{
    return heightmaps ? recentHeightmaps.value() : recentFiles.value();
}

void MainStates::addRecentFile(const QString &path)
{
    addRecent(recentFiles, path);
}

void MainStates::addRecentHeightmap(const QString &path)
{
    addRecent(recentHeightmaps, path);
}

// Keeps the newest entry last and each path once. With a, b, c, d, e stored, adding b gives a, c,
// d, e, b and drops nothing; adding f makes six entries, so a goes and b, c, d, e, f remain.
void MainStates::addRecent(SettingsAttribute<QStringList> &list, const QString &path)
{
    // The edits are made on a copy, so the attribute never holds a half-finished list, such as one
    // with the path removed and not yet added again.
    QStringList copy = list.value();
    // Removing before appending is what turns a repeated path into a move. It also comes before
    // the size check, so reopening a file in a full list does not push out another one.
    copy.removeAll(path);
    copy.append(path);
    // One entry at most per call: a longer list loaded from the file shrinks
    // only as new entries come.
    if (copy.size() > kMaxRecent)
        copy.removeFirst();
    list.setValue(copy);
}
