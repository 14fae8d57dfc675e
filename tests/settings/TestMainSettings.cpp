/*
 * Tests MainSettings through real "settings.ini" files: what load() accepts, what save() writes
 * and what the accessors answer. QTest calls init() before each test function and each data row,
 * so every run starts with an empty temporary directory that path() points into. Most file tests
 * write bytes, load them, compare members with expected values, then save and read the file back
 * through QSettings, raw bytes or a second MainSettings. Damage found while loading is gathered in
 * a list shared by the whole process; SettingsDamage::takeReports() returns and empties it, so
 * tests that count reports drain it before they load.
 */
#include "core/MainProvider.h"
#include "settings/MainSettings.h"
#include "settings/ui/WindowGeometryManager.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTest>

#include <limits>
#include <memory>

namespace {
// Every key of the general section of "settings.ini".
const QStringList kGeneralKeys{
    "executorActiveOffset", "recentFiles", "recentHeightmaps", "lastFolder", "taskLastExtension",
    "originalGrbl100Value", "originalGrbl101Value", "consoleMinHeight", "autoScroll", "feedOverride",
    "feedOverrideValue", "rapidOverride", "rapidOverrideValue", "spindleOverride", "spindleOverrideValue",
    "thcRateOverride", "thcRateValue", "thcMinFeedRateOverride", "thcMinFeedRateValue",
    "thcMinHeightOverride", "thcMinHeightValue", "thcMaxHeightOverride", "thcMaxHeightValue", "splitProgram",
    "splitConsole", "splitGamepad", "splitVertical", "heightmapBorderX", "heightmapBorderY",
    "heightmapBorderWidth", "heightmapBorderHeight", "heightmapBorderShow", "heightmapGridX",
    "heightmapGridY", "heightmapGridZTop", "heightmapGridZBottom", "heightmapGridShow", "heightmapCoordType",
    "heightmapRefPointX", "heightmapRefPointY", "heightmapInterpolationStepX", "heightmapInterpolationStepY",
    "heightmapInterpolationType", "heightmapInterpolationShow", "header", "perspective", "userCommandsPanel",
    "heightmapPanel", "feedPanel", "revolvingAxisPanel", "panelConsoleVisible", "panelLeftVisible",
    "visualization", "revolvingAxisValue", "revolvingAxisWorkpieceDiameter", "revolvingAxisReductionGear",
    "revolvingAxisMicrostepResolution", "revolvingAxisActivate", "recentCommands", "jogPanel", "jogSteps",
    "jogStepsRotary", "jogStepXYZ", "jogStepX", "jogStepY", "jogStepZ", "jogStepA", "jogStepB", "jogStepC",
    "jogFeeds", "jogFeedsRotary", "jogFeedXY", "jogFeedX", "jogFeedY", "jogFeedZ", "jogFeedA", "jogFeedB",
    "jogFeedC", "spindleSpeed", "laserPower", "spindlePanel", "coordinatesWork", "lastFolderGrbl",
    "lastFolderCreateBackup", "lastFolderBaseBackup", "lastFolderRestoreBackup", "remoteControlDevice",
    "gamepadDevice", "taskList", "connProtocol", "port", "baud", "tcpIP", "tcpPort", "connectTimeout", "advancedMode",
    "gamepadControlWhenCollapsed", "allowWorkZeroChangeOnHold", "moveOnHoldStep", "autoLine",
    "gCodeSequentialMode", "gCodeCheckLimitsBeforeStart", "showGcodeResult", "gcodePauseBeforeNextTask",
    "radiusCompensation", "macrosBeforeTaskStart", "macrosAfterTaskComplete", "macroBefore", "macroAfter",
    "queryStateTime", "units", "machineType", "machineFunction", "latheSpindleType", "latheRotaryAxis",
    "latheTailstockAxis", "latheCutterOppositeSide", "linearAAxisType", "linearDistanceAFromZAxis",
    "aAxisType", "bAxisType", "cAxisType", "rotationHeightAxisA", "rotationLengthAxisA",
    "manualToolChangePositionX", "manualToolChangePositionY", "manualToolChangePositionZ",
    "setSpindleRpmLimits", "setLaserPowerLimits", "spindleSpeedMin", "spindleSpeedMax", "laserPowerMin",
    "laserPowerMax", "probeSearchRate", "probeSearchDistance", "probePulloffDistance", "probeLocateRate",
    "probePlateThickness", "probeFixedPositionXY", "probeMachinePositionX", "probeMachinePositionY",
    "probeStartPositionZ", "useProbeMacro", "probeMacro", "safePositionCommand", "safePositionLatheCommand",
    "axisReturnCommand", "axisReturnLatheCommand", "useHomePositionLimits", "useToolHeightLimit",
    "safePositionOnGcodeAbort", "confirmZeroWork", "heightmapProbingFeed", "arcLength", "arcDegree",
    "arcDegreeMode", "fps", "lineWidth", "useDeprecatedGLWidget", "antialiasing", "msaa", "vsync", "zBuffer",
    "simplify", "showG0Path", "showWorkpieceBounds", "showLatheRotaryPath", "simplifyPrecision",
    "grayscaleSegments", "grayscaleSCode", "drawModeVectors", "axesSizeRelative", "axesLengthAbsolute",
    "axesLengthRelative", "axesFontSizeRelative", "axesFontHeightAbsolute", "axesFontHeightRelative",
    "axesFontFamily", "axesAxisASizeAuto", "millType", "toolMIllAngle", "toolMillDiameter", "toolMillLength",
    "toolLaserSize", "toolTangBladeSize", "toolPlasmaSize", "showProgramCommands", "showUICommands",
    "autoCompletion", "panelUserCommandsVisible", "panelHeightmapVisible", "panelOverridingVisible",
    "panelJogVisible", "panelRevolvingAxisVisible", "panelMacrosVisible", "panelCoordSystemsVisible",
    "panelJogButtons", "panelProbeVisible", "jogDiagonalButtonsVisible", "jogLatheSeparateXZStepFeed",
    "theme", "fontSize", "fontSizeCoordinates", "fontFamily", "keyboardControl", "gantryShowAxis",
    "latheShowAxis", "moveBordersOnSafeHeight", "moveBordersFeedRate",
};

// The services the main settings reach when they save.
class FakeProvider : public MainProvider
{
public:
    // No base is offered, so the code reached by the save in saveTakesWindowGeometryFromManager()
    // has to get by without one.
    SettingsBase *settingsBase() const override { return nullptr; }
    MainSettings *mainSettings() const override { return settings; }
    // The return type differs from the member's: the manager is handed out through its
    // WindowGeometryStore base.
    WindowGeometryStore *windowGeometryManager() const override { return manager; }

    // Both pointers are borrowed and stay null until a test sets them. The objects live on the
    // test's stack.
    MainSettings *settings = nullptr;
    WindowGeometryManager *manager = nullptr;
};

// Lets two key lists be compared without regard to their order, while a missing, extra or doubled
// key still shows. The list is taken by value, so sorting leaves the caller's list as it was.
QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}
} // namespace

