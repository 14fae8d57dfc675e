/*
 * Checks the binders that join a setting of MainSettings to a widget: load() shows the setting in
 * the widget, save() writes the widget's state back. The main rule under test is that saving a
 * form nobody edited changes no setting, even where a widget could show only a rounded, clamped or
 * missing value. Tests set the attributes, bind and load, usually edit the widget, then save and
 * compare the attributes. Small fakes take the place of special widgets, and signal spies count
 * the writes.
 */
#include "settings/MainSettings.h"
#include "settings/ui/UIBinders.h"
#include "tests/support/TestRegistry.h"

#include <QAction>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <cmath>
#include <memory>

namespace {

// Stand-ins for the toolkit's widgets, with the operations binders use.
class FakeSliderBox : public QWidget
{
public:
    // Binding this type works because the binder functions are templates that need matching method
    // names, not a common base class.
    void setChecked(bool checked) { m_checked = checked; }
    bool isChecked() const { return m_checked; }
    void setValue(int value) { m_value = value; }
    int value() const { return m_value; }

private:
    bool m_checked = false;
    int m_value = 0;
};

// Adds nothing to QComboBox. The separate type matters because setComboItems and comboItems take
// it, and a plain QComboBox pointer does not convert to it.
class FakeComboBoxKey : public QComboBox
{
};

void setComboItems(FakeComboBoxKey *box, const QStringList &items)
{
    if (items.isEmpty())
        return;
    box->clear();
    // Items before the first empty string carry no data, those after it carry 1. For "0.01",
    // "0.1", "", "1" the last item, at index 3, gets the 1.
    bool afterSeparator = false;
    for (const QString &item : items) {
        if (item.isEmpty()) {
            box->insertSeparator(box->count());
            afterSeparator = true;
        } else {
            box->addItem(item, afterSeparator ? QVariant(1) : QVariant());
        }
    }
}

// A separator takes an index of its own and has no text, so the empty string comes back in the
// same place of the list.
QStringList comboItems(const FakeComboBoxKey *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts << box->itemText(i);
    return texts;
}

class FakeColorPicker : public QWidget
{
public:
    void setColor(const QColor &colour) { m_colour = colour; }
    QColor color() const { return m_colour; }

private:
    QColor m_colour;
};

// Emissions of the attributes' change signals.
struct ChangeCounter
{
    void watch(const Attribute &attribute)
    {
        // QSignalSpy can be neither copied nor moved, so the vector holds pointers to be able to
        // grow. Only changes after this call are counted.
        spies.push_back(std::make_unique<QSignalSpy>(attribute.events(), &AttrEvents::changed));
    }
    int total() const
    {
        int count = 0;
        for (const auto &spy : spies)
            count += spy->count();
        return count;
    }
    std::vector<std::unique_ptr<QSignalSpy>> spies;
};

// Marks a row in which the user edits nothing. NaN leaves every real number free as an edit, and
// it has to be tested with isnan, as it equals nothing, itself included.
const double kNone = std::nan("");

} // namespace

// The tests create widgets, so a QApplication has to exist before the slots run.
class TestUIBinders : public QObject
{
    Q_OBJECT
private slots:
    void unchangedFormChangesNoSetting();
    void valueWidgets_data();
    void valueWidgets();
    void valueEditedBackAfterASaveIsSaved();
    void comboBoxes_data();
    void comboBoxes();
    void checkedStates();
    void textsAndStates();
    void itemsOfAKeyComboBox();
    void colourPickersKeepTheKeysOfTheMap();
};

