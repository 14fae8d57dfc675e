/*
 * Declares the remembered interface state as a set of attributes, each with its default and, where
 * one applies, its permitted range. An attribute is created with the object, takes its stored
 * value when it is bound, and is written back through the save() of the base class. Most are bound
 * by load(); the remaining ones need a bind from the main settings before they are saved. The jog
 * limits stand apart in their own namespace so that other code can use the same numbers as the
 * attributes.
 */
#pragma once

#include "settings/SettingsAttribute.h"

#include <QByteArray>
#include <QDir>
#include <QMap>
#include <QString>
#include <QStringList>

// The ranges of the jog panel's step and feed selectors: a step (mm or
// degrees; "~" is a continuous jog) and a feed (units per minute).
namespace jog_range {
// One limit serves both linear and rotary steps, so it applies to millimetres and degrees alike.
constexpr double maxStep = 10000.0;
// An int, unlike maxStep, which is why the feed attributes below convert it to double when they
// pass it as a bound.
constexpr int maxFeed = 100000;
// Stands where a number would otherwise be, so code that reads a step has to test for this text
// before converting it; "~" does not parse as a number.
inline QString continuous()
{
    return QStringLiteral("~");
}
} // namespace jog_range

// The remembered state of the user interface: recent files and folders,
// overrides, splitters, panels, jog lists and the rest. Stored with the main
// settings in "settings.ini"; each member is named after its key.
class MainStates : public SettingsAttributeStorage
{
public:
    MainStates();
    ~MainStates() override;

    // Binds the members that the main settings do not bind themselves, at
    // the storage's open group, loading each stored value.
    void load(SettingsStorage *storage);

    // A copy of the recent height maps (true) or program files (false).
    QStringList recentList(bool heightmaps) const;
    // Paths are compared as exact text, case included: "/work/a.nc" and "/work/A.nc" become two
    // entries, as do two spellings of the same file.
    void addRecentFile(const QString &path);
    void addRecentHeightmap(const QString &path);
    // Moves the path to the end of the list, dropping the oldest entry when
    // the list grows past five.
    static void addRecent(SettingsAttribute<QStringList> &list, const QString &path);

