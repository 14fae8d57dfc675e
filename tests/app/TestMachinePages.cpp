/*
 * Builds the machine settings page on fresh default settings, works its widgets by object name and
 * checks both what the page shows and what the settings hold afterwards. A test puts its starting
 * values into the settings first, because makePage() loads them into the widgets. It then edits
 * widgets and calls accept(), after which the edits are expected in the settings. The controller
 * is one object for the whole run, so init() clears its board information before a test begins.
 */
#include "app/Application.h"
#include "controller/CncInfo.h"
#include "controller/Controller.h"
#include "settings/MainSettings.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"
#include "ui/settings/MachineSettingsPage.h"
#include "ui/settings/MachineSubPages.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>

#include <memory>

// The machine page with its gantry and lathe sub-pages, its adapter as the
// root as the settings dialog sets it up (advanced mode first, then the
// load), over a real MainSettings and controller.
class TestMachinePages : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void defaults();
    void latheAndBackToGantry();
    void savingTheLatheLeavesTheGantryMask();
    void functionRowFollowsTheBoard_data();
    void functionRowFollowsTheBoard();
    void axisTicksAndTheAxisABlock();
    void wheelChangesNothing();
    void queryPeriodReachesTheController();
    void gantryAxisTypes_data();
    void gantryAxisTypes();
    void latheAxes_data();
    void latheAxes();

private:
    // Finds a widget anywhere below the page, sub-pages included, by object name and type. A name
    // that exists with another type also gives null.
    template<typename W>
    W *child(const char *name) const
    {
        W *widget = m_page->findChild<W *>(QLatin1String(name));
        // The tests use the result without a check of their own, so the warning puts the missing
        // name into the output before the null pointer is used.
        if (!widget)
            qWarning("no widget %s", name);
        return widget;
    }
    // Replaces the page with a new one loaded from the current settings, so a second call in a
    // test acts as reopening the dialog. Values set in m_settings after this call are not loaded
    // by it.
    void makePage(bool advanced = false)
    {
        m_page = std::make_unique<MachineSettingsPage>();
        m_page->setup(m_settings.get());
        // The mode comes before the load because it decides how a stored value is shown: a stored
        // A type of 3 selects the tangential blade in advanced mode and leaves the box without a
        // text otherwise.
        m_page->setAdvancedMode(advanced);
        m_page->loadAll();
    }
    // The dialog accepted: the page's store step, then the binders.
    void accept()
    {
        // The order matters to listeners: savingTheLatheLeavesTheGantryMask() requires the machine
        // type to be stored already when the lathe's axis mask announces its change.
        m_page->save();
        m_page->saveAll();
    }

    // Declared before the page, which was set up with a pointer to it, so that the settings also
    // go last when the members are destroyed.
    std::unique_ptr<MainSettings> m_settings;
    controller::Controller m_controller;
    testsupport::TestMainProvider m_provider;
    std::unique_ptr<MachineSettingsPage> m_page;
};

void TestMachinePages::init()
{
    // createDefault() hands over a raw pointer, and reset() takes ownership of it. The provider
    // gets the new address right after, since the settings of the previous test are gone.
    m_settings.reset(MainSettings::createDefault());
    m_provider.mainSettingsObject = m_settings.get();
    m_provider.controllerObject = &m_controller;
    // The board test ends with an identified board without plasma. Left in place, it would hide
    // the machine function row in the tests that follow.
    m_controller.cncInfo()->reset();
}

void TestMachinePages::cleanup()
{
    // The page goes first, while the settings it points to still exist.
    m_page.reset();
    m_settings.reset();
}