void TestUIBinders::unchangedFormChangesNoSetting()
{
    MainSettings s;
    // Values the widgets cannot show exactly.
    s.linearDistanceAFromZAxis.setValue(2.9);
    s.rotationHeightAxisA.setValue(0.30000001);
    s.rotationLengthAxisA.setValue(0.123);
    s.fontSize.setValue(500);
    s.units.setValue(7);
    s.panelJogButtons.setValue(1);
    s.bAxisType.setValue(MainSettings::RotaryByZ);
    s.fontFamily.setValue(QStringLiteral("No such font"));
    s.moveBordersFeedRate.setValue(25);
    s.autoLine.setValue(false);
    s.tcpIP.setValue(QStringLiteral("10.0.0.7"));
    s.connProtocol.setValue(MainSettings::TCP);
    s.jogSteps.setValue({QStringLiteral("0.1"), QString(), QStringLiteral("~")});

    // Owns the widgets below as their parent. The binders are declared after it and so are
    // destroyed first, while the widgets they were given still exist.
    QWidget form;
    auto *intSpin = new QSpinBox(&form);
    intSpin->setRange(-1000, 1000);
    // A QDoubleSpinBox shows two decimals unless told otherwise, so 0.30000001 appears as 0.30 and
    // 0.123 as 0.12.
    auto *decimals = new QDoubleSpinBox(&form);
    auto *rounded = new QDoubleSpinBox(&form);
    auto *clamping = new QSpinBox(&form);
    clamping->setRange(6, 72);
    auto *indexBox = new QComboBox(&form);
    indexBox->addItems({QStringLiteral("mm"), QStringLiteral("inch"), QStringLiteral("other")});
    // Without items no index can be current, so loading the stored 1 leaves the box at -1.
    auto *emptyBox = new QComboBox(&form);
    auto *dataBox = new QComboBox(&form);
    dataBox->addItem(QStringLiteral("X"), int(MainSettings::RotaryByX));
    dataBox->addItem(QStringLiteral("None"), int(MainSettings::NoFunction));
    auto *textBox = new QComboBox(&form);
    textBox->addItems({QStringLiteral("Verdana"), QStringLiteral("Arial")});
    auto *numberBox = new QComboBox(&form);
    numberBox->addItems({QStringLiteral("0"), QStringLiteral("25"), QStringLiteral("50")});
    auto *check = new QCheckBox(&form);
    auto *line = new QLineEdit(&form);
    auto *protocol = new QComboBox(&form);
    protocol->addItems({QStringLiteral("Serial"), QStringLiteral("TCP")});
    auto *steps = new FakeComboBoxKey;
    steps->setParent(&form);

    std::vector<std::unique_ptr<ui_binders::UIBinder>> binders;
    binders.emplace_back(ui_binders::value(intSpin, &s.linearDistanceAFromZAxis));
    binders.emplace_back(ui_binders::value(decimals, &s.rotationHeightAxisA));
    binders.emplace_back(ui_binders::value(rounded, &s.rotationLengthAxisA));
    binders.emplace_back(ui_binders::value(clamping, &s.fontSize));
    binders.emplace_back(ui_binders::currentIndex(indexBox, &s.units));
    binders.emplace_back(ui_binders::currentIndex(emptyBox, &s.panelJogButtons));
    binders.emplace_back(ui_binders::dataIndex(dataBox, &s.bAxisType));
    binders.emplace_back(ui_binders::currentText(textBox, &s.fontFamily));
    binders.emplace_back(ui_binders::currentText(numberBox, &s.moveBordersFeedRate));
    binders.emplace_back(ui_binders::checked(check, &s.autoLine));
    binders.emplace_back(ui_binders::text(line, &s.tcpIP));
    binders.emplace_back(new ui_binders::CurrentIndex<MainSettings::ConnectionType>(protocol, &s.connProtocol));
    binders.emplace_back(ui_binders::items(steps, &s.jogSteps));

    // clone() hands over a new object, deleted here. Snapshot and spies come after the setValue
    // calls above, so the signal count covers load and save alone.
    std::unique_ptr<MainSettings> before(s.clone());
    ChangeCounter changes;
    for (Attribute *attribute : s.attributes())
        changes.watch(*attribute);
    for (auto &binder : binders)
        binder->load();
    // What the widgets show differs from what is stored: 2 for 2.9, 72 for 500, index -1 for 7. A
    // save that simply copied the widgets would put those values in the settings.
    QCOMPARE(intSpin->value(), 2);
    QCOMPARE(clamping->value(), 72);
    QCOMPARE(indexBox->currentIndex(), -1);
    QCOMPARE(dataBox->currentIndex(), -1);
    QCOMPARE(textBox->currentIndex(), -1);
    QCOMPARE(numberBox->currentIndex(), 1);
    for (auto &binder : binders)
        binder->save();
    // Counting signals would also reveal a value changed and then restored, which the comparison
    // with the snapshot cannot.
    QCOMPARE(changes.total(), 0);
    QVERIFY(s.equals(*before));
    QCOMPARE(s.linearDistanceAFromZAxis.value(), 2.9);
    QCOMPARE(s.rotationLengthAxisA.value(), 0.123);
    QCOMPARE(s.fontSize.value(), 500);
    QCOMPARE(s.units.value(), 7);
    QCOMPARE(s.bAxisType.value(), MainSettings::RotaryByZ);
}