// The private slots are the tests, run by QTest in the order declared here. A slot whose name ends
// in _data fills the table for the slot of the same name, which then runs once per row.
class TestMainSettings : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void membersInOrder();
    void freshStartWritesEveryKeyWithDefaults_data();
    void freshStartWritesEveryKeyWithDefaults();
    void unknownKeysDropUnknownColoursStay();
    void foreignFileRoundTrips();
    void textsBeyondTheBmpSurviveASave();
    void malformedFileKeepsWhatCanBeRead();
    void damagedFileIsKeptAndReported_data();
    void damagedFileIsKeptAndReported();
    void valuesOutsideTheirRangeTakeTheirDefaults_data();
    void valuesOutsideTheirRangeTakeTheirDefaults();
    void jogTextsOutsideTheirRangeTakeTheirDefaults_data();
    void jogTextsOutsideTheirRangeTakeTheirDefaults();
    void unwritableFileIsReported();
    void saveTakesWindowGeometryFromManager();
    void cloneSavesSameKeys();
    void burstOfChangesSignalsOnce();
    void shownAxesFollowMachineType();
    void safePositionCommands_data();
    void safePositionCommands();
    void commandsChosenByMachineType();
    void arcAndAxisAccessors();
    void rotaryAxisDirection_data();
    void rotaryAxisDirection();
    void colorAndLastFolderPath_data();
    void colorAndLastFolderPath();

private:
    // Usable only once init() has created m_dir, so a _data slot can't rely on it.
    QString path(const QString &name = QStringLiteral("settings.ini")) const { return m_dir->filePath(name); }
    // Held by pointer so that init() can replace it: assigning a new directory destroys the one of
    // the previous run.
    std::unique_ptr<testsupport::TempDir> m_dir;
};

// Gives each run its own directory, so that a settings.ini or .bak file left by one row can't
// change the outcome of the next. When the check fails, QTest doesn't go on to the test function.
void TestMainSettings::init()
{
    m_dir = std::make_unique<testsupport::TempDir>();
    QVERIFY(m_dir->isValid());
}

// Pins the order in which the members are registered, which attributes() exposes. A setting that
// is added, removed or moved shows up here, and a new key of the general section has to go into
// kGeneralKeys as well.
void TestMainSettings::membersInOrder()
{
    MainSettings settings;
    const QList<Attribute *> &members = settings.attributes();
    QCOMPARE(members.size(), 216);
    // The cast is needed because QCOMPARE wants both sides to have the same type, while the
    // member's address has the type of its own attribute class.
    QCOMPARE(members.first(), static_cast<Attribute *>(&settings.executorActiveOffset));
    QCOMPARE(members.at(89), static_cast<Attribute *>(&settings.taskList));
    QCOMPARE(members.at(90), static_cast<Attribute *>(&settings.connProtocol));
    QCOMPARE(members.last(), static_cast<Attribute *>(&settings.moveBordersFeedRate));
    // The Syslog members stand between macroAfter and queryStateTime. In kGeneralKeys these two
    // are neighbours, since the Syslog keys are saved in a section of their own.
    QCOMPARE(members.indexOf(&settings.syslogEnable), members.indexOf(&settings.macroAfter) + 1);
    QCOMPARE(members.indexOf(&settings.queryStateTime), members.indexOf(&settings.syslogSeverity) + 1);
    QCOMPARE(settings.metaObject()->className(), "MainSettings");
}

// Each row names one key and the text that a save of untouched settings must give it. A key with a
// slash is looked up in that section, as "Syslog/syslogMaxSize"; one without is looked up in the
// general section.
void TestMainSettings::freshStartWritesEveryKeyWithDefaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("connProtocol") << "connProtocol" << "0";
    QTest::newRow("port") << "port" << "COM1";
    QTest::newRow("baud") << "baud" << "115200";
    QTest::newRow("tcpPort") << "tcpPort" << "1030";
    QTest::newRow("connectTimeout") << "connectTimeout" << "10";
    QTest::newRow("queryStateTime") << "queryStateTime" << "40";
    QTest::newRow("syslogEnable") << "Syslog/syslogEnable" << "true";
    QTest::newRow("syslogMaxSize") << "Syslog/syslogMaxSize" << "50";
    QTest::newRow("syslogSeverity") << "Syslog/syslogSeverity" << "1";
    QTest::newRow("safePositionCommand") << "safePositionCommand" << "G21G90;G53G0Z0";
    QTest::newRow("axisReturnCommand") << "axisReturnCommand" << "$J=G21G90X0Y0";
    QTest::newRow("axisReturnLatheCommand") << "axisReturnLatheCommand" << "$J=G21G90X0Z0";
    QTest::newRow("bAxisType") << "bAxisType" << "4";
    QTest::newRow("probePlateThickness") << "probePlateThickness" << "19.35";
    QTest::newRow("theme") << "theme" << "Dark Teal";
    QTest::newRow("gantryShowAxis") << "gantryShowAxis" << "7";
    QTest::newRow("latheShowAxis") << "latheShowAxis" << "5";
    QTest::newRow("moveBordersFeedRate") << "moveBordersFeedRate" << "0";
    // The only row whose text depends on the machine: the default folder is the home directory of
    // the user running the tests.
    QTest::newRow("lastFolder") << "lastFolder" << QDir::homePath();
    QTest::newRow("jogFeedZ") << "jogFeedZ" << "2000";
    QTest::newRow("visualizer background") << "Colors/VisualizerBackground" << "#31363b";
    QTest::newRow("output label") << "Colors/outputLblCollor" << "#ff0000";
}

// Loads from a path where no file exists, saves, and checks the file twice: the complete set of
// its keys, then the text of the row's key. The whole round trip is repeated for each row.
void TestMainSettings::freshStartWritesEveryKeyWithDefaults()
{
    QFETCH(QString, key);
    QFETCH(QString, text);
    MainSettings settings;
    settings.load(path());
    QVERIFY(!QFile::exists(path())); // loading writes nothing
    // createDefault() returns a raw pointer that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<MainSettings> defaults(MainSettings::createDefault());
    QVERIFY(settings.equals(*defaults));
    QVERIFY(settings.save(path()));

    QSettings file(path(), QSettings::IniFormat);
    file.setIniCodec("UTF-8");
    // QSettings shows the [General] section as the root, so it isn't among the groups. No
    // WindowGeometry group appears either, as there is no geometry to save yet.
    QCOMPARE(sorted(file.childGroups()), QStringList({"Colors", "Syslog"}));
    // At the root, childKeys() leaves out the keys inside Syslog and Colors, so only the general
    // section is compared here.
    QCOMPARE(sorted(file.childKeys()), sorted(kGeneralKeys));
    file.beginGroup(QStringLiteral("Syslog"));
    QCOMPARE(sorted(file.childKeys()), QStringList({"syslogEnable", "syslogMaxSize", "syslogSeverity"}));
    file.endGroup();
    file.beginGroup(QStringLiteral("Colors"));
    QCOMPARE(sorted(file.childKeys()), sorted(MainSettings::defaultColors().keys()));
    QCOMPARE(file.childKeys().size(), 23);
    // The group must be closed before the lookups below. Inside it, "port" would be looked up as
    // "Colors/port" and come back empty.
    file.endGroup();
    QCOMPARE(file.value(key).toString(), text);
    QCOMPARE(file.value(QStringLiteral("jogSteps")).toStringList(), QStringList({"~", "0.01", "0.1", "1", "5", "10", "100"}));

    // Read back, the file gives the defaults again.
    MainSettings again;
    again.load(path());
    QVERIFY(again.equals(*defaults));
}

