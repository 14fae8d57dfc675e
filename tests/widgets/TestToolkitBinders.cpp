/*
 * Checks that the settings binders work with the toolkit's own widgets in both directions: load()
 * carries a setting into its widget, and save() carries the widget's state back. Each case uses
 * its own MainSettings, changes the widgets between the two calls and then reads the settings
 * directly.
 */
#include "settings/MainSettings.h"
#include "settings/ui/SettingsAdapter.h"
#include "tests/support/TestRegistry.h"
#include "widgets/ColorPicker.h"
#include "widgets/ComboBoxKey.h"
#include "widgets/GroupBox.h"
#include "widgets/SliderBox.h"

#include <QTest>

#include <memory>

// The settings binders with the toolkit's own widgets, which they know only
// by the operations they call.
class TestToolkitBinders : public QObject
{
    Q_OBJECT
private slots:
    void sliderBoxAndGroupBox();
    void jogStepsThroughAKeyComboBox();
    void colourPickers();
};

void TestToolkitBinders::sliderBoxAndGroupBox()
{
    MainSettings s;
    s.showG0Path.setValue(false);
    // Both 140 and the later 90 lie within the slider's range of 10 to 200, so the range does not
    // alter them.
    s.fontSize.setValue(140);
    SliderBox slider;
    slider.setTitleCheckable(true);
    slider.setMinimum(10);
    slider.setMaximum(200);
    GroupBox group;
    group.setCheckable(true);
    // Two binders share one slider: the check state goes with showG0Path, the value with fontSize.
    std::unique_ptr<ui_binders::UIBinder> checked(ui_binders::checked(&slider, &s.showG0Path));
    std::unique_ptr<ui_binders::UIBinder> value(ui_binders::value(&slider, &s.fontSize));
    std::unique_ptr<ui_binders::UIBinder> box(new ui_binders::Checked<GroupBox>(&group, &s.panelJogVisible));
    checked->load();
    value->load();
    box->load();
    QVERIFY(!slider.isChecked());
    QCOMPARE(slider.value(), 140);
    // panelJogVisible was not set above, so this relies on its default being true.
    QVERIFY(group.isChecked());

    slider.setChecked(true);
    slider.setValue(90);
    group.setChecked(false);
    checked->save();
    value->save();
    box->save();
    QVERIFY(s.showG0Path.value());
    QCOMPARE(s.fontSize.value(), 90);
    QVERIFY(!s.panelJogVisible.value());
}

void TestToolkitBinders::jogStepsThroughAKeyComboBox()
{
    // The jog panel's pair: the items and the chosen step, with "~" shown
    // as the continuous entry.
    MainSettings s;
    s.jogStepXYZ.setValue(QStringLiteral("~"));
    ComboBoxKey box;
    std::unique_ptr<ui_binders::UIBinder> items(new ui_binders::Items<ComboBoxKey *, QStringList>(
        &box, new settings_adapter::StepFilter<QStringList>(&s.jogSteps)));
    std::unique_ptr<ui_binders::UIBinder> current(new ui_binders::CurrentText<ComboBoxKey, QString>(
        &box, new settings_adapter::StepFilter<QString>(&s.jogStepXYZ)));
    // The items come first, so that the current text has an entry to select.
    items->load();
    current->load();
    QCOMPARE(box.itemText(0), QStringLiteral("Continuously"));
    QCOMPARE(box.currentText(), QStringLiteral("Continuously"));
    // Equal counts show that "~" was translated in place and not added as an extra entry.
    QCOMPARE(comboItems(&box).size(), s.jogSteps.value().size());

    box.setCurrentIndex(2);
    items->save();
    current->save();
    // An ordinary step is saved just as it is shown; only the continuous entry is translated, back
    // to "~".
    QCOMPARE(s.jogStepXYZ.value(), box.itemText(2));
    QCOMPARE(s.jogSteps.value().first(), QStringLiteral("~"));
}

void TestToolkitBinders::colourPickers()
{
    MainSettings s;
    ColorPicker normal;
    // The part of the object name after "clp" is the key in the colour map.
    normal.setObjectName(QStringLiteral("clpToolpathNormal"));
    ColorPicker other;
    other.setObjectName(QStringLiteral("clpNoSuchColour"));
    std::unique_ptr<ui_binders::UIBinder> binder(ui_binders::colorPickers(QList<ColorPicker *>{&normal, &other}, &s.Colors));
    binder->load();
    QCOMPARE(normal.color().name(), s.Colors.value().value(QStringLiteral("ToolpathNormal")));
    normal.setColor(QColor(0x10, 0x20, 0x30));
    binder->save();
    QCOMPARE(s.Colors.value().value(QStringLiteral("ToolpathNormal")), QStringLiteral("#102030"));
    // A picker whose name matches no key must not add one when saving.
    QVERIFY(!s.Colors.value().contains(QStringLiteral("NoSuchColour")));
}

QCNC_TEST(TestToolkitBinders)
#include "TestToolkitBinders.moc"