void TestUIBinders::valueWidgets_data()
{
    QTest::addColumn<bool>("integerWidget");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    // stored goes into the attribute, shown is what the widget must display after the load, edit
    // is what the user enters, and saved is what the attribute must hold after the save.
    QTest::addColumn<double>("stored");
    QTest::addColumn<double>("shown");
    QTest::addColumn<double>("edit");
    QTest::addColumn<double>("saved");
    QTest::newRow("decimal in an integer box") << true << -1000.0 << 1000.0 << 2.9 << 2.0 << kNone << 2.9;
    // Rounding down would show -3 here, so this row tells truncation from floor.
    QTest::newRow("truncated toward zero") << true << -1000.0 << 1000.0 << -2.9 << -2.0 << kNone << -2.9;
    QTest::newRow("integer box edited") << true << -1000.0 << 1000.0 << 2.9 << 2.0 << 3.0 << 3.0;
    QTest::newRow("clamped on load") << true << 0.0 << 100.0 << 500.0 << 100.0 << kNone << 500.0;
    QTest::newRow("clamped, then edited") << true << 0.0 << 100.0 << 500.0 << 100.0 << 40.0 << 40.0;
    // 1e12 does not fit an int, and converting it directly is undefined in C++. It has to be
    // limited to the box's range first, here to 2e9, and an untouched save still keeps 1e12.
    QTest::newRow("beyond int") << true << -2e9 << 2e9 << 1e12 << 2e9 << kNone << 1e12;
    QTest::newRow("closer than 1e-7") << false << 0.0 << 10.0 << 0.30000001 << 0.3 << kNone << 0.30000001;
    QTest::newRow("more decimals than shown") << false << 0.0 << 10.0 << 0.123 << 0.12 << kNone << 0.123;
    QTest::newRow("decimal box edited") << false << 0.0 << 10.0 << 0.123 << 0.12 << 0.5 << 0.5;
}

void TestUIBinders::valueWidgets()
{
    QFETCH(bool, integerWidget);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(double, stored);
    QFETCH(double, shown);
    QFETCH(double, edit);
    QFETCH(double, saved);
    MainSettings s;
    s.rotationHeightAxisA.setValue(stored);
    QSpinBox spin;
    QDoubleSpinBox decimal;
    spin.setRange(int(minimum), int(maximum));
    decimal.setRange(minimum, maximum);
    std::unique_ptr<ui_binders::UIBinder> binder;
    if (integerWidget)
        binder.reset(ui_binders::value(&spin, &s.rotationHeightAxisA));
    else
        binder.reset(ui_binders::value(&decimal, &s.rotationHeightAxisA));
    binder->load();
    QCOMPARE(integerWidget ? double(spin.value()) : decimal.value(), shown);
    if (!std::isnan(edit)) {
        // Both boxes are set, though just one is bound. The cast loses nothing that counts: edits
        // for the integer box are whole numbers, and the 0.5 is for the decimal box.
        spin.setValue(int(edit));
        decimal.setValue(edit);
    }
    binder->save();
    QCOMPARE(s.rotationHeightAxisA.value(), saved);
}

void TestUIBinders::valueEditedBackAfterASaveIsSaved()
{
    MainSettings s;
    s.rotationHeightAxisA.setValue(2.9);
    QSpinBox spin;
    std::unique_ptr<ui_binders::UIBinder> binder(ui_binders::value(&spin, &s.rotationHeightAxisA));
    binder->load();
    spin.setValue(3);
    binder->save();
    QCOMPARE(s.rotationHeightAxisA.value(), 3.0);
    // 2 is also what the load showed for 2.9. A binder that still compared with the loaded state
    // would take this for no edit and keep 3.0, so each save has to renew what the next one
    // compares with.
    spin.setValue(2);
    binder->save();
    QCOMPARE(s.rotationHeightAxisA.value(), 2.0);
}

void TestUIBinders::comboBoxes_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("editable");
    QTest::addColumn<int>("stored");
    QTest::addColumn<int>("loadedIndex");
    // The mark is -2 because -1 is a real index, that of a box with no current item.
    QTest::addColumn<int>("choose"); // -2: the user leaves it
    QTest::addColumn<int>("saved");
    // Items: index 0 "10" (data 0), 1 "20" (data 1), 2 "30" (data 4).
    QTest::newRow("index") << "index" << false << 1 << 1 << 2 << 2;
    QTest::newRow("index beyond the items") << "index" << false << 7 << -1 << -2 << 7;
    QTest::newRow("index, then chosen") << "index" << false << 7 << -1 << 0 << 0;
    QTest::newRow("index in an empty box") << "empty" << false << 1 << -1 << -2 << 1;
    // The data decides, not the position: 4 is found at index 2, and choosing index 1 stores that
    // item's data, 1.
    QTest::newRow("data") << "data" << false << 4 << 2 << 1 << 1;
    QTest::newRow("data no item carries") << "data" << false << 2 << -1 << -2 << 2;
    QTest::newRow("text") << "text" << false << 20 << 1 << 2 << 30;
    QTest::newRow("text of no item") << "text" << false << 25 << -1 << -2 << 25;
    QTest::newRow("text typed") << "text" << true << 25 << -1 << -2 << 25;
}