// Two rules for names the program doesn't define: an unknown key of the general section is gone
// after a save, whereas an unknown colour is loaded, can be asked for and is written back.
void TestMainSettings::unknownKeysDropUnknownColoursStay()
{
    // syslogMaxSize stands in the wrong section on purpose. Its 5 must not reach the member, which
    // belongs to [Syslog] and isn't set there.
    QVERIFY(m_dir->write(QStringLiteral("settings.ini"),
                         "[General]\nmystery=1\nsyslogMaxSize=5\nport=COM4\n"
                         "[Syslog]\nsyslogSeverity=3\n"
                         "[Colors]\nVisualizerBackground=#000000\nCustom=#123456\n"));
    MainSettings settings;
    settings.load(path());
    QCOMPARE(settings.syslogMaxSize.value(), 50); // not read from the general section
    QCOMPARE(settings.syslogSeverity.value(), 3);
    QCOMPARE(settings.port.value(), QStringLiteral("COM4"));
    QCOMPARE(settings.color(QStringLiteral("VisualizerBackground")), QStringLiteral("#000000"));
    QCOMPARE(settings.color(QStringLiteral("Custom")), QStringLiteral("#123456"));
    // Colours missing from the file keep their defaults: the loaded entries are laid over the
    // default map and don't replace it.
    QCOMPARE(settings.color(QStringLiteral("ToolpathEnd")), QStringLiteral("#00ff00"));
    // The 23 default colours plus Custom. VisualizerBackground replaces an existing entry and adds
    // nothing to the count.
    QCOMPARE(settings.Colors.value().size(), 24);
    // An unknown name gives an empty string, not a fallback colour.
    QCOMPARE(settings.color(QStringLiteral("NoSuchColour")), QString());

    QVERIFY(settings.save(path()));
    QSettings file(path(), QSettings::IniFormat);
    QVERIFY(!file.contains(QStringLiteral("mystery")));
    QVERIFY(!file.contains(QStringLiteral("syslogMaxSize")));
    QCOMPARE(file.value(QStringLiteral("Syslog/syslogMaxSize")).toInt(), 50);
    QCOMPARE(file.value(QStringLiteral("Colors/Custom")).toString(), QStringLiteral("#123456"));
}

// Loads a file with features the program's own fresh file lacks, checks what each becomes in
// memory, then saves and loads again to show that nothing known was lost on the way.
void TestMainSettings::foreignFileRoundTrips()
{
    // Written by another installation: CRLF, a section unknown here, text
    // beyond ASCII, empty lists and window geometries.
    const QByteArray foreign =
        "[General]\r\n"
        "port=/dev/tty\xc3\x9c" "SB0\r\n"
        "lastFolder=/home/\xd0\xbc\xd0\xb0\xd1\x88\xd0\xb8\xd0\xbd\xd0\xb0\r\n"
        "recentFiles=@Invalid()\r\n"
        "recentCommands=@Invalid()\r\n"
        "jogSteps=@Invalid()\r\n"
        "jogFeeds=10, 20\r\n"
        "connProtocol=1\r\n"
        "tcpIP=10.0.0.7\r\n"
        "queryStateTime=250\r\n"
        "probePlateThickness=20.5\r\n"
        "machineType=1\r\n"
        "splitProgram=@ByteArray(\\0\\x1\\xff)\r\n"
        "\r\n"
        "[Foreign]\r\nwhatever=1\r\n\r\n"
        "[Syslog]\r\nsyslogEnable=false\r\n\r\n"
        "[WindowGeometry]\r\nfrmMain=@ByteArray(geo)\r\n";
    QVERIFY(m_dir->write(QStringLiteral("settings.ini"), foreign));
    MainSettings first;
    first.load(path());
    QCOMPARE(first.port.value(), QString::fromUtf8("/dev/tty\xc3\x9c" "SB0"));
    QCOMPARE(first.lastFolder.value(), QString::fromUtf8("/home/\xd0\xbc\xd0\xb0\xd1\x88\xd0\xb8\xd0\xbd\xd0\xb0"));
    QCOMPARE(first.recentFiles.value(), QStringList());
    QCOMPARE(first.jogSteps.value(), QStringList()); // saved empty, not the default steps
    // An unquoted comma makes a list, and the blank after it doesn't become part of the second
    // entry.
    QCOMPARE(first.jogFeeds.value(), QStringList({"10", "20"}));
    QCOMPARE(first.connProtocol.value(), MainSettings::TCP);
    QCOMPARE(first.queryStateTime.value(), 250);
    QCOMPARE(first.probePlateThickness.value(), 20.5);
    QCOMPARE(first.machineType.value(), machine::Lathe);
    QCOMPARE(first.syslogEnable.value(), false);
    // The length is given because the data starts with a zero byte. Built from the literal alone,
    // the array would end there and be empty.
    QCOMPARE(first.splitProgram.value(), QByteArray("\x00\x01\xff", 3));
    QCOMPARE(first.WindowGeometry.value().value(QStringLiteral("frmMain")), QByteArray("geo"));

    QVERIFY(first.save(path()));
    const QByteArray written = m_dir->read(QStringLiteral("settings.ini"));
    // The folder is written as plain UTF-8 bytes, not as escape sequences, so the file stays
    // readable in an editor.
    QVERIFY(written.contains("/home/\xd0\xbc\xd0\xb0\xd1\x88\xd0\xb8\xd0\xbd\xd0\xb0"));
    // An empty list is still written as a key of its own. If the key were left out, the next load
    // would take the default, and a jog step list the user had emptied would fill up again.
    QVERIFY(written.contains("recentFiles=@Invalid()"));
    QVERIFY(written.contains("jogSteps=@Invalid()"));
    // A section the program doesn't know isn't carried over, unlike an unknown entry within
    // [Colors].
    QVERIFY(!written.contains("[Foreign]"));
    MainSettings second;
    second.load(path());
    QVERIFY(second.equals(first));
}