void TestMachinePages::defaults()
{
    makePage();
    QCOMPARE(child<QComboBox>("cboMachineType")->currentText(), QStringLiteral("Gantry"));
    QCOMPARE(child<QComboBox>("cboMachineFunction")->currentText(), QStringLiteral("Milling"));
    // The mask has one bit for each axis: X, Y and Z give 1 + 2 + 4 = 7, A adds 8, B adds 16 and C
    // adds 32.
    QCOMPARE(m_page->shownAxesMask(), 7);
    QCOMPARE(child<QSpinBox>("txtQueryStateTime")->value(), 40);
    QCOMPARE(child<QComboBox>("cboUnits")->currentText(), QStringLiteral("mm"));
    // The page is never shown here, so isVisible() would be false for each widget. isVisibleTo()
    // tells whether the widget would appear if the page did.
    QVERIFY(!child<QWidget>("w_rpmLimits")->isVisibleTo(m_page.get()));
    QVERIFY(!child<QWidget>("w_laserLimits")->isVisibleTo(m_page.get()));
    child<QCheckBox>("chb_rpmLimits")->setChecked(true);
    QVERIFY(child<QWidget>("w_rpmLimits")->isVisibleTo(m_page.get()));

    // The sub-pages' defaults.
    QCOMPARE(child<QComboBox>("cboAxisAType")->currentText(), QStringLiteral("Rotary axis parallel to X"));
    // Three types without advanced mode; the tangential blade is not among them.
    QCOMPARE(child<QComboBox>("cboAxisAType")->count(), 3);
    QCOMPARE(child<QDoubleSpinBox>("spbRotationHeightAxisA")->text(), QStringLiteral("65.0"));
    QCOMPARE(child<QDoubleSpinBox>("spbRotationLengthAxisA")->text(), QStringLiteral("200.0"));
    QCOMPARE(child<QComboBox>("cboAxisBType")->currentText(), QStringLiteral("No function"));
    QCOMPARE(child<QComboBox>("cboAxisCType")->currentText(), QStringLiteral("No function"));
    QCOMPARE(child<QComboBox>("cboSpindleMotorType")->currentText(), QStringLiteral("Variable frequency driver"));
    QCOMPARE(child<QComboBox>("cboRotaryAxis")->currentText(), QStringLiteral("A"));
    // The row belongs to the lathe, which is not on display for a gantry. isHidden() reads the
    // row's own flag, where isVisibleTo() would be false whatever that flag says.
    QVERIFY(child<QWidget>("wgtRotaryAxis")->isHidden());
    QCOMPARE(child<QComboBox>("cboTailstockAxis")->currentText(), QStringLiteral("No"));
    QVERIFY(!child<QCheckBox>("chkCutterSide")->isChecked());
    QVERIFY(!child<QWidget>("linearAAxisSettingsWidget")->isVisibleTo(m_page.get()));

    // Accepted unchanged: none of the machine keys announces a change.
    QSignalSpy type(m_settings->machineType.events(), &AttrEvents::changed);
    QSignalSpy gantry(m_settings->gantryShowAxis.events(), &AttrEvents::changed);
    QSignalSpy tail(m_settings->latheTailstockAxis.events(), &AttrEvents::changed);
    QSignalSpy shown(m_page.get(), &MachineSettingsPage::axesVisibleChanged);
    // The tick above only served to open its block. Taking it back returns the page to the state
    // it was loaded in.
    child<QCheckBox>("chb_rpmLimits")->setChecked(false);
    accept();
    QCOMPARE(type.count() + gantry.count() + tail.count(), 0);
    // The shown axes are reported once all the same, although the stored mask has not changed.
    QCOMPARE(shown.count(), 1);
}

void TestMachinePages::latheAndBackToGantry()
{
    // A mask other than the default 7, so that the return to the gantry can be told apart from a
    // fall back to the default.
    m_settings->gantryShowAxis.setValue(1 | 2 | 4 | 8);
    makePage();
    QCOMPARE(m_page->shownAxesMask(), 15);
    auto *type = child<QComboBox>("cboMachineType");
    type->setCurrentText(QStringLiteral("Lathe"));
    QVERIFY(child<QWidget>("wgtLatheMachine")->isVisibleTo(m_page.get()));
    QVERIFY(!child<QWidget>("wgtGantryMachine")->isVisibleTo(m_page.get()));
    QVERIFY(!child<QWidget>("cboMachineFunction")->isVisibleTo(m_page.get()));
    // The lathe's own stored mask, X and Z: 1 + 4 = 5.
    QCOMPARE(m_page->shownAxesMask(), 5);
    // Ticks changed in between are lost: the gantry's stored mask comes back.
    child<QCheckBox>("chb_axesY")->setChecked(true);
    // With Y ticked the lathe stands at 5 + 2 = 7. Switching the type reads the gantry's 15 from
    // the settings again instead of carrying the 7 over.
    type->setCurrentText(QStringLiteral("Gantry"));
    QCOMPARE(m_page->shownAxesMask(), 15);
    QVERIFY(child<QWidget>("cboMachineFunction")->isVisibleTo(m_page.get()));
    // Nothing stored meanwhile.
    QCOMPARE(int(m_settings->machineType.value()), 0);
    QCOMPARE(m_settings->latheShowAxis.value(), 5);
}