void TestUIBinders::comboBoxes()
{
    QFETCH(QString, kind);
    QFETCH(bool, editable);
    QFETCH(int, stored);
    QFETCH(int, loadedIndex);
    QFETCH(int, choose);
    QFETCH(int, saved);
    MainSettings s;
    QComboBox box;
    box.setEditable(editable);
    if (kind != QLatin1String("empty")) {
        box.addItem(QStringLiteral("10"), 0);
        box.addItem(QStringLiteral("20"), 1);
        box.addItem(QStringLiteral("30"), 4);
    }
    std::unique_ptr<ui_binders::UIBinder> binder;
    // Reads back, as an int, the attribute that the row's kind is bound to; "index" and "empty"
    // share units.
    const auto result = [&]() -> int {
        if (kind == QLatin1String("data"))
            return int(s.cAxisType.value());
        return kind == QLatin1String("text") ? s.moveBordersFeedRate.value() : s.units.value();
    };
    if (kind == QLatin1String("data")) {
        s.cAxisType.setValue(MainSettings::RotaryAxisType(stored));
        binder.reset(ui_binders::dataIndex(&box, &s.cAxisType));
    } else if (kind == QLatin1String("text")) {
        s.moveBordersFeedRate.setValue(stored);
        binder.reset(ui_binders::currentText(&box, &s.moveBordersFeedRate));
    } else {
        s.units.setValue(stored);
        binder.reset(ui_binders::currentIndex(&box, &s.units));
    }
    binder->load();
    // An editable box can show 25 although no item has that text, so its text is checked and the
    // row's loadedIndex is not used.
    if (!editable)
        QCOMPARE(box.currentIndex(), loadedIndex);
    else
        QCOMPARE(box.currentText(), QString::number(stored));
    if (choose != -2)
        box.setCurrentIndex(choose);
    binder->save();
    QCOMPARE(result(), saved);

    if (editable) {
        // Typed text that is no number is stored as 0.
        box.setEditText(QStringLiteral("fast"));
        binder->save();
        QCOMPARE(result(), 0);
    }
}

void TestUIBinders::checkedStates()
{
    MainSettings s;
    QCheckBox check;
    QAction action(nullptr);
    // An action or a group box can be checked only when it is checkable, so this comes before the
    // load.
    action.setCheckable(true);
    QGroupBox group;
    group.setCheckable(true);
    FakeSliderBox slider;
    std::vector<std::unique_ptr<ui_binders::UIBinder>> binders;
    binders.emplace_back(ui_binders::checked(&check, &s.autoLine));
    binders.emplace_back(ui_binders::checked(&action, &s.showG0Path));
    binders.emplace_back(new ui_binders::Checked<QGroupBox>(&group, &s.panelJogVisible));
    binders.emplace_back(ui_binders::checked(&slider, &s.zBuffer));
    for (auto &binder : binders)
        binder->load();
    // None of the four settings was set above, so this relies on all of them being true by
    // default. The save below then has a real change to write for each.
    QVERIFY(check.isChecked() && action.isChecked() && group.isChecked() && slider.isChecked());

    check.setChecked(false);
    action.setChecked(false);
    group.setChecked(false);
    slider.setChecked(false);
    QSignalSpy changed(s.autoLine.events(), &AttrEvents::changed);
    for (auto &binder : binders)
        binder->save();
    QVERIFY(!s.autoLine.value() && !s.showG0Path.value() && !s.panelJogVisible.value() && !s.zBuffer.value());
    QCOMPARE(changed.count(), 1);
}