// Covers characters that need two UTF-16 units in a QString, in a plain text, in a list and inside
// a font name. Code that converts unit by unit would tear such a pair apart.
void TestMainSettings::textsBeyondTheBmpSurviveASave()
{
    // Four UTF-8 bytes for one character, U+1F600. It lies above U+FFFF, so the QString holds it
    // as a surrogate pair and has a size of 2.
    const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");
    MainSettings first;
    first.load(path());
    first.lastFolder.setValue(QStringLiteral("/jobs/%1").arg(face));
    first.recentFiles.setValue(QStringList{QStringLiteral("/jobs/%1.nc").arg(face), QStringLiteral("/jobs/b.nc")});
    first.fontFamily.setValue(QStringLiteral("Symbols %1").arg(face));
    QVERIFY(first.save(path()));
    // Looks at the raw bytes first: a save and a load that garbled the text in matching ways would
    // pass the comparison of members further down.
    QVERIFY(m_dir->read(QStringLiteral("settings.ini")).contains(QStringLiteral("/jobs/%1").arg(face).toUtf8()));

    // Loaded from a copy: Qt answers a path it wrote itself from memory.
    QVERIFY(QFile::copy(path(), path(QStringLiteral("copy.ini"))));
    MainSettings second;
    second.load(path(QStringLiteral("copy.ini")));
    QCOMPARE(second.lastFolder.value(), first.lastFolder.value());
    QCOMPARE(second.recentFiles.value(), first.recentFiles.value());
    QCOMPARE(second.fontFamily.value(), first.fontFamily.value());
}

// Follows one damaged file through three loads: the damaged file itself, the file rewritten by a
// save, and the same damage once more while the first backup still exists.
void TestMainSettings::malformedFileKeepsWhatCanBeRead()
{
    // Two faults at once: "fast" is no int, and the header of the colours section lacks its
    // closing bracket. The keys around baud are sound and must be read.
    const QByteArray broken = "[General]\nport=COM7\nbaud=fast\nqueryStateTime=100\n[Colors\nBounds=#010101\n";
    QVERIFY(m_dir->write(QStringLiteral("settings.ini"), broken));
    // Empties the shared list first, as reports of earlier tests would otherwise be counted below.
    SettingsDamage::takeReports();
    MainSettings settings;
    // The expected messages have to be announced before the load that causes them. QTest also
    // fails the test if an announced message doesn't come, so these lines check that each warning
    // is given.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[settings\\].*could not be read completely")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[settings\\].*\"baud\" can't be read as int")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[settings\\].*kept as .*settings.ini.bak")));
    settings.load(path());
    QCOMPARE(settings.port.value(), QStringLiteral("COM7"));
    // Only the value that can't be read falls back to its default; port before it and
    // queryStateTime after it come from the file.
    QCOMPARE(settings.baud.value(), 115200);
    QCOMPARE(settings.queryStateTime.value(), 100);
    // Kept at once, before anything rewrites it.
    QCOMPARE(m_dir->read(QStringLiteral("settings.ini.bak")), broken);
    // One report per damaged file, although two things were wrong with it.
    QCOMPARE(SettingsDamage::takeReports().size(), 1);

    // Saving replaces the damaged content with complete settings, so the next load needs no
    // announced warnings.
    QVERIFY(settings.save(path()));
    MainSettings again;
    again.load(path());
    QCOMPARE(again.port.value(), QStringLiteral("COM7"));
    QCOMPARE(again.baud.value(), 115200);
    QCOMPARE(again.queryStateTime.value(), 100);
    // The rewritten file is sound: nothing more is kept or reported.
    QVERIFY(SettingsDamage::takeReports().isEmpty());
    // A second backup here would mean that the sound file had been taken for a damaged one.
    QVERIFY(!QFileInfo::exists(m_dir->filePath(QStringLiteral("settings.ini.1.bak"))));

    // An earlier copy is never overwritten.
    QVERIFY(m_dir->write(QStringLiteral("settings.ini"), broken));
    // Announced again because an expectation is used up by the message it matches. The last
    // pattern now wants the numbered name, since settings.ini.bak is taken.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("could not be read completely")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("can't be read as int")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("kept as .*settings.ini.1.bak")));
    MainSettings third;
    third.load(path());
    QCOMPARE(m_dir->read(QStringLiteral("settings.ini.bak")), broken);
    QCOMPARE(m_dir->read(QStringLiteral("settings.ini.1.bak")), broken);
    // Drains the report of the third load, so that it isn't left in the shared list for a later
    // test.
    SettingsDamage::takeReports();
}

// Builds the damaged files from one the program has just written, so the rows keep matching the
// real layout when settings are added. An empty reason marks the row that must load without a
// report.
void TestMainSettings::damagedFileIsKeptAndReported_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QStringList>("reset"); // among the report's list

    // A file the program wrote, as a base for the damaged ones.
    testsupport::TempDir dir;
    // A directory of its own, because QTest runs a _data slot before init(): m_dir is then null or
    // still belongs to the test before.
    const QString file = dir.filePath(QStringLiteral("settings.ini"));
    MainSettings written;
    written.load(file); // binds the keys; there is no file yet
    // Values other than the defaults, so that the test can tell a port read from the file (2000)
    // from one that was reset (1030).
    written.tcpPort.setValue(2000);
    written.port.setValue(QStringLiteral("COM9"));
    written.save(file);
    QFile whole(file);
    whole.open(QIODevice::ReadOnly);
    const QByteArray complete = whole.readAll();

    QTest::newRow("sound file") << complete << QString() << QStringList();
    // A copy to change; complete stays as written for the rows below.
    QByteArray badPort = complete;
    badPort.replace("tcpPort=2000", "tcpPort=notaport");
    QTest::newRow("value of the wrong kind") << badPort << "values of the wrong kind"
                                             << QStringList{"tcpPort (\"notaport\")"};
    // Cut short while it was written: the keys after the cut are lost.
    const int cut = complete.indexOf("tcpIP=") + 3;
    QTest::newRow("cut short") << complete.left(cut) << "it was cut short" << QStringList{"tcpIP", "tcpPort"};
    // Bytes that aren't settings at all. Here port is lost too, whereas the cut file still has it.
    QTest::newRow("garbage") << QByteArray("\x7f\x45\x4c\x46 [[[ binary\n[Colors\n\x01\x02=\n")
                             << "could not be read completely" << QStringList{"port", "tcpPort"};
}