void TestMachinePages::savingTheLatheLeavesTheGantryMask()
{
    makePage();
    child<QComboBox>("cboMachineType")->setCurrentText(QStringLiteral("Lathe"));
    child<QCheckBox>("chb_axesC")->setChecked(true);
    // The commands the dialog stores after save() go to the lathe's variants.
    QString typeWhenLatheMaskChanged;
    // The context object of the connection. It is declared after the string the lambda writes to,
    // so it is destroyed first and the connection ends while the string still exists.
    QObject receiver;
    QObject::connect(m_settings->latheShowAxis.events(), &AttrEvents::changed, &receiver, [&]() {
        // Records the machine type at the moment the mask changes: "0" would mean the mask was
        // stored ahead of the type, an empty string that no change was announced.
        typeWhenLatheMaskChanged = QString::number(int(m_settings->machineType.value()));
    });
    accept();
    QCOMPARE(int(m_settings->machineType.value()), 1);
    // The tick on C adds 32 to the lathe's 5, giving 37, while the gantry keeps its 7.
    QCOMPARE(m_settings->latheShowAxis.value(), 5 | 32);
    QCOMPARE(m_settings->gantryShowAxis.value(), 7);
    QCOMPARE(typeWhenLatheMaskChanged, QStringLiteral("1"));

    // A new page opens on the lathe with its mask.
    makePage();
    QCOMPARE(child<QComboBox>("cboMachineType")->currentText(), QStringLiteral("Lathe"));
    QCOMPARE(m_page->shownAxesMask(), 5 | 32);
}

void TestMachinePages::functionRowFollowsTheBoard_data()
{
    QTest::addColumn<bool>("identified");
    QTest::addColumn<bool>("plasma");
    QTest::addColumn<bool>("shown");
    // The plasma value of this row is not used: without identification the test leaves the board
    // information as init() reset it.
    QTest::newRow("no board yet") << false << false << true;
    QTest::newRow("board with plasma") << true << true << true;
    QTest::newRow("board without plasma") << true << false << false;
}

void TestMachinePages::functionRowFollowsTheBoard()
{
    QFETCH(bool, identified);
    QFETCH(bool, plasma);
    QFETCH(bool, shown);
    controller::CncInfo *info = m_controller.cncInfo();
    if (identified) {
        info->setPlasma(plasma);
        info->setVersion(QStringLiteral("1.1h"));
        info->setFirmwareVersion(4, 4, 40);
        info->setRevision(QStringLiteral("g1a2b3c4"));
        info->setBuildDate(QStringLiteral("2024-03-15"));
        info->setBuildTime(QStringLiteral("10:20:30UTC"));
        // The state is updated after all the fields are filled in, and must report success before
        // the page is built.
        QVERIFY(info->updateState());
    }
    // Built after the board is known, so the rows cover what the page finds on loading, not a
    // board that appears while it is open.
    makePage();
    QCOMPARE(child<QWidget>("cboMachineFunction")->isVisibleTo(m_page.get()), shown);
    QCOMPARE(child<QWidget>("lblMachineFunction")->isVisibleTo(m_page.get()), shown);
}

void TestMachinePages::axisTicksAndTheAxisABlock()
{
    makePage();
    // Created after the load, so reports sent while the page was being filled are not counted.
    QSignalSpy shown(m_page.get(), &MachineSettingsPage::axesVisibleChanged);
    QVERIFY(!child<QWidget>("wgtAxisA")->isVisibleTo(m_page.get()));
    child<QCheckBox>("chb_axesA")->setChecked(true);
    QCOMPARE(shown.takeLast().at(0).toInt(), 15);
    QVERIFY(child<QWidget>("wgtAxisA")->isVisibleTo(m_page.get()));
    child<QCheckBox>("chb_axesB")->setChecked(true);
    QCOMPARE(shown.takeLast().at(0).toInt(), 31);
    // B and C have no rows of their own on the page, ticked or not.
    QVERIFY(!child<QWidget>("wgtAxisB")->isVisibleTo(m_page.get()));
    child<QCheckBox>("chb_axesA")->setChecked(false);
    // B stays ticked: 31 - 8 = 23.
    QCOMPARE(shown.takeLast().at(0).toInt(), 23);
    QVERIFY(!child<QWidget>("wgtAxisA")->isVisibleTo(m_page.get()));
}

void TestMachinePages::wheelChangesNothing()
{
    makePage();
    const QList<QWidget *> inputs = m_page->findChildren<QWidget *>();
    int tried = 0;
    for (QWidget *widget : inputs) {
        auto *spin = qobject_cast<QAbstractSpinBox *>(widget);
        auto *combo = qobject_cast<QComboBox *>(widget);
        // The search returns all descendants, labels, containers and the editors inside spin boxes
        // among them. Only spin boxes and combo boxes hold a value to compare.
        if (!spin && !combo)
            continue;
        const QString before = spin ? spin->text() : combo->currentText();
        for (int delta : {120, -120}) {
            QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(widget, &wheel);
        }
        QCOMPARE(spin ? spin->text() : combo->currentText(), before);
        ++tried;
    }
    // Every input of the page and of both sub-pages.
    QVERIFY(tried >= 20);
}