    // The pattern for the members below: the owning storage, the default, then optionally the
    // lowest and highest value. Passing this is possible here because the base class is fully
    // constructed before the members, and it is destroyed after them.
    SettingsAttribute<int> executorActiveOffset{this, 0};
    // Oldest entry first. Neither this list nor the next is bound by load().
    SettingsAttribute<QStringList> recentFiles{this, QStringList()};
    SettingsAttribute<QStringList> recentHeightmaps{this, QStringList()};
    // The default is the home folder of the user running the program, looked up when the object is
    // created.
    SettingsAttribute<QString> lastFolder{this, QDir::homePath()};
    SettingsAttribute<QString> taskLastExtension{this, QString()};
    SettingsAttribute<double> originalGrbl100Value{this, 0.0};
    SettingsAttribute<double> originalGrbl101Value{this, 0.0};
    // Holds a byte array for each name in a single setting, so a further name needs no new member.
    // Changing one entry means taking the map, editing it and setting the whole map again.
    SettingsAttribute<QMap<QString, QByteArray>> WindowGeometry{this, QMap<QString, QByteArray>()};
    SettingsAttribute<int> consoleMinHeight{this, 100};
    SettingsAttribute<bool> autoScroll{this, false};
    SettingsAttribute<bool> feedOverride{this, false};
    // A stored 250 lies outside 10 to 200; the out-of-range warning describes such a value as
    // replaced by the default, here 100.
    SettingsAttribute<int> feedOverrideValue{this, 100, 10, 200};
    SettingsAttribute<bool> rapidOverride{this, false};
    // The upper bound equals the default, so this override can only slow down, while the feed and
    // spindle overrides reach 200.
    SettingsAttribute<int> rapidOverrideValue{this, 100, 25, 100};
    SettingsAttribute<bool> spindleOverride{this, false};
    SettingsAttribute<int> spindleOverrideValue{this, 100, 50, 200};
    SettingsAttribute<bool> thcRateOverride{this, false};
    SettingsAttribute<int> thcRateValue{this, 50, 1, 200};
    SettingsAttribute<bool> thcMinFeedRateOverride{this, false};
    SettingsAttribute<int> thcMinFeedRateValue{this, 0, 0, 200};
    SettingsAttribute<bool> thcMinHeightOverride{this, false};
    // Each height is checked against its own fixed bounds only. These declarations do not compare
    // the minimum with the maximum, so code that uses both must not assume their order.
    SettingsAttribute<double> thcMinHeightValue{this, -10.0, -100000.0, 100000.0};
    SettingsAttribute<bool> thcMaxHeightOverride{this, false};
    SettingsAttribute<double> thcMaxHeightValue{this, 100.0, -100000.0, 100000.0};
    // The four splitter states are raw bytes with no range to check. The default is an empty
    // array, so code that restores a layout must cope with having none yet.
    SettingsAttribute<QByteArray> splitProgram{this, QByteArray()};
    SettingsAttribute<QByteArray> splitConsole{this, QByteArray()};
    SettingsAttribute<QByteArray> splitGamepad{this, QByteArray()};
    SettingsAttribute<QByteArray> splitVertical{this, QByteArray()};
    SettingsAttribute<double> heightmapBorderX{this, 0.0, -99999.999, 99999.999};
    SettingsAttribute<double> heightmapBorderY{this, 0.0, -99999.999, 99999.999};
    SettingsAttribute<double> heightmapBorderWidth{this, 1.0, -99999.999, 99999.999};
    SettingsAttribute<double> heightmapBorderHeight{this, 1.0, -99999.999, 99999.999};
    SettingsAttribute<bool> heightmapBorderShow{this, false};
    SettingsAttribute<double> heightmapGridX{this, 1.0, 2.0, 1000.0};
    SettingsAttribute<double> heightmapGridY{this, 1.0, 2.0, 1000.0};
    SettingsAttribute<double> heightmapGridZTop{this, 1.0, -99999.999, 99999.999};
    SettingsAttribute<double> heightmapGridZBottom{this, -1.0, -99999.999, 99999.999};
    SettingsAttribute<bool> heightmapGridShow{this, false};
    // Just 0 and 1 are in range; a further coordinate type needs a higher upper bound as well.
    SettingsAttribute<int> heightmapCoordType{this, 0, 0, 1};
    SettingsAttribute<double> heightmapRefPointX{this, 0.0, -99999.999, 99999.999};
    SettingsAttribute<double> heightmapRefPointY{this, 0.0, -99999.999, 99999.999};
    SettingsAttribute<double> heightmapInterpolationStepX{this, 1.0, 2.0, 1000.0};
    SettingsAttribute<double> heightmapInterpolationStepY{this, 1.0, 2.0, 1000.0};
    // Both bounds are 0, which leaves 0 as the single value in range. Adding another type means
    // raising the last argument too.
    SettingsAttribute<int> heightmapInterpolationType{this, 0, 0, 0};
    SettingsAttribute<bool> heightmapInterpolationShow{this, false};
    SettingsAttribute<QByteArray> header{this, QByteArray()};
    SettingsAttribute<bool> perspective{this, true};
    SettingsAttribute<bool> userCommandsPanel{this, true};
    SettingsAttribute<bool> heightmapPanel{this, true};
    SettingsAttribute<bool> feedPanel{this, true};
    SettingsAttribute<bool> revolvingAxisPanel{this, true};
    SettingsAttribute<bool> panelConsoleVisible{this, false};
    SettingsAttribute<bool> panelLeftVisible{this, true};
    SettingsAttribute<bool> visualization{this, true};
    // These four revolving axis settings are kept as text without bounds, even those whose
    // defaults look like numbers, so whoever calculates with them must parse and check the text
    // first.
    SettingsAttribute<QString> revolvingAxisValue{this, QStringLiteral("Y")};
    SettingsAttribute<QString> revolvingAxisWorkpieceDiameter{this, QStringLiteral("1")};
    SettingsAttribute<QString> revolvingAxisReductionGear{this, QStringLiteral("0")};
    SettingsAttribute<QString> revolvingAxisMicrostepResolution{this, QStringLiteral("400")};
    SettingsAttribute<bool> revolvingAxisActivate{this, false};
    SettingsAttribute<QStringList> recentCommands{this, QStringList()};
    SettingsAttribute<bool> jogPanel{this, true};
    // The entries are text so that "~" can stand beside the numbers. It is passed as an extra
    // permitted word because the bounds 0 to maxStep cannot cover something that is not a number.
    NumberTextAttribute<QStringList> jogSteps{this, QStringList{QStringLiteral("~"), QStringLiteral("0.01"), QStringLiteral("0.1"), QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("10"), QStringLiteral("100")}, 0.0, jog_range::maxStep, {jog_range::continuous()}};
    NumberTextAttribute<QStringList> jogStepsRotary{this, QStringList{QStringLiteral("~"), QStringLiteral("0.1"), QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("45"), QStringLiteral("90"), QStringLiteral("180"), QStringLiteral("360")}, 0.0, jog_range::maxStep, {jog_range::continuous()}};
    // The selected step is stored apart from the list of choices, and nothing here ties the two
    // together: editing jogSteps does not change a selection that has left the list.
    NumberTextAttribute<QString> jogStepXYZ{this, QStringLiteral("~"), 0.0, jog_range::maxStep, {jog_range::continuous()}};
    NumberTextAttribute<QString> jogStepX{this, QStringLiteral("~"), 0.0, jog_range::maxStep, {jog_range::continuous()}};
    NumberTextAttribute<QString> jogStepY{this, QStringLiteral("~"), 0.0, jog_range::maxStep, {jog_range::continuous()}};
    NumberTextAttribute<QString> jogStepZ{this, QStringLiteral("~"), 0.0, jog_range::maxStep, {jog_range::continuous()}};
    NumberTextAttribute<QString> jogStepA{this, QStringLiteral("~"), 0.0, jog_range::maxStep, {jog_range::continuous()}};
    NumberTextAttribute<QString> jogStepB{this, QStringLiteral("~"), 0.0, jog_range::maxStep, {jog_range::continuous()}};
    NumberTextAttribute<QString> jogStepC{this, QStringLiteral("~"), 0.0, jog_range::maxStep, {jog_range::continuous()}};
    // No extra word is passed for feeds, so "~" is a choice for steps only and a feed has to be a
    // number.
    NumberTextAttribute<QStringList> jogFeeds{this, QStringList{QStringLiteral("100"), QStringLiteral("500"), QStringLiteral("1000"), QStringLiteral("2000"), QStringLiteral("3000"), QStringLiteral("5000"), QStringLiteral("12000")}, 0.0, double(jog_range::maxFeed)};
    NumberTextAttribute<QStringList> jogFeedsRotary{this, QStringList{QStringLiteral("360"), QStringLiteral("720"), QStringLiteral("1440"), QStringLiteral("2880"), QStringLiteral("5760")}, 0.0, double(jog_range::maxFeed)};
    NumberTextAttribute<QString> jogFeedXY{this, QStringLiteral("12000"), 0.0, double(jog_range::maxFeed)};
    NumberTextAttribute<QString> jogFeedX{this, QStringLiteral("12000"), 0.0, double(jog_range::maxFeed)};
    NumberTextAttribute<QString> jogFeedY{this, QStringLiteral("12000"), 0.0, double(jog_range::maxFeed)};
    // Z starts at 2000, well below the 12000 of X and Y; both numbers are among the default
    // jogFeeds.
    NumberTextAttribute<QString> jogFeedZ{this, QStringLiteral("2000"), 0.0, double(jog_range::maxFeed)};
    NumberTextAttribute<QString> jogFeedA{this, QStringLiteral("360"), 0.0, double(jog_range::maxFeed)};
    NumberTextAttribute<QString> jogFeedB{this, QStringLiteral("12000"), 0.0, double(jog_range::maxFeed)};
    NumberTextAttribute<QString> jogFeedC{this, QStringLiteral("12000"), 0.0, double(jog_range::maxFeed)};
    SettingsAttribute<int> spindleSpeed{this, 100, 0, 100000};
    SettingsAttribute<int> laserPower{this, 100, 0, 100000};
    SettingsAttribute<bool> spindlePanel{this, true};
    SettingsAttribute<bool> coordinatesWork{this, false};
    // Each of these four tasks remembers its own folder, so browsing in one does not move the
    // starting point of the others.
    SettingsAttribute<QString> lastFolderGrbl{this, QDir::homePath()};
    SettingsAttribute<QString> lastFolderCreateBackup{this, QDir::homePath()};
    SettingsAttribute<QString> lastFolderBaseBackup{this, QDir::homePath()};
    SettingsAttribute<QString> lastFolderRestoreBackup{this, QDir::homePath()};
    SettingsAttribute<QString> remoteControlDevice{this, QString()};
    SettingsAttribute<QString> gamepadDevice{this, QString()};
    SettingsAttribute<bool> taskList{this, true};
};