// Checks the whole path of a damaged file: the report with its reason and reset keys, the backup
// beside the file, the values in memory and the text shown to the user.
void TestMainSettings::damagedFileIsKeptAndReported()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, reason);
    QFETCH(QStringList, reset);

    QVERIFY(m_dir->write(QStringLiteral("settings.ini"), content));
    // Must come before the load: the counts below hold only if the list starts empty.
    SettingsDamage::takeReports();
    testsupport::MessageCapture log;
    MainSettings settings;
    settings.load(path());
    const QList<SettingsDamage> reports = SettingsDamage::takeReports();
    const QString copy = m_dir->filePath(QStringLiteral("settings.ini.bak"));
    if (reason.isEmpty()) {
        QVERIFY(reports.isEmpty());
        QVERIFY(!QFileInfo::exists(copy));
        // 2000 proves that the file was really read; settings left at their defaults would hold
        // 1030.
        QCOMPARE(settings.tcpPort.value(), 2000);
        return;
    }
    QCOMPARE(reports.size(), 1);
    const SettingsDamage &damage = reports.first();
    QCOMPARE(damage.file, path());
    QVERIFY2(damage.reason.contains(reason), qPrintable(damage.reason));
    // The row names just some of the reset keys, so each is looked for in the report's list and
    // the two lists aren't compared as a whole. The cut file, for one, can lose further keys after
    // tcpPort.
    for (const QString &entry : reset)
        QVERIFY2(damage.reset.contains(entry), qPrintable(damage.reset.join(QStringLiteral(", "))));
    // What was read stays.
    if (reset.contains(QStringLiteral("tcpIP")))
        QVERIFY(!damage.reset.contains(QStringLiteral("port")));
    // The old content is kept beside the file, whatever happens next.
    QCOMPARE(damage.keptAs, copy);
    // Compared byte by byte with what was written, so a copy made from the parsed and repaired
    // settings would fail.
    QCOMPARE(m_dir->read(QStringLiteral("settings.ini.bak")), content);
    // Holds for each damaged row: the port is unreadable, behind the cut or lost in the garbage,
    // and in all three cases the default is taken.
    QCOMPARE(settings.tcpPort.value(), 1030);
    // The message names the file, the reason, what was reset and the copy.
    const QString message = SettingsDamage::message(reports);
    // Paths are compared in the form of the platform, with backslashes on Windows, because that is
    // how the message shows them. The report itself keeps the path as it was given to load().
    for (const QString &part : {QDir::toNativeSeparators(path()), reason, damage.reset.first(), QDir::toNativeSeparators(copy)})
        QVERIFY2(message.contains(part), qPrintable(message));
}

namespace {

// The number a member of the settings holds, by its key.
// A settings file of a port and the one value.
QByteArray fileWith(const QString &key, const QString &stored)
{
    // The port line is a witness: tests can check that one bad value doesn't spoil its neighbours.
    // For "fps" and "0" the file is the section header, "port=COM4" and "fps=0". Both texts go in
    // with one arg() call, so a percent sign in the first is not taken for a placeholder of the
    // second.
    return QStringLiteral("[General]\nport=COM4\n%1=%2\n").arg(key, stored).toUtf8();
}

// Finds the member by the key it is bound to and returns its value as a double, so that one test
// can cover ints, decimals and enums. Each value type is a separate BaseAttribute class and needs
// its own cast. Keys are bound by load(), so the settings must have been loaded.
double numberOf(const MainSettings &s, const QString &key)
{
    for (Attribute *attribute : s.attributes()) {
        // Not every attribute has to be a saved one; for the others the cast gives null and the
        // loop goes on.
        const auto *saved = dynamic_cast<const SavedAttribute *>(attribute);
        if (!saved || saved->boundKey() != key)
            continue;
        if (auto *i = dynamic_cast<const BaseAttribute<int> *>(attribute))
            return i->value();
        if (auto *d = dynamic_cast<const BaseAttribute<double> *>(attribute))
            return d->value();
        if (auto *m = dynamic_cast<const BaseAttribute<machine::MachineType> *>(attribute))
            return m->value();
        if (auto *a = dynamic_cast<const BaseAttribute<MainSettings::RotaryAxisType> *>(attribute))
            return a->value();
        if (auto *c = dynamic_cast<const BaseAttribute<MainSettings::ConnectionType> *>(attribute))
            return c->value();
    }
    // Reached for an unknown key, or for a type without a cast above. NaN matches none of the
    // finite values in the table, so a misspelt key fails the row.
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace

// Each row stores one number and gives the value that must be held afterwards. The text in allowed
// is the range as the report words it. Rows at a limit and just outside it, such as 20 and 19 for
// the status period, fix the limits as inclusive.
void TestMainSettings::valuesOutsideTheirRangeTakeTheirDefaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<double>("expected");
    QTest::addColumn<QString>("allowed"); // empty: taken, nothing reported

    // The values a new user met: a poll period of 0 flooded the board with
    // status requests, the others were taken without a word.
    QTest::newRow("status period 0") << "queryStateTime" << "0" << 40.0 << "20 to 9999";
    QTest::newRow("status period below") << "queryStateTime" << "19" << 40.0 << "20 to 9999";
    QTest::newRow("status period at its lowest") << "queryStateTime" << "20" << 20.0 << "";
    QTest::newRow("machine type 999") << "machineType" << "999" << 0.0 << "0 to 1";
    QTest::newRow("lathe") << "machineType" << "1" << 1.0 << "";
    QTest::newRow("fps 0") << "fps" << "0" << 60.0 << "1 to 999";
    QTest::newRow("tcp port 70000") << "tcpPort" << "70000" << 1030.0 << "1 to 65535";
    QTest::newRow("tcp port at its highest") << "tcpPort" << "65535" << 65535.0 << "";
    QTest::newRow("axis A type 99") << "aAxisType" << "99" << 0.0 << "0 to 3";
    // The range belongs to the single member, not to the enum: 0 is valid for aAxisType but not
    // for bAxisType, although both hold a rotary axis type.
    QTest::newRow("axis B rotary by X") << "bAxisType" << "0" << 4.0 << "3 to 4";
    QTest::newRow("negative feed override") << "feedOverrideValue" << "-5" << 100.0 << "10 to 200";
    // The default of 1 lies outside the allowed 2 to 1000. A rejected value still becomes 1, and
    // the row below shows that a stored 1 is accepted without a report.
    QTest::newRow("height map grid of a billion") << "heightmapGridX" << "1e9" << 1.0 << "2 to 1000";
    // A default older than its widget's range is what the program wrote.
    QTest::newRow("height map grid at its old default") << "heightmapGridX" << "1" << 1.0 << "";
    // NaN needs a row of its own: each comparison with it is false, so a check written as "below
    // the minimum or above the maximum" would let it through.
    QTest::newRow("probe distance NaN") << "probeSearchDistance" << "nan" << 50.0 << "0.1 to 300";
    QTest::newRow("probe distance 1e308") << "probeSearchDistance" << "1e308" << 50.0 << "0.1 to 300";
    // At their old minimum the probe lines meant nothing to a board: "F0"
    // is refused (error:22), "G38.2Z-0" probes to where it stands.
    QTest::newRow("probe search rate 0") << "probeSearchRate" << "0" << 150.0 << "1 to 500";
    QTest::newRow("probe locate rate 0") << "probeLocateRate" << "0" << 10.0 << "1 to 50";
    QTest::newRow("probe distance 0") << "probeSearchDistance" << "0" << 50.0 << "0.1 to 300";
    QTest::newRow("probe pull-off 0") << "probePulloffDistance" << "0" << 0.7 << "0.1 to 5";
    QTest::newRow("height map probing feed 0") << "heightmapProbingFeed" << "0" << 50.0 << "1 to 99999";
    // No feed of the move-around dialog: its trace went at "F0".
    QTest::newRow("move-around feed beyond the list") << "moveBordersFeedRate" << "99" << 0.0 << "0 to 6";
    QTest::newRow("unranged decimal infinite") << "originalGrbl100Value" << "inf" << 0.0 << "a finite number";
    // Beyond 32 bits a whole number does not wrap into a valid one (20 and
    // 10000 in their low 32 bits).
    QTest::newRow("status period of 64 bits") << "queryStateTime" << "4294967316" << 40.0 << "20 to 9999";
    QTest::newRow("spindle speed of 64 bits") << "spindleSpeed" << "4294977296" << 100.0 << "0 to 100000";
    // 4294967297 is 2^32 + 1. Cut to 32 bits it would be 1, a valid lathe, so the range has to be
    // checked before the number is narrowed.
    QTest::newRow("machine type of 64 bits") << "machineType" << "4294967297" << 0.0 << "0 to 1";
    QTest::newRow("unranged whole number of 64 bits")
        << "executorActiveOffset" << "4294967298" << 0.0 << "-2147483648 to 2147483647";
}

// The jog steps and feeds are kept as text, so the expected values are texts as well. A step may
// also be "~", which is why its range is worded differently from that of a feed.
void TestMainSettings::jogTextsOutsideTheirRangeTakeTheirDefaults_data()
{
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("allowed"); // empty: taken, nothing reported

    QTest::newRow("step of a billion") << "jogStepXYZ" << "1e9" << "~" << "\"~\" or 0 to 10000";
    QTest::newRow("negative step") << "jogStepZ" << "-5" << "~" << "\"~\" or 0 to 10000";
    QTest::newRow("step that is no number") << "jogStepA" << "fast" << "~" << "\"~\" or 0 to 10000";
    QTest::newRow("step at the selector's end") << "jogStepXYZ" << "10000" << "10000" << "";
    QTest::newRow("continuous step") << "jogStepB" << "~" << "~" << "";
    // As the selector takes it and stores it.
    QTest::newRow("step with a decimal comma") << "jogStepXYZ" << "\"0,5\"" << "0,5" << "";
    QTest::newRow("feed beyond the selector") << "jogFeedXY" << "1e7" << "12000" << "0 to 100000";
    QTest::newRow("feed within") << "jogFeedZ" << "750" << "750" << "";
    // One bad entry resets the whole list to its default; the valid "~" and "1" aren't kept on
    // their own.
    QTest::newRow("a step list with a step of a billion")
        << "jogSteps" << "~, 1, 1000000000" << "~,0.01,0.1,1,5,10,100" << "\"~\" or 0 to 10000";
    QTest::newRow("a feed list with NaN") << "jogFeedsRotary" << "360, nan" << "360,720,1440,2880,5760"
                                          << "0 to 100000";
}

// Works like valuesOutsideTheirRangeTakeTheirDefaults(), but looks up texts and lists, which
// numberOf() doesn't handle.
void TestMainSettings::jogTextsOutsideTheirRangeTakeTheirDefaults()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(QString, expected);
    QFETCH(QString, allowed);