void TestUIBinders::textsAndStates()
{
    MainSettings s;
    s.tcpIP.setValue(QStringLiteral("192.168.0.10"));
    s.macroBefore.setValue(QStringLiteral("G28"));
    QLineEdit line;
    QTableWidgetItem item;
    QSplitter source;
    source.addWidget(new QLabel(QStringLiteral("a")));
    source.addWidget(new QLabel(QStringLiteral("b")));
    source.setSizes({30, 70});
    QSplitter splitter;
    splitter.addWidget(new QLabel(QStringLiteral("a")));
    splitter.addWidget(new QLabel(QStringLiteral("b")));
    // A splitter state is an opaque byte array, so a second splitter with the same number of panes
    // serves to make a valid one.
    s.splitProgram.setValue(source.saveState());

    std::unique_ptr<ui_binders::UIBinder> lineBinder(ui_binders::text(&line, &s.tcpIP));
    std::unique_ptr<ui_binders::UIBinder> itemBinder(new ui_binders::Text<QTableWidgetItem>(&item, &s.macroBefore));
    std::unique_ptr<ui_binders::UIBinder> stateBinder(ui_binders::state(&splitter, &s.splitProgram));
    lineBinder->load();
    itemBinder->load();
    stateBinder->load();
    QCOMPARE(line.text(), QStringLiteral("192.168.0.10"));
    QCOMPARE(item.text(), QStringLiteral("G28"));
    QCOMPARE(splitter.saveState(), source.saveState());

    line.setText(QStringLiteral("cnc.local"));
    item.setText(QStringLiteral("G0Z10"));
    splitter.setSizes({80, 20});
    lineBinder->save();
    itemBinder->save();
    stateBinder->save();
    QCOMPARE(s.tcpIP.value(), QStringLiteral("cnc.local"));
    QCOMPARE(s.macroBefore.value(), QStringLiteral("G0Z10"));
    QCOMPARE(s.splitProgram.value(), splitter.saveState());
}

void TestUIBinders::itemsOfAKeyComboBox()
{
    MainSettings s;
    const QStringList steps{QStringLiteral("0.01"), QStringLiteral("0.1"), QString(), QStringLiteral("1")};
    s.jogSteps.setValue(steps);
    FakeComboBoxKey box;
    std::unique_ptr<ui_binders::UIBinder> binder(ui_binders::items(&box, &s.jogSteps));
    binder->load();
    QCOMPARE(comboItems(&box), steps);
    QCOMPARE(box.itemData(3), QVariant(1));
    // An item added to the box after the load is saved too: the list is read from the box, not
    // remembered.
    box.addItem(QStringLiteral("10"));
    binder->save();
    QCOMPARE(s.jogSteps.value(), steps + QStringList{"10"});
}

void TestUIBinders::colourPickersKeepTheKeysOfTheMap()
{
    MainSettings s;
    QMap<QString, QString> colours{{QStringLiteral("ToolpathNormal"), QStringLiteral("#c3c3c3")},
                                   {QStringLiteral("Bounds"), QStringLiteral("red")}};
    s.Colors.setValue(colours);
    FakeColorPicker normal;
    // The key is the object name without its first three letters: "clpBounds" stands for "Bounds".
    // Renaming a picker would cut it off from its colour.
    normal.setObjectName(QStringLiteral("clpToolpathNormal"));
    FakeColorPicker bounds;
    bounds.setObjectName(QStringLiteral("clpBounds"));
    FakeColorPicker unknown;
    // Has no key in the map. The load leaves this picker's colour alone, and the save must not add
    // a key for it, or the final comparison of the maps would fail.
    unknown.setObjectName(QStringLiteral("clpNotInTheMap"));
    unknown.setColor(QColor(1, 2, 3));
    std::unique_ptr<ui_binders::UIBinder> binder(ui_binders::colorPickers(QList<FakeColorPicker *>{&normal, &bounds, &unknown}, &s.Colors));
    binder->load();
    QCOMPARE(normal.color(), QColor(0xc3, 0xc3, 0xc3));
    QCOMPARE(bounds.color(), QColor(Qt::red));
    QCOMPARE(unknown.color(), QColor(1, 2, 3));

    QSignalSpy changed(s.Colors.events(), &AttrEvents::changed);
    normal.setColor(QColor(0x12, 0xAB, 0xef));
    binder->save();
    QCOMPARE(changed.count(), 1);
    colours[QStringLiteral("ToolpathNormal")] = QStringLiteral("#12abef");
    // Bounds was not edited, yet its "red" is saved as "#ff0000": the save rewrites both keys from
    // their pickers' colours, in lower-case hex, and the map changes with a single signal.
    colours[QStringLiteral("Bounds")] = QStringLiteral("#ff0000");
    QCOMPARE(s.Colors.value(), colours);
}

QCNC_TEST(TestUIBinders)
#include "TestUIBinders.moc"