void TestMachinePages::queryPeriodReachesTheController()
{
    Application::connectControllerSettings(m_settings.get(), &m_controller);
    makePage();
    child<QSpinBox>("txtQueryStateTime")->setValue(200);
    // The edit is still in the widget alone; the controller keeps its 40 until the page is
    // accepted.
    QCOMPARE(m_controller.statusInterval(), 40);
    accept();
    QCOMPARE(m_controller.statusInterval(), 200);
}

void TestMachinePages::gantryAxisTypes_data()
{
    QTest::addColumn<bool>("advanced");
    QTest::addColumn<int>("storedA");
    QTest::addColumn<int>("storedB");
    QTest::addColumn<QString>("shownA");
    QTest::addColumn<bool>("geometryShown");
    QTest::addColumn<int>("savedA");
    QTest::addColumn<int>("savedB");
    QTest::newRow("blade in advanced mode") << true << 3 << 4 << "Tangential blade rotary axis" << false << 3 << 4;
    // Kept as stored: a blade set up in advanced mode survives an untouched accept.
    QTest::newRow("blade without advanced mode") << false << 3 << 4 << "" << true << 3 << 4;
    // A type that is offered without advanced mode, so it has a text, shows the geometry fields
    // and is stored as it was.
    QTest::newRow("B parallel to Y") << false << 1 << 1 << "Rotary axis parallel to Y" << true << 1 << 1;
}

void TestMachinePages::gantryAxisTypes()
{
    QFETCH(bool, advanced);
    QFETCH(int, storedA);
    QFETCH(int, storedB);
    QFETCH(QString, shownA);
    QFETCH(bool, geometryShown);
    QFETCH(int, savedA);
    QFETCH(int, savedB);
    m_settings->aAxisType.setValue(MainSettings::RotaryAxisType(storedA));
    m_settings->bAxisType.setValue(MainSettings::RotaryAxisType(storedB));
    makePage(advanced);
    QCOMPARE(child<QComboBox>("cboAxisAType")->currentText(), shownA);
    // The sub-page's own rule; the block it sits in follows the A tick.
    QCOMPARE(!child<QWidget>("rotaryVisualSettingsWidget")->isHidden(), geometryShown);
    // Nothing was edited. For the blade without advanced mode the box has no selection, and the
    // accept must still leave 3 and 4 in the settings.
    accept();
    QCOMPARE(int(m_settings->aAxisType.value()), savedA);
    QCOMPARE(int(m_settings->bAxisType.value()), savedB);
}

void TestMachinePages::latheAxes_data()
{
    QTest::addColumn<QString>("rotary");
    QTest::addColumn<QString>("tailstock");
    QTest::addColumn<QString>("shownRotary");
    QTest::addColumn<QString>("shownTailstock");
    QTest::addColumn<QString>("savedRotary");
    QTest::addColumn<QString>("savedTailstock");
    QTest::newRow("C tailstock") << "B" << "C" << "B" << "C" << "B" << "C";
    // An empty setting stands for no tailstock; "No" is only its text in the box and is not what
    // gets stored.
    QTest::newRow("no tailstock") << "A" << "" << "A" << "No" << "A" << "";
    // Letters the boxes do not offer are replaced, unlike the gantry's hidden blade type: X
    // becomes Y and Z becomes no tailstock, and the accept stores these replacements.
    QTest::newRow("letters not offered") << "X" << "Z" << "Y" << "No" << "Y" << "";
}

void TestMachinePages::latheAxes()
{
    QFETCH(QString, rotary);
    QFETCH(QString, tailstock);
    QFETCH(QString, shownRotary);
    QFETCH(QString, shownTailstock);
    QFETCH(QString, savedRotary);
    QFETCH(QString, savedTailstock);
    m_settings->latheRotaryAxis.setValue(rotary);
    m_settings->latheTailstockAxis.setValue(tailstock);
    makePage();
    QCOMPARE(child<QComboBox>("cboRotaryAxis")->currentText(), shownRotary);
    QCOMPARE(child<QComboBox>("cboTailstockAxis")->currentText(), shownTailstock);
    // The second spindle type brings up the rotary axis row, which the default type keeps hidden.
    child<QComboBox>("cboSpindleMotorType")->setCurrentIndex(1);
    QVERIFY(!child<QWidget>("wgtRotaryAxis")->isHidden());
    // The machine type is still the gantry here, yet the lathe's values are stored along with the
    // rest.
    accept();
    QCOMPARE(m_settings->latheRotaryAxis.value(), savedRotary);
    QCOMPARE(m_settings->latheTailstockAxis.value(), savedTailstock);
    QCOMPARE(int(m_settings->latheSpindleType.value()), 1);
}

QCNC_TEST(TestMachinePages)
#include "TestMachinePages.moc"
