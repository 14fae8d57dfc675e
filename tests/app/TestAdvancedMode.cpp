/*
 * Checks that the advanced mode is on exactly while a supported board is identified and the
 * setting is on, and that enabledChanged comes only when that result changes. Every test gets a
 * new controller and new settings, which the mode finds through the provider that init installs. A
 * test then plays the board with identify or a reset of its information, moves the setting, and
 * counts the signals with a spy. Where the spy is created relative to identify decides whether the
 * switching on is counted.
 */
#include "controller/AdvancedMode.h"
#include "controller/CncInfo.h"
#include "controller/Controller.h"
#include "settings/MainSettings.h"
#include "tests/support/TestMainProvider.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

class TestAdvancedMode : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void followsBoardAndSetting_data();
    void followsBoardAndSetting();
    void settingTogglesWhileSupportedBoardConnected();
    void sameModelAgainEmitsNothing();
    void disconnectionSwitchesOff();
    void startsOnWhenBoardAndSettingAreThere();
    void instanceIsTheProvidersSwitch();

private:
    controller::CncInfo *info() const { return m_controller->cncInfo(); }
    // The board answers the identification queries as the given model.
    void identify(int model)
    {
        info()->setDeviceId(model);
        info()->setVersion(QStringLiteral("1.1h"));
        info()->setFirmwareVersion(4, 4, 52);
        info()->setRevision(QStringLiteral("r7"));
        info()->setBuildDate(QStringLiteral("2025-03-04"));
        info()->setBuildTime(QStringLiteral("10:00:00"));
        // Comes after all the fields are set, as it evaluates them together. The tests rely on the
        // whole call giving at most one enabledChanged.
        QVERIFY(info()->updateState());
    }

    std::unique_ptr<testsupport::TestMainProvider> m_provider;
    std::unique_ptr<controller::Controller> m_controller;
    std::unique_ptr<MainSettings> m_settings;
};

void TestAdvancedMode::init()
{
    m_controller = std::make_unique<controller::Controller>();
    m_settings.reset(MainSettings::createDefault());
    m_provider = std::make_unique<testsupport::TestMainProvider>();
    // The provider gets plain pointers; the fixture keeps the ownership and must keep both objects
    // alive as long as the provider is installed.
    m_provider->controllerObject = m_controller.get();
    m_provider->mainSettingsObject = m_settings.get();
}

void TestAdvancedMode::cleanup()
{
    // The provider goes first, so that nothing can reach the controller or the settings through it
    // while they are being destroyed.
    m_provider.reset();
    m_controller.reset();
    m_settings.reset();
}

void TestAdvancedMode::followsBoardAndSetting_data()
{
    QTest::addColumn<int>("model");
    QTest::addColumn<bool>("setting");
    QTest::addColumn<bool>("supported");
    QTest::addColumn<bool>("enabled");

    // Support depends on the model alone, the mode on model and setting together: model 10 with
    // the setting off is supported but not enabled, and models 4 and 12 stay off although the
    // setting is on.
    QTest::newRow("SERA-4B, setting on") << 4 << true << false << false;
    QTest::newRow("SERA-6E, setting on") << 11 << true << true << true;
    QTest::newRow("SERA-4E, setting on") << 10 << true << true << true;
    QTest::newRow("SERA-4E, setting off") << 10 << false << true << false;
    QTest::newRow("extension board, setting on") << 12 << true << false << false;
}

void TestAdvancedMode::followsBoardAndSetting()
{
    QFETCH(int, model);
    QFETCH(bool, setting);
    QFETCH(bool, supported);
    QFETCH(bool, enabled);

    // Set before the mode is built, so that in the rows with the setting on only the absent board
    // keeps it off at first.
    m_settings->advancedMode.setValue(setting);
    AdvancedMode mode;
    QSignalSpy changed(&mode, &AdvancedMode::enabledChanged);
    QVERIFY(!mode.isEnabled());
    QVERIFY(!AdvancedMode::isDeviceSupported()); // no board yet

    identify(model);
    QCOMPARE(AdvancedMode::isDeviceSupported(), supported);
    QCOMPARE(mode.isEnabled(), enabled);
    // A mode that stays off must be silent: no signal carrying false is expected for an
    // unsupported board or a setting that is off.
    QCOMPARE(changed.count(), enabled ? 1 : 0);
    if (enabled)
        QCOMPARE(changed.first().first().toBool(), true);
}

void TestAdvancedMode::settingTogglesWhileSupportedBoardConnected()
{
    m_settings->advancedMode.setValue(true);
    AdvancedMode mode;
    QSignalSpy changed(&mode, &AdvancedMode::enabledChanged);
    identify(11);
    m_settings->advancedMode.setValue(false);
    m_settings->advancedMode.setValue(true);
    // One signal for the board being identified, one for the setting going off and one for it
    // coming back on.
    QCOMPARE(changed.count(), 3);
    QCOMPARE(changed.at(0).first().toBool(), true);
    QCOMPARE(changed.at(1).first().toBool(), false);
    QCOMPARE(changed.at(2).first().toBool(), true);
    QVERIFY(mode.isEnabled());
}

void TestAdvancedMode::sameModelAgainEmitsNothing()
{
    m_settings->advancedMode.setValue(true);
    AdvancedMode mode;
    identify(10);
    // Created after identify, so the switching on is not counted and any signal seen here would be
    // a repeated one.
    QSignalSpy changed(&mode, &AdvancedMode::enabledChanged);
    // Emitted by hand to repeat the news of the same board; the result stays on, so nothing may be
    // passed on.
    emit info()->stateChanged(true);
    emit info()->stateChanged(true);
    QCOMPARE(changed.count(), 0);
    QVERIFY(mode.isEnabled());

    // With an unsupported board the setting is not even a reason to change.
    info()->reset();
    // The reset itself switches the mode off and emits once; clearing drops that signal, so the
    // count below covers the two setting changes alone.
    changed.clear();
    m_settings->advancedMode.setValue(false);
    m_settings->advancedMode.setValue(true);
    QCOMPARE(changed.count(), 0);
}

void TestAdvancedMode::disconnectionSwitchesOff()
{
    m_settings->advancedMode.setValue(true);
    AdvancedMode mode;
    identify(11);
    QSignalSpy changed(&mode, &AdvancedMode::enabledChanged);
    info()->reset();
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.first().first().toBool(), false);
    QVERIFY(!AdvancedMode::isDeviceSupported());
}

void TestAdvancedMode::startsOnWhenBoardAndSettingAreThere()
{
    m_settings->advancedMode.setValue(true);
    identify(10);
    // Built after the board was identified: on from the start.
    AdvancedMode mode;
    // Neither board nor setting changes after the construction, so the constructor itself must
    // have evaluated them.
    QVERIFY(mode.isEnabled());
}

void TestAdvancedMode::instanceIsTheProvidersSwitch()
{
    AdvancedMode mode;
    m_provider->advancedModeObject = &mode;
    QCOMPARE(AdvancedMode::instance(), &mode);
    // Destroyed early to see the lookups without a provider; cleanup resets the pointer again,
    // which does nothing on an empty unique_ptr.
    m_provider.reset();
    QVERIFY(AdvancedMode::instance() == nullptr);
    // The controller still exists but can't be reached without a provider, and the static query
    // must answer false in that state.
    QVERIFY(!AdvancedMode::isDeviceSupported());
}

QCNC_TEST(TestAdvancedMode)
#include "TestAdvancedMode.moc"
