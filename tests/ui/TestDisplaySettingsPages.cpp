/*
 * Opens the real settings dialog from the main window's action and checks its display pages
 * against the MainSettings object behind them. The table-driven tests store settings before the
 * window is created, look at the widgets, change some and close the dialog; one then reads back
 * what OK stored, the other looks only at which rows are hidden. The theme tests also watch the
 * running window, which takes on a choice before it is stored. They share the application's style
 * sheet and the rig's provider, so they clean up both at the end, after the window is gone.
 */
#include "controller/AdvancedMode.h"
#include "controller/CncInfo.h"
#include "controller/Controller.h"
#include "settings/MainSettings.h"
#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"
#include "tests/ui/ThemesBeside.h"
#include "tests/ui/WindowRig.h"
#include "ui/settings/frmSettings.h"
#include "ui_frmSettings.h"
#include "widgets/ColorPicker.h"
#include "widgets/ThemeManager.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <functional>

using uitest::ThemesBesideProgram;
using uitest::WindowRig;

namespace {

using StoredSettings = std::function<void(MainSettings &)>;
using DialogStep = std::function<void(WindowRig &, frmSettings *)>;

// Finds a child at any depth by object name and type. A wrong name or a wrong type ends the whole
// run with the name in the message, so callers may use the result without a null check.
template<typename W>
W *widget(QObject *parent, const char *name)
{
    W *found = parent->findChild<W *>(QLatin1String(name));
    if (!found)
        qFatal("no widget %s", name);
    return found;
}

// Reads the file itself and not the settings object, so it shows what was really written. A file
// that cannot be opened gives an empty array, in which the later searches find nothing.
QByteArray iniBytes()
{
    QFile file(MainSettings::settingsFilePath());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A style sheet's text colour reaches the label's palette when the widget is restyled, so callers
// let pending events run before they ask.
QColor textColor(QWidget *label)
{
    return label->palette().color(QPalette::WindowText);
}

} // namespace

// The columns below hold functions, and QTest needs a meta type for them. The macro has to stand
// outside any namespace, hence after the anonymous one that holds the aliases.
Q_DECLARE_METATYPE(StoredSettings)
Q_DECLARE_METATYPE(DialogStep)

// The settings dialog's visualizer, tool models, appearance and colours
// pages: what their widgets show of the stored settings, what OK stores of
// them, which tool rows the board and the advanced mode allow, and the theme
// and fonts that change the running main window at once and go back on
// Cancel.
class TestDisplaySettingsPages : public QObject
{
    Q_OBJECT
private slots:
    void showAndStore_data();
    void showAndStore();
    void toolRowsFollowTheBoard_data();
    void toolRowsFollowTheBoard();
    void themeAndFontsApplyAtOnce();
    void unknownStoredThemeComesBackOnCancel();
};

// Each row is a small script of four functions: settings to store, checks on the opened dialog,
// edits in it, and checks on the settings after OK.
void TestDisplaySettingsPages::showAndStore_data()
{
    QTest::addColumn<StoredSettings>("stored");
    QTest::addColumn<DialogStep>("shown");
    QTest::addColumn<DialogStep>("edit");
    // This has the same type as the first column, but its functions compare values where those of
    // the first one set them.
    QTest::addColumn<StoredSettings>("stores");

    const StoredSettings none = [](MainSettings &) {};
    // Used where a row has nothing to check or nothing to edit. OK is pressed all the same, so
    // such a row shows what OK does to untouched fields.
    const DialogStep untouched = [](WindowRig &, frmSettings *) {};

    QTest::newRow("a typed frame rate")
        << none << DialogStep([](WindowRig &, frmSettings *d) {
               QCOMPARE(widget<QComboBox>(d, "cboFps")->currentText(), QStringLiteral("60"));
           })
        << DialogStep([](WindowRig &, frmSettings *d) {
               QLineEdit *edit = widget<QComboBox>(d, "cboFps")->lineEdit();
               // The old text is selected so that typing replaces it; otherwise the digits would
               // be added to the 60 already there.
               edit->selectAll();
               QTest::keyClicks(edit, QStringLiteral("45"));
           })
        << StoredSettings([](MainSettings &s) { QCOMPARE(s.fps.value(), 45); });
    // The box must show 45 as free text although no item matches (findText() gives -1), and OK
    // must not replace it with a listed rate.
    QTest::newRow("a stored rate no item has")
        << StoredSettings([](MainSettings &s) { s.fps.setValue(45); }) << DialogStep([](WindowRig &, frmSettings *d) {
               auto *fps = widget<QComboBox>(d, "cboFps");
               QCOMPARE(fps->currentText(), QStringLiteral("45"));
               QCOMPARE(fps->findText(QStringLiteral("45")), -1);
           })
        << untouched << StoredSettings([](MainSettings &s) { QCOMPARE(s.fps.value(), 45); });
    // A whole-number box over a decimal size stores what it shows.
    QTest::newRow("a fractional tool size, untouched")
        << StoredSettings([](MainSettings &s) { s.toolLaserSize.setValue(2.5); }) << DialogStep([](WindowRig &, frmSettings *d) {
               // The whole-number box cuts 2.5 to 2, and OK then stores 2.0 although nobody
               // touched the field.
               QCOMPARE(widget<QSpinBox>(d, "sb_laserSize")->text(), QStringLiteral("2"));
           })
        << untouched << StoredSettings([](MainSettings &s) { QCOMPARE(s.toolLaserSize.value(), 2.0); });
    // The edited value replaces the fraction altogether: 2.5 is stored, 7 is entered and 7.0 comes
    // back.
    QTest::newRow("a fractional tool size, edited")
        << StoredSettings([](MainSettings &s) { s.toolTangBladeSize.setValue(2.5); }) << untouched
        << DialogStep([](WindowRig &, frmSettings *d) { widget<QSpinBox>(d, "sb_bladeSize")->setValue(7); })
        << StoredSettings([](MainSettings &s) { QCOMPARE(s.toolTangBladeSize.value(), 7.0); });
    QTest::newRow("raster drawing")
        << none << DialogStep([](WindowRig &, frmSettings *d) {
               QVERIFY(widget<QRadioButton>(d, "radDrawModeVectors")->isChecked());
               QVERIFY(!widget<QRadioButton>(d, "radDrawModeRaster")->isChecked());
           })
        << DialogStep([](WindowRig &, frmSettings *d) {
               // Three clicks follow: raster on, raster off again with vectors taking over, raster
               // on. The last one leaves the state that OK has to store.
               widget<QRadioButton>(d, "radDrawModeRaster")->click();
               QVERIFY(!widget<QRadioButton>(d, "radDrawModeVectors")->isChecked());
               // A click on the checked button of the pair unchecks it and checks the other.
               widget<QRadioButton>(d, "radDrawModeRaster")->click();
               QVERIFY(widget<QRadioButton>(d, "radDrawModeVectors")->isChecked());
               widget<QRadioButton>(d, "radDrawModeRaster")->click();
           })
        << StoredSettings([](MainSettings &s) { QCOMPARE(s.drawModeVectors.value(), false); });
    // Two buttons show one boolean: grayscaleSCode false means Z, true means S.
    QTest::newRow("grayscale by Z stored, S chosen")
        << StoredSettings([](MainSettings &s) { s.grayscaleSCode.setValue(false); }) << DialogStep([](WindowRig &, frmSettings *d) {
               QVERIFY(widget<QRadioButton>(d, "radGrayscaleZ")->isChecked());
               QVERIFY(!widget<QRadioButton>(d, "radGrayscaleS")->isChecked());
               QVERIFY(widget<QRadioButton>(d, "radGrayscaleZ")->isEnabled());
           })
        << DialogStep([](WindowRig &, frmSettings *d) {
               widget<QRadioButton>(d, "radGrayscaleS")->click();
               QVERIFY(!widget<QRadioButton>(d, "radGrayscaleZ")->isChecked());
           })
        << StoredSettings([](MainSettings &s) { QCOMPARE(s.grayscaleSCode.value(), true); });
    // Switching grayscale off only disables the two buttons. The choice between S and Z is kept
    // and stored unchanged.
    QTest::newRow("grayscale off")
        << StoredSettings([](MainSettings &s) { s.grayscaleSegments.setValue(false); })
        << DialogStep([](WindowRig &, frmSettings *d) {
               QVERIFY(!widget<QRadioButton>(d, "radGrayscaleS")->isEnabled());
               QVERIFY(!widget<QRadioButton>(d, "radGrayscaleZ")->isEnabled());
           })
        << untouched << StoredSettings([](MainSettings &s) { QCOMPARE(s.grayscaleSCode.value(), true); });
    // MSAA depends on smoothing for being enabled but not for its value, so the disabled box stays
    // checked and OK stores true.
    QTest::newRow("smoothing off keeps MSAA")
        << StoredSettings([](MainSettings &s) { s.antialiasing.setValue(false); }) << DialogStep([](WindowRig &, frmSettings *d) {
               QVERIFY(!widget<QCheckBox>(d, "radMSAA")->isEnabled());
               QVERIFY(widget<QCheckBox>(d, "radMSAA")->isChecked());
           })
        << untouched << StoredSettings([](MainSettings &s) { QCOMPARE(s.msaa.value(), true); });
    // Only the length field of the chosen mode is enabled. The 40 entered before the switch to
    // absolute is stored even though its field is disabled by the time OK is clicked.
    QTest::newRow("window-relative axes swap the length fields")
        << StoredSettings([](MainSettings &s) {
               s.axesSizeRelative.setValue(true);
               s.axesLengthRelative.setValue(25);
           })
        << DialogStep([](WindowRig &, frmSettings *d) {
               QVERIFY(widget<QRadioButton>(d, "radAxesRelative")->isChecked());
               QVERIFY(widget<QSpinBox>(d, "spbAxesLengthRelative")->isEnabled());
               QVERIFY(!widget<QDoubleSpinBox>(d, "spbAxesLengthAbsolute")->isEnabled());
           })
        << DialogStep([](WindowRig &, frmSettings *d) {
               widget<QSpinBox>(d, "spbAxesLengthRelative")->setValue(40);
               widget<QRadioButton>(d, "radAxesAbsolute")->click();
               QVERIFY(!widget<QSpinBox>(d, "spbAxesLengthRelative")->isEnabled());
               QVERIFY(widget<QDoubleSpinBox>(d, "spbAxesLengthAbsolute")->isEnabled());
           })
        << StoredSettings([](MainSettings &s) {
               QCOMPARE(s.axesSizeRelative.value(), false);
               QCOMPARE(s.axesLengthRelative.value(), 40);
           });
    // A checked button of an exclusive pair cannot simply be unchecked: the
    // defaults must still show on the other button.
    QTest::newRow("defaults over the axes pairs")
        << StoredSettings([](MainSettings &s) {
               s.axesSizeRelative.setValue(true);
               s.axesFontSizeRelative.setValue(false);
               s.axesAxisASizeAuto.setValue(true);
           })
        << untouched << DialogStep([](WindowRig &rig, frmSettings *d) {
               // The answer is queued before the click, because the defaults button asks for
               // confirmation.
               rig.answers << QMessageBox::Yes;
               d->form()->cmdDefaults->click();
               QVERIFY(widget<QRadioButton>(d, "radAxesAbsolute")->isChecked());
               QVERIFY(widget<QDoubleSpinBox>(d, "spbAxesLengthAbsolute")->isEnabled());
               QVERIFY(widget<QRadioButton>(d, "radAxesFontRelative")->isChecked());
               QVERIFY(widget<QRadioButton>(d, "radAxesAxisAFixed")->isChecked());
           })
        << StoredSettings([](MainSettings &s) {
               QCOMPARE(s.axesSizeRelative.value(), false);
               QCOMPARE(s.axesFontSizeRelative.value(), true);
               QCOMPARE(s.axesAxisASizeAuto.value(), false);
           });
    // Mill type 0 disables the angle and its label; choosing index 1 enables the angle at once,
    // while the dialog is still open.
    QTest::newRow("a flat mill has no angle")
        << StoredSettings([](MainSettings &s) { s.millType.setValue(0); }) << DialogStep([](WindowRig &, frmSettings *d) {
               QVERIFY(!widget<QDoubleSpinBox>(d, "txtToolAngle")->isEnabled());
               QVERIFY(!widget<QLabel>(d, "lblToolAngle")->isEnabled());
           })
        << DialogStep([](WindowRig &, frmSettings *d) {
               widget<QComboBox>(d, "cb_MillType")->setCurrentIndex(1);
               QVERIFY(widget<QDoubleSpinBox>(d, "txtToolAngle")->isEnabled());
           })
        << StoredSettings([](MainSettings &s) { QCOMPARE(s.millType.value(), 1); });
    // Covers a stored colour map that lacks one key. The picker then has no valid colour, and
    // setting one does not bring the key back.
    QTest::newRow("colours without a grid entry")
        << StoredSettings([](MainSettings &s) {
               QMap<QString, QString> colours = s.Colors.value();
               colours.remove(QStringLiteral("GCodeGrid"));
               s.Colors.setValue(colours);
           })
        << DialogStep([](WindowRig &, frmSettings *d) {
               QVERIFY(!widget<ColorPicker>(d, "clpGCodeGrid")->color().isValid());
               QCOMPARE(widget<ColorPicker>(d, "clpBounds")->color(), QColor(0xd1, 0xd1, 0xd1));
           })
        << DialogStep([](WindowRig &, frmSettings *d) {
               widget<ColorPicker>(d, "clpGCodeGrid")->setColor(Qt::red);
               // The colour is stored as lower-case text: 0x12, 0x34, 0xAB becomes "#1234ab".
               widget<ColorPicker>(d, "clpBounds")->setColor(QColor(0x12, 0x34, 0xAB));
           })
        << StoredSettings([](MainSettings &s) {
               QVERIFY(!s.Colors.value().contains(QStringLiteral("GCodeGrid")));
               QCOMPARE(s.Colors.value().value(QStringLiteral("Bounds")), QStringLiteral("#1234ab"));
               // Exactly the removed key is still missing, so OK has neither dropped other colours
               // nor filled in the gap.
               QCOMPARE(s.Colors.value().size(), MainSettings::defaultColors().size() - 1);
           });
}

// Runs one row's four functions in order around a single opening of the dialog.
void TestDisplaySettingsPages::showAndStore()
{
    QFETCH(StoredSettings, stored);
    QFETCH(DialogStep, shown);
    QFETCH(DialogStep, edit);
    QFETCH(StoredSettings, stores);

    WindowRig rig;
    // The settings are changed before create(), so the window and the dialog start with them as
    // they would with values from an earlier run.
    stored(*rig.settings);
    rig.create();
    rig.window->findChild<QAction *>(QStringLiteral("actServiceSettings"))->trigger();
    QPointer<frmSettings> dialog = rig.window->findChild<frmSettings *>();
    QVERIFY(dialog);
    shown(rig, dialog);
    // A failed QVERIFY or QCOMPARE returns only from the function it stands in, here the row's
    // lambda. Without this test the script would go on after a failure.
    if (QTest::currentTestFailed())
        return;
    edit(rig, dialog);
    if (QTest::currentTestFailed())
        return;
    dialog->form()->cmdOK->click();
    // The dialog may be deleted or only hidden on closing. The QPointer covers both, as it becomes
    // null on deletion.
    QVERIFY(rig.waitFor([&dialog]() { return !dialog || !dialog->isVisible(); }));
    stores(*rig.settings);
}

// In these rows the torch follows the plasma flag and the switch follows the model, while the
// blade needs an advanced model and the advanced setting together.
void TestDisplaySettingsPages::toolRowsFollowTheBoard_data()
{
    QTest::addColumn<bool>("plasma");
    QTest::addColumn<int>("model");
    QTest::addColumn<bool>("advancedSetting");
    QTest::addColumn<bool>("torchShown");
    QTest::addColumn<bool>("bladeShown");
    QTest::addColumn<bool>("switchShown");

    const int plain = 4;
    // The advanced setting is on here and still changes nothing: on a plain board it brings up
    // neither the blade rows nor the switch.
    QTest::newRow("plain board") << false << plain << true << false << false << false;
    QTest::newRow("plasma board") << true << plain << false << true << false << false;
    // The switch has to be shown while the mode is off, as the operator could not turn it on
    // otherwise.
    QTest::newRow("advanced board, mode off") << false << int(controller::CncInfoState::SERA_4E) << false << false << false
                                              << true;
    QTest::newRow("advanced board, mode on") << true << int(controller::CncInfoState::SERA_6E) << true << true << true
                                             << true;
}

void TestDisplaySettingsPages::toolRowsFollowTheBoard()
{
    QFETCH(bool, plasma);
    QFETCH(int, model);
    QFETCH(bool, advancedSetting);
    QFETCH(bool, torchShown);
    QFETCH(bool, bladeShown);
    QFETCH(bool, switchShown);

    WindowRig rig;
    rig.settings->advancedMode.setValue(advancedSetting);
    // The board's data and the setting are in place before AdvancedMode and the window are
    // created, so both start from the final values.
    controller::CncInfo *info = rig.board.controller->cncInfo();
    info->setPlasma(plasma);
    info->setDeviceId(model);
    AdvancedMode advanced;
    // The provider only gets a pointer to a local object, so it must be cleared before this
    // function ends.
    rig.provider.advancedModeObject = &advanced;
    rig.create();
    rig.window->findChild<QAction *>(QStringLiteral("actServiceSettings"))->trigger();
    QPointer<frmSettings> dialog = rig.window->findChild<frmSettings *>();
    QVERIFY(dialog);

    for (const char *name : {"w_plasma", "sb_plasmaSize", "lbl_PlasmaColor", "clpPlasmaTorchOffColor", "lbl_torchColor",
                             "clpPlasmaTorchOnColor"})
        QVERIFY2(widget<QWidget>(dialog, name)->isHidden() != torchShown, name);
    for (const char *name : {"w_tanBlade", "lbl_tabBladeColor", "clpTanBladeColor"})
        QVERIFY2(widget<QWidget>(dialog, name)->isHidden() != bladeShown, name);
    QCOMPARE(widget<QCheckBox>(dialog, "chkAdvancedMode")->isHidden(), !switchShown);
    // The mill and the laser are on every machine.
    QVERIFY(!widget<QWidget>(dialog, "w_mill")->isHidden());
    // No row of the table changes these two, so they are checked with fixed expectations.
    QVERIFY(!widget<QWidget>(dialog, "clpLaserColor")->isHidden());

    dialog->form()->cmdCancel->click();
    QVERIFY(rig.waitFor([&dialog]() { return !dialog || !dialog->isVisible(); }));
    // The window goes first. Locals are destroyed in reverse order, so the AdvancedMode object
    // would otherwise die before the rig and its window.
    rig.window.reset();
    rig.provider.advancedModeObject = nullptr;
}

// Tries a theme and font size twice in the same window, first leaving by Cancel and then by OK,
// and compares the running look with the stored settings after each step.
void TestDisplaySettingsPages::themeAndFontsApplyAtOnce()
{
    ThemesBesideProgram themes;
    // The themes are put in place before the manager is created, since it must have Alpha as its
    // current theme right after construction. Their two label colours tell them apart on screen.
    QVERIFY(themes.add(QStringLiteral("a_alpha"), QStringLiteral("Alpha"), QStringLiteral("QLabel { color: #ff0000; }")));
    QVERIFY(themes.add(QStringLiteral("b_beta"), QStringLiteral("Beta"), QStringLiteral("QLabel { color: #0000ff; }")));
    const QColor red(0xff, 0, 0);
    const QColor blue(0, 0, 0xff);

    WindowRig rig;
    rig.settings->theme.setValue(QStringLiteral("Alpha"));
    auto manager = std::make_unique<ThemeManager>();
    rig.provider.themeManagerObject = manager.get();
    QCOMPARE(manager->currentTheme().title, QStringLiteral("Alpha"));
    rig.create();
    rig.window->show();
    auto *label = rig.window->findChild<QLabel *>();
    QVERIFY(label);
    // The new style reaches the widgets through events, so these are handled before colour and
    // font are read.
    rig.drain();
    QCOMPARE(textColor(label), red);
    QCOMPARE(label->font().pointSize(), 11);

    // Returns a QPointer because the dialog of one opening may be deleted before the next.
    auto open = [&rig]() {
        rig.window->findChild<QAction *>(QStringLiteral("actServiceSettings"))->trigger();
        return QPointer<frmSettings>(rig.window->findChild<frmSettings *>());
    };
    // Makes both choices as a user would. The index is the position in the theme box, where 1 is
    // Beta, and the font size is typed over the selected old one.
    auto restyle = [&rig](int index, const QString &size) {
        frmSettings *dialog = rig.window->findChild<frmSettings *>();
        widget<QComboBox>(dialog, "cboTheme")->setCurrentIndex(index);
        auto *fontSize = widget<QComboBox>(dialog, "cboFontSize");
        fontSize->lineEdit()->selectAll();
        QTest::keyClicks(fontSize->lineEdit(), size);
        rig.drain();
    };

    // Chosen, shown at once, undone by Cancel.
    QPointer<frmSettings> dialog = open();
    QVERIFY(dialog);
    auto *themeBox = widget<QComboBox>(dialog, "cboTheme");
    QCOMPARE(themeBox->count(), 2);
    QCOMPARE(themeBox->currentText(), QStringLiteral("Alpha"));
    // Counts changes of the stored theme from here on. Trying a theme and cancelling must leave
    // the count at 0, which also rules out a change that was written and then undone.
    QSignalSpy themeChanged(rig.settings->theme.events(), &AttrEvents::changed);
    restyle(1, QStringLiteral("14"));
    QCOMPARE(manager->currentTheme().title, QStringLiteral("Beta"));
    QCOMPARE(textColor(label), blue);
    QCOMPARE(label->font().pointSize(), 14);
    // The window already looks like Beta while the setting still says Alpha: the preview does not
    // go through the settings.
    QCOMPARE(rig.settings->theme.value(), QStringLiteral("Alpha"));
    dialog->form()->cmdCancel->click();
    QVERIFY(rig.waitFor([&dialog]() { return !dialog || !dialog->isVisible(); }));
    rig.drain();
    QCOMPARE(manager->currentTheme().title, QStringLiteral("Alpha"));
    QCOMPARE(textColor(label), red);
    QCOMPARE(label->font().pointSize(), 11);
    QCOMPARE(themeChanged.count(), 0);
    rig.window->grab().save(QDir::current().filePath(QStringLiteral("display-pages-after-cancel.png")));

    // Chosen again and kept by OK, which stores them.
    dialog = open();
    QVERIFY(dialog);
    restyle(1, QStringLiteral("14"));
    dialog->form()->cmdOK->click();
    QVERIFY(rig.waitFor([&dialog]() { return !dialog || !dialog->isVisible(); }));
    rig.drain();
    QCOMPARE(manager->currentTheme().title, QStringLiteral("Beta"));
    QCOMPARE(textColor(label), blue);
    QCOMPARE(label->font().pointSize(), 14);
    QCOMPARE(rig.settings->theme.value(), QStringLiteral("Beta"));
    QCOMPARE(rig.settings->fontSize.value(), 14);
    // The settings object could hold the values without saving them, so the file is searched as
    // well. On failure its whole content is the message.
    const QByteArray ini = iniBytes();
    QVERIFY2(ini.contains("theme=Beta") && ini.contains("fontSize=14"), ini.constData());
    rig.window->grab().save(QDir::current().filePath(QStringLiteral("display-pages-after-ok.png")));

    // The order matters: the window goes before the manager it may still use, and the provider's
    // pointer is cleared before the manager is deleted.
    rig.window.reset();
    rig.provider.themeManagerObject = nullptr;
    manager.reset();
    // The style sheet belongs to the application and not to the rig, so it would stay on for the
    // tests that follow.
    qApp->setStyleSheet(QString());
}

// A stored title that no installed theme has leaves the program without a
// theme; a theme tried in the dialog must not outlive its Cancel.
void TestDisplaySettingsPages::unknownStoredThemeComesBackOnCancel()
{
    ThemesBesideProgram themes;
    QVERIFY(themes.add(QStringLiteral("b_beta"), QStringLiteral("Beta"), QStringLiteral("QLabel { color: #0000ff; }")));

    WindowRig rig;
    // Only Beta is installed, so this title matches nothing.
    rig.settings->theme.setValue(QStringLiteral("Removed"));
    auto manager = std::make_unique<ThemeManager>();
    rig.provider.themeManagerObject = manager.get();
    // A default Theme is how the manager says that it has none.
    QCOMPARE(manager->currentTheme(), Theme());
    rig.create();
    rig.window->findChild<QAction *>(QStringLiteral("actServiceSettings"))->trigger();
    QPointer<frmSettings> dialog = rig.window->findChild<frmSettings *>();
    QVERIFY(dialog);
    auto *themeBox = widget<QComboBox>(dialog, "cboTheme");
    // No item is selected, so the box does not claim that the program uses Beta.
    QCOMPARE(themeBox->currentIndex(), -1);

    // Beta is the only entry, hence index 0. Changing from -1 to 0 applies it at once.
    themeBox->setCurrentIndex(0);
    QCOMPARE(manager->currentTheme().title, QStringLiteral("Beta"));
    dialog->form()->cmdCancel->click();
    QVERIFY(rig.waitFor([&dialog]() { return !dialog || !dialog->isVisible(); }));
    // Cancel has to return to having no theme, which cannot be done by looking up the stored
    // title.
    QCOMPARE(manager->currentTheme(), Theme());
    // The style sheet is checked too, since Beta's colour could remain there after the current
    // theme was reset.
    QVERIFY(!manager->styleSheet().contains(QStringLiteral("#0000ff")));
    // The unknown title is kept as it was stored; neither the preview nor Cancel overwrites it.
    QCOMPARE(rig.settings->theme.value(), QStringLiteral("Removed"));

    // Taken down in the same order as in themeAndFontsApplyAtOnce(), for the same reasons.
    rig.window.reset();
    rig.provider.themeManagerObject = nullptr;
    manager.reset();
    qApp->setStyleSheet(QString());
}

QCNC_TEST(TestDisplaySettingsPages)
#include "TestDisplaySettingsPages.moc"