    const QByteArray content = fileWith(key, stored);
    QVERIFY(m_dir->write(QStringLiteral("settings.ini"), content));
    SettingsDamage::takeReports();
    MainSettings settings;
    settings.load(path());
    // Stays empty if no text or list member is bound to the key. No row expects an empty text, so
    // that would fail the comparison below.
    QString held;
    for (Attribute *attribute : settings.attributes()) {
        const auto *saved = dynamic_cast<const SavedAttribute *>(attribute);
        if (!saved || saved->boundKey() != key)
            continue;
        if (auto *text = dynamic_cast<const BaseAttribute<QString> *>(attribute))
            held = text->value();
        else if (auto *list = dynamic_cast<const BaseAttribute<QStringList> *>(attribute))
            held = list->value().join(QLatin1Char(','));
    }
    QCOMPARE(held, expected);
    const QList<SettingsDamage> reports = SettingsDamage::takeReports();
    if (allowed.isEmpty()) {
        QVERIFY(reports.isEmpty());
        return;
    }
    QCOMPARE(reports.size(), 1);
    const QString message = SettingsDamage::message(reports);
    // Looks for the key with its opening quote and for the allowed range, and leaves open how the
    // message renders the stored text between them.
    QVERIFY2(message.contains(QStringLiteral("%1 (\"").arg(key)) && message.contains(allowed), qPrintable(message));
    QCOMPARE(m_dir->read(QStringLiteral("settings.ini.bak")), content);
}

// Loads a file with one value and checks the number held. For a rejected value it also checks the
// report, the backup, the message for the user and the warning in the log.
void TestMainSettings::valuesOutsideTheirRangeTakeTheirDefaults()
{
    QFETCH(QString, key);
    QFETCH(QString, stored);
    QFETCH(double, expected);
    QFETCH(QString, allowed);

    const QByteArray content = fileWith(key, stored);
    QVERIFY(m_dir->write(QStringLiteral("settings.ini"), content));
    SettingsDamage::takeReports();
    // Has to exist before the load, which is when the warnings are given.
    testsupport::MessageCapture log;
    MainSettings settings;
    settings.load(path());
    QCOMPARE(numberOf(settings, key), expected);
    // The rest of the file is read.
    QCOMPARE(settings.port.value(), QStringLiteral("COM4"));
    const QList<SettingsDamage> reports = SettingsDamage::takeReports();
    const QString copy = m_dir->filePath(QStringLiteral("settings.ini.bak"));
    if (allowed.isEmpty()) {
        QVERIFY(reports.isEmpty());
        // A value that is accepted must leave no trace: neither a report nor a backup file.
        QVERIFY(!QFileInfo::exists(copy));
        return;
    }
    QCOMPARE(reports.size(), 1);
    const SettingsDamage &damage = reports.first();
    // A reason different from "values of the wrong kind": the text could be read as a number, but
    // the number isn't allowed.
    QVERIFY2(damage.reason.contains(QStringLiteral("values outside their range")), qPrintable(damage.reason));
    // The operator reads which value, as stored, and what may stand there.
    const QString entry = QStringLiteral("%1 (\"%2\", allowed: %3)").arg(key, stored, allowed);
    QVERIFY2(damage.reset.contains(entry), qPrintable(damage.reset.join(QStringLiteral(", "))));
    QCOMPARE(m_dir->read(QStringLiteral("settings.ini.bak")), content);
    const QString message = SettingsDamage::message(reports);
    QVERIFY2(message.contains(entry) && message.contains(QDir::toNativeSeparators(path())), qPrintable(message));
    QVERIFY(log.messages(QtWarningMsg)
                .join(QLatin1Char('\n'))
                .contains(QStringLiteral("\"%1\" holds \"%2\", outside its range").arg(key, stored)));
}

void TestMainSettings::unwritableFileIsReported()
{
    // A folder where the file should be: it can be neither read nor written.
    QVERIFY(QDir(m_dir->path()).mkdir(QStringLiteral("settings.ini")));
    MainSettings settings;
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("\\[settings\\].*could not be read completely")));
    settings.load(path());
    std::unique_ptr<MainSettings> defaults(MainSettings::createDefault());
    // A file that can't be read at all leaves usable settings, with each value at its default.
    QVERIFY(settings.equals(*defaults));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral("\\[settings\\].*could not be written")));
    // The failure reaches the caller as a return value as well as the log, where it is critical;
    // the failed read above is only a warning.
    QVERIFY(!settings.save(path()));
}

// While a provider with a window geometry manager exists, save() takes the geometries from that
// manager and puts them into the settings before writing.
void TestMainSettings::saveTakesWindowGeometryFromManager()
{
    QVERIFY(m_dir->write(QStringLiteral("settings.ini"), "[WindowGeometry]\nfrmMain=@ByteArray(main)\n"));
    MainSettings settings;
    settings.load(path());
    FakeProvider provider;
    // Set before the manager is created, so that the loaded settings can already be reached
    // through the provider. Nothing is handed the provider directly; it is found through
    // MainProvider.
    provider.settings = &settings;
    WindowGeometryManager manager;
    provider.manager = &manager;
    QCOMPARE(manager.geometries().value(QStringLiteral("frmMain")), QByteArray("main"));

    QSignalSpy spy(settings.WindowGeometry.events(), &AttrEvents::changed);
    QVERIFY(settings.save(path()));
    // The manager still holds what was loaded, so taking it over changes nothing and must not be
    // signalled.
    QCOMPARE(spy.count(), 0);

    // Changes only the manager's map. The settings learn of the new window with the next save.
    manager.geometries().insert(QStringLiteral("frmSettings"), QByteArray("dialog"));
    QVERIFY(settings.save(path()));
    // The spy was not reset, so 1 is the total of both saves: none for the first, one for the
    // second.
    QCOMPARE(spy.count(), 1);
    QSettings file(path(), QSettings::IniFormat);
    QCOMPARE(file.value(QStringLiteral("WindowGeometry/frmSettings")).toByteArray(), QByteArray("dialog"));
    QCOMPARE(file.value(QStringLiteral("WindowGeometry/frmMain")).toByteArray(), QByteArray("main"));
}

// A clone must carry the bindings to keys and sections along with the values. With values alone it
// would equal its source and yet save differently.
void TestMainSettings::cloneSavesSameKeys()
{
    QVERIFY(m_dir->write(QStringLiteral("settings.ini"), "[General]\nport=COM9\n[Syslog]\nsyslogSeverity=2\n"));
    MainSettings settings;
    settings.load(path());
    // Changed after the load, so the clone has to take the value from memory, not from the file.
    settings.fontSize.setValue(14);
    std::unique_ptr<MainSettings> copy(settings.clone());
    QVERIFY(copy->equals(settings));
    QCOMPARE(copy->syslogSeverity.groups(), QStringList{"Syslog"});

    QVERIFY(settings.save(path(QStringLiteral("original.ini"))));
    QVERIFY(copy->save(path(QStringLiteral("copy.ini"))));
    // Comparing the raw files also covers the order of the keys and their sections, which equals()
    // on the values doesn't show.
    QCOMPARE(m_dir->read(QStringLiteral("copy.ini")), m_dir->read(QStringLiteral("original.ini")));
    QVERIFY(m_dir->read(QStringLiteral("copy.ini")).contains("fontSize=14"));
}

// The settings gather changes and signal them once through the event loop, so that listeners don't
// react to each of several changes made in a row.
void TestMainSettings::burstOfChangesSignalsOnce()
{
    MainSettings settings;
    QSignalSpy spy(settings.events(), &AttrEvents::changed);
    settings.port.setValue(QStringLiteral("COM2"));
    settings.baud.setValue(9600);
    settings.jogStepX.setValue(QStringLiteral("1"));
    // Nothing is sent while the setters run. A listener that needs the new state at once can't
    // rely on this signal.
    QCOMPARE(spy.count(), 0);
    // Runs the event loop until the pending signal arrives or the time limit is reached.
    QTRY_COMPARE(spy.count(), 1);
    // One more round of events, to catch a second signal that was queued behind the first.
    QCoreApplication::processEvents();
    QCOMPARE(spy.count(), 1);
}

// Gantry and lathe each keep their own mask of shown axes, and shownAxes() and setShownAxes() work
// on the one of the current machine type. In the mask X is 1, Y is 2, Z is 4 and A is 8, so 7
// shows X, Y and Z, and 5 shows X and Z.
void TestMainSettings::shownAxesFollowMachineType()
{
    MainSettings settings;
    QCOMPARE(settings.shownAxes(), 7);
    settings.machineType.setValue(machine::Lathe);
    QCOMPARE(settings.shownAxes(), 5);
    QSignalSpy lathe(settings.latheShowAxis.events(), &AttrEvents::changed);
    QSignalSpy gantry(settings.gantryShowAxis.events(), &AttrEvents::changed);
    // Already the lathe's mask, so no change is signalled.
    settings.setShownAxes(5);
    QCOMPARE(lathe.count(), 0);
    // 13 is 1 + 4 + 8, that is X, Z and A.
    settings.setShownAxes(13);
    QCOMPARE(lathe.count(), 1);
    QCOMPARE(gantry.count(), 0);
    QCOMPARE(settings.gantryShowAxis.value(), 7);

    settings.aAxisType.setValue(MainSettings::RotaryTanBlade);
    QVERIFY(settings.tangentialBladeActive()); // lathe mask 13 shows A
    settings.machineType.setValue(machine::Gantry);
    QVERIFY(!settings.tangentialBladeActive()); // gantry mask 7 shows none of A, B, C
    // Adds 32 to the gantry's mask, which makes 39. The bit for A (8) is still missing, so the
    // blade counts as active as soon as one of the rotary axes is shown.
    settings.setShownAxes(7 | 32);
    QVERIFY(settings.tangentialBladeActive());
}

// A null text leaves the default in place, while "" is stored as an empty command. The text is
// split at semicolons and each part is trimmed: " G0X1 ;;  G0Y1" gives "G0X1", "" and "G0Y1".
// Empty parts are kept, so an empty text gives one empty command, not an empty list.
void TestMainSettings::safePositionCommands_data()
{
    QTest::addColumn<int>("machineType");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("commands");
    QTest::newRow("gantry default") << 0 << QString() << QStringList{"G21G90", "G53G0Z0"};
    QTest::newRow("lathe default") << 1 << QString() << QStringList{"G21G90", "G53G0X0"};
    QTest::newRow("empty between") << 0 << " G0X1 ;;  G0Y1" << QStringList{"G0X1", "", "G0Y1"};
    QTest::newRow("empty text") << 0 << "" << QStringList{""};
}

void TestMainSettings::safePositionCommands()
{
    QFETCH(int, machineType);
    QFETCH(QString, text);
    QFETCH(QStringList, commands);
    MainSettings settings;
    // Has to be set first, as setSafePositionCommand() stores the text for the machine type that
    // is current at that moment.
    settings.machineType.setValue(machine::MachineType(machineType));
    if (!text.isNull())
        settings.setSafePositionCommand(text);
    QCOMPARE(settings.safePositionCommands(), commands);
    // The list for an abort stays empty until its option is switched on, whatever the command
    // holds; after that it equals the ordinary list.
    QCOMPARE(settings.abortSafePositionCommands(), QStringList());
    settings.safePositionOnGcodeAbort.setValue(true);
    QCOMPARE(settings.abortSafePositionCommands(), commands);
}

void TestMainSettings::commandsChosenByMachineType()
{
    MainSettings settings;
    // Addresses are compared to show that the accessor returns a reference to the member itself. A
    // copy with the same text would not pass.
    QCOMPARE(&settings.safePositionCommand(0), &settings.safePositionGantryCommand);
    QCOMPARE(&settings.safePositionCommand(1), &settings.safePositionLatheCommand);
    QCOMPARE(&settings.axisReturnCommand(1), &settings.axisReturnLatheCommand);
    // CurrentMachineType is resolved when the call is made, here to gantry by default. The same
    // argument gives the lathe's member once the machine type has changed.
    QCOMPARE(&settings.axisReturnCommand(MainSettings::CurrentMachineType), &settings.axisReturnGantryCommand);

    settings.machineType.setValue(machine::Lathe);
    QCOMPARE(&settings.safePositionCommand(MainSettings::CurrentMachineType), &settings.safePositionLatheCommand);
    QSignalSpy lathe(settings.safePositionLatheCommand.events(), &AttrEvents::changed);
    QSignalSpy gantry(settings.safePositionGantryCommand.events(), &AttrEvents::changed);
    settings.setSafePositionCommand(QStringLiteral("G21G90;G53G0X0")); // already stored
    QCOMPARE(lathe.count(), 0);
    settings.setSafePositionCommand(QStringLiteral("G0X5"));
    QCOMPARE(lathe.count(), 1);
    QCOMPARE(gantry.count(), 0);
    // Setting the lathe's command must leave the gantry's text alone, as a user who switches
    // machines expects to find both again.
    QCOMPARE(settings.safePositionGantryCommand.value(), QStringLiteral("G21G90;G53G0Z0"));
    settings.setAxisReturnCommand(QStringLiteral("$J=X0"));
    QCOMPARE(settings.axisReturnLatheCommand.value(), QStringLiteral("$J=X0"));
    QCOMPARE(settings.axisReturnGantryCommand.value(), QStringLiteral("$J=G21G90X0Y0"));
}

void TestMainSettings::arcAndAxisAccessors()
{
    MainSettings settings;
    // arcDegreeMode decides which of two settings is returned: arcDegree, here 5, when it is on,
    // and arcLength when it is off. The number is therefore an angle in one mode and a length in
    // the other.
    QCOMPARE(settings.arcSegmentSize(), 5.0);
    settings.arcDegreeMode.setValue(false);
    // 0 is the stored default of arcLength, passed on unchanged, so a caller that divides by the
    // segment size has to handle it.
    QCOMPARE(settings.arcSegmentSize(), 0.0);
    settings.arcLength.setValue(0.25);
    QCOMPARE(settings.arcSegmentSize(), 0.25);

    QVERIFY(settings.axisAIsNotTangentialBlade());
    // An axis without a function counts as "not a tangential blade" too, so that answer doesn't
    // mean the axis rotates.
    settings.aAxisType.setValue(MainSettings::NoFunction);
    QVERIFY(settings.axisAIsNotTangentialBlade());
    settings.aAxisType.setValue(MainSettings::RotaryTanBlade);
    QVERIFY(settings.axisAIsTangentialBlade());

    QVERIFY(!settings.isPlasmaFunction());
    settings.machineFunction.setValue(1);
    QVERIFY(settings.isPlasmaFunction());
    QVERIFY(!settings.vsyncEnabled());
    settings.vsync.setValue(true);
    QVERIFY(settings.vsyncEnabled());
}

// RotaryByY and RotaryByZ have directions of their own; each other type gives the X axis. That
// includes 9, which is no enumerator, so a caller gets a unit vector and not a null one.
void TestMainSettings::rotaryAxisDirection_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVector3D>("direction");
    QTest::newRow("by X") << int(MainSettings::RotaryByX) << QVector3D(1, 0, 0);
    QTest::newRow("by Y") << int(MainSettings::RotaryByY) << QVector3D(0, 1, 0);
    QTest::newRow("by Z") << int(MainSettings::RotaryByZ) << QVector3D(0, 0, 1);
    QTest::newRow("tangential blade") << int(MainSettings::RotaryTanBlade) << QVector3D(1, 0, 0);
    QTest::newRow("no function") << int(MainSettings::NoFunction) << QVector3D(1, 0, 0);
    QTest::newRow("no enumerator") << 9 << QVector3D(1, 0, 0);
}

void TestMainSettings::rotaryAxisDirection()
{
    QFETCH(int, type);
    QFETCH(QVector3D, direction);
    MainSettings settings;
    settings.aAxisType.setValue(MainSettings::RotaryAxisType(type));
    // Asked both through the settings, for axis A, and through the static function, which takes
    // the type as an argument; the two must agree.
    QCOMPARE(settings.rotaryAxisADirection(), direction);
    QCOMPARE(MainSettings::rotaryAxisDirection(MainSettings::RotaryAxisType(type)), direction);
}

// Blank or empty names stand for the folder itself, a relative name is appended to it, and an
// absolute path is returned without it.
void TestMainSettings::colorAndLastFolderPath_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");
    QTest::newRow("blank") << "   " << "/work/folder";
    QTest::newRow("empty") << "" << "/work/folder";
    QTest::newRow("relative") << "part.nc" << "/work/folder/part.nc";
    QTest::newRow("absolute") << "/other/part.nc" << "/other/part.nc";
}

void TestMainSettings::colorAndLastFolderPath()
{
    QFETCH(QString, name);
    QFETCH(QString, expected);
    MainSettings settings;
    settings.lastFolder.setValue(QStringLiteral("/work/folder"));
    QCOMPARE(settings.lastFolderPath(name), expected);
    QCOMPARE(settings.color(QStringLiteral("VisualizerBackground")), QStringLiteral("#31363b"));
}

// Registers the class with the test program. The .moc file has to be included after it because a
// class with Q_OBJECT that is defined in a .cpp file gets its meta-object code from there.
QCNC_TEST(TestMainSettings)
#include "TestMainSettings.moc"
