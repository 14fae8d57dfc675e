/*
 * Drives the I/O signals page and the spindle page against a simulated board and checks what they
 * show and what they save. A typical test sets configuration keys, identifies the board, attaches
 * a page, edits a model or widget, then saves through a batch and compares the changed keys as
 * "key=text". Edits stay in the page until the save, and a reload discards them. Several keys are
 * bit fields in which bit n-1 belongs to input n, so the expected numbers follow from the pins
 * involved.
 */
#include "tests/support/EventDrain.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestRegistry.h"
#include "tests/support/WaitFor.h"
#include "tests/ui/properties/PropertyRig.h"
#include "ui/properties/AnalogInputsModel.h"
#include "ui/properties/CncIOProperties.h"
#include "ui/properties/CncPwmProperties.h"
#include "ui/properties/IOSignalsModel.h"

#include <QAbstractItemView>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>

using controller::config::ConfigKeys;
using proptest::BoardRig;
using proptest::Config;

namespace {

// The board identified as the handshake leaves it: the model, the axes, the
// outputs and inputs it reports, its encoders and analog inputs.
void identify(BoardRig &board, int model = 4, int encoders = 0, int adc = 0)
{
    // The defaults describe a board without encoders or analog inputs; tests that need them pass
    // the counts.
    controller::CncInfo &info = board.info();
    info.setDeviceId(model);
    info.setDeviceType(model);
    info.setAxesCount(4);
    info.setOutputFeatures(QStringLiteral("SRMF"));
    info.setDigitalOutputsCount(6);
    info.addInputName(QStringLiteral("i16"));
    info.setEncodersCount(encoders);
    info.setAdcChannelsCount(adc);
    info.setVersion(QStringLiteral("1.1h"));
    info.setFirmwareVersion(4, 4, 40);
    info.setRevision(QStringLiteral("g1a2b3c4"));
    info.setBuildDate(QStringLiteral("2024-03-15"));
    info.setBuildTime(QStringLiteral("10:20:30UTC"));
    // Comes last, when all the fields are set, so that whatever follows the board's state finds a
    // complete description.
    info.updateState();
}

// The row of a pin by the start of its port text ("Input1 (XLIM)").
int rowOf(QAbstractItemModel *model, const QString &port)
{
    // The first match wins, so callers write "Input1 " with the space: without it the prefix would
    // also fit "Input11" and "Input16". The result is -1 when no row matches.
    for (int row = 0; row < model->rowCount(); ++row) {
        if (model->index(row, 0).data().toString().startsWith(port))
            return row;
    }
    return -1;
}

QString cell(QAbstractItemModel *model, const QString &port, int column)
{
    // With an unknown port the row is -1, and an invalid index yields an empty text, just like a
    // cell without a label.
    return model->index(rowOf(model, port), column).data().toString();
}

template<typename T>
T *child(QWidget *form, const char *name)
{
    // Searches all descendants and gives null unless both type and object name fit. Callers use
    // the result at once, so the names here must be those in the form.
    return form->findChild<T *>(QLatin1String(name));
}

QStringList items(QComboBox *combo)
{
    QStringList list;
    for (int i = 0; i < combo->count(); ++i)
        list << combo->itemText(i);
    return list;
}

} // namespace

// The I/O signals page (digital inputs and outputs, analog inputs) and the
// spindle page, over a real board information and configuration.
class TestSignalPages : public QObject
{
    Q_OBJECT
private slots:
    void tablesFollowTheBoard();
    void functionAndContactBits_data();
    void functionAndContactBits();
    void differenceRefreshesBothColumns();
    void oneClickOpensTheList();
    void analogInputs();
    void analogTableFollowsLoadsAndDifferences();
    void spindleWithoutEncoders();
    void spindleWithEncoders();
    void spindleSensorInputsFollowTheOverrides();
    void missingKeysAreSkipped();
};

void TestSignalPages::tablesFollowTheBoard()
{
    BoardRig board;
    // Both bit fields are zero, which the contact checks further down rely on.
    board.setKeys({{ConfigKeys::INVERT_LIMIT_PINS, "0"}, {ConfigKeys::IOPORT_INVERT_OUT, "0"}});
    CncIOProperties page;
    page.attach(board.provider());
    // The order is fixed: digital inputs first, outputs second. The other tests index the list in
    // the same way.
    BaseIOSignalsModel *inputs = page.models().at(0);
    BaseIOSignalsModel *outputs = page.models().at(1);
    QCOMPARE(inputs->rowCount(), 0);
    QCOMPARE(outputs->rowCount(), 0);

    // Identified: filled without attaching again.
    identify(board);
    QVERIFY(inputs->rowCount() > 10);
    QCOMPARE(cell(inputs, QStringLiteral("Input1 "), 0), QStringLiteral("Input1 (XLIM)"));
    QCOMPARE(cell(inputs, QStringLiteral("Input1 "), InputSignalsModel::IC_TYPE), QStringLiteral("NPN"));
    QCOMPARE(inputs->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Type"));
    QVERIFY(!child<QTableView>(&page, "inputSignalsTableView")->isColumnHidden(InputSignalsModel::IC_TYPE));
    // Clear contact bits: "NC" on an input, "NO" on an output.
    QCOMPARE(cell(inputs, QStringLiteral("Input1 "), InputSignalsModel::IC_CONTACT), QStringLiteral("NC"));
    QCOMPARE(cell(outputs, QStringLiteral("Output1 "), OutputSignalsModel::OC_CONTACT), QStringLiteral("NO"));
    // One row for each of the six outputs that identify() reports.
    QCOMPARE(outputs->rowCount(), 6);
    // The extra outputs have a single function: not editable.
    const QModelIndex extra = outputs->index(rowOf(outputs, QStringLiteral("Output5")), OutputSignalsModel::OC_FUNC);
    QVERIFY(!(outputs->flags(extra) & Qt::ItemIsEditable));
    // Only the function is locked; the contact of the same output can still be changed.
    QVERIFY(outputs->flags(extra.siblingAtColumn(OutputSignalsModel::OC_CONTACT)) & Qt::ItemIsEditable);

    // The extension board: its own pins, no Type column.
    board.info().reset();
    // The page stays attached through the reset, so the same model objects must refill themselves
    // for the other board.
    identify(board, 12);
    QCOMPARE(inputs->rowCount(), 16);
    QCOMPARE(inputs->index(0, 0).data().toString(), QStringLiteral("IN1 "));
    QVERIFY(child<QTableView>(&page, "inputSignalsTableView")->isColumnHidden(InputSignalsModel::IC_TYPE));
}

void TestSignalPages::functionAndContactBits_data()
{
    QTest::addColumn<QString>("port");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("choice");
    // "before" holds the keys set on the board, "after" the changes a save must report, in order
    // of key number.
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QStringList>("after");

    const int function = InputSignalsModel::IC_FUNC;
    const int contact = InputSignalsModel::IC_CONTACT;
    // The choice is a position in the pin's list, here LimitX, I1, Probe. Going from general use
    // to Probe moves bit 0 from $374 to $19, so both keys change.
    QTest::newRow("XLIM to probe") << "Input1 " << function << 2 << QStringList{"374=1", "19=0"} << "Probe"
                                   << QStringList{"19=1", "374=0"};
    // $374 is already 0, so clearing bit 0 of $19 is the only change.
    QTest::newRow("XLIM back to its limit") << "Input1 " << function << 0 << QStringList{"374=0", "19=1"} << "LimitX"
                                            << QStringList{"19=0"};
    // Input 16 is bit 15, and 2^15 is 32768.
    QTest::newRow("IN16 to probe") << "Input16" << function << 2 << QStringList{"19=0"} << "Probe"
                                   << QStringList{"19=32768"};
    // Input 11 is bit 10, hence 1024. Its own function is already Probe, so choice 0 clears the
    // bit and the label becomes "Probe".
    QTest::newRow("PRB in probe use back to Probe") << "Input11" << function << 0 << QStringList{"19=1024"} << "Probe"
                                                   << QStringList{"19=0"};
    // Choice 1 sets the contact bit: bit 0 of $5 goes from 0 to 1, shown as "NO".
    QTest::newRow("XLIM contact NO") << "Input1 " << contact << 1 << QStringList{"5=0"} << "NO" << QStringList{"5=1"};
}

void TestSignalPages::functionAndContactBits()
{
    QFETCH(QString, port);
    QFETCH(int, column);
    QFETCH(int, choice);
    QFETCH(QStringList, before);
    QFETCH(QString, shown);
    QFETCH(QStringList, after);

    BoardRig board;
    QMap<int, QString> keys;
    // Splits "374=1" at the equals sign into key 374 and text "1".
    for (const QString &key : before)
        keys.insert(key.section(QLatin1Char('='), 0, 0).toInt(), key.section(QLatin1Char('='), 1));
    board.setKeys(keys);
    identify(board);
    CncIOProperties page;
    page.attach(board.provider());
    BaseIOSignalsModel *inputs = page.models().at(0);
    const QModelIndex index = inputs->index(rowOf(inputs, port), column);
    // Catches a port that was not found before the index is used for editing.
    QVERIFY(index.isValid());
    QVERIFY(inputs->flags(index) & Qt::ItemIsEditable);
    // Created after the attach, so it records only signals caused by the edit.
    QSignalSpy changes(inputs, &QAbstractItemModel::dataChanged);
    QVERIFY(inputs->setData(index, choice, Qt::EditRole));
    QVERIFY(!changes.isEmpty());
    QCOMPARE(index.data().toString(), shown);
    // The same choice again changes nothing and says nothing.
    changes.clear();
    QVERIFY(!inputs->setData(index, choice, Qt::EditRole));
    QCOMPARE(changes.size(), 0);

    // The edit has so far lived in the model only; the save is what turns it into changed keys.
    const proptest::Batch batch = proptest::runBatch(board.config(), [&page](Config *c) { page.save(c); });
    QCOMPARE(batch.changes(), after);
}

void TestSignalPages::differenceRefreshesBothColumns()
{
    BoardRig board;
    // 1024 is bit 10, which puts input 11 in probe use.
    board.setKeys({{ConfigKeys::PROBE_PINS_OVERRIDE, "1024"}});
    identify(board);
    CncIOProperties page;
    page.attach(board.provider());
    BaseIOSignalsModel *inputs = page.models().at(0);
    // The probe input in probe use: no label at that place.
    QCOMPARE(cell(inputs, QStringLiteral("Input11"), InputSignalsModel::IC_FUNC), QString());
    // The edit role of the function column returns the list of choices. Input 16 has no function
    // of its own, yet keeps an empty first entry, so position 2 means Probe here as it does for
    // Input1.
    QCOMPARE(inputs->data(inputs->index(rowOf(inputs, QStringLiteral("Input16")), 1), Qt::EditRole).toStringList(),
             (QStringList{"", "I16", "Probe"}));

    QSignalSpy inputChanges(inputs, &QAbstractItemModel::dataChanged);
    QSignalSpy outputChanges(page.models().at(1), &QAbstractItemModel::dataChanged);
    board.setKeys({{ConfigKeys::INVERT_LIMIT_PINS, "1"}});
    QCOMPARE(cell(inputs, QStringLiteral("Input1 "), InputSignalsModel::IC_CONTACT), QStringLiteral("NO"));
    QList<int> columns;
    // The first argument of dataChanged is the top left index, which gives the column refreshed.
    for (const QList<QVariant> &change : inputChanges)
        columns << change.at(0).toModelIndex().column();
    // Exactly two signals, function before contact, even though the key concerns only the contact.
    QCOMPARE(columns, (QList<int>{InputSignalsModel::IC_FUNC, InputSignalsModel::IC_CONTACT}));
    // The output table refreshes its two columns as well, although the changed key belongs to the
    // inputs.
    QCOMPARE(outputChanges.size(), 2);
}

void TestSignalPages::oneClickOpensTheList()
{
    BoardRig board;
    identify(board);
    CncIOProperties page;
    page.attach(board.provider());
    page.resize(800, 900);
    page.show();
    // The click below is aimed at a cell's position on screen, so the page has to be shown and
    // laid out first.
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    auto *view = child<QTableView>(&page, "inputSignalsTableView");
    BaseIOSignalsModel *inputs = page.models().at(0);
    const QModelIndex xlim = inputs->index(rowOf(inputs, QStringLiteral("Input1 ")), InputSignalsModel::IC_FUNC);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->visualRect(xlim).center());
    QComboBox *editor = nullptr;
    // The editor is created by the click, so it is looked up afresh on each try until its list is
    // open.
    QVERIFY(testsupport::waitFor([view, &editor]() {
        editor = view->viewport()->findChild<QComboBox *>();
        return editor && editor->view()->isVisible();
    }));
    QCOMPARE(items(editor), (QStringList{"LimitX", "I1", "Probe"}));
    QCOMPARE(editor->currentText(), QStringLiteral("LimitX"));
    // Choosing an entry commits it and closes the editor.
    QListView *list = qobject_cast<QListView *>(editor->view());
    // Row 1 of the list is "I1", the general-purpose use.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(list->model()->index(1, 0)).center());
    QVERIFY(testsupport::waitFor([&xlim]() { return xlim.data().toString() == QLatin1String("I1"); }));
    // Waited for separately, because the editor may outlive the commit until the event loop
    // deletes it. The editor pointer must not be used from here on.
    QVERIFY(testsupport::waitFor([view]() { return !view->viewport()->findChild<QComboBox *>(); }));
    QVERIFY(proptest::saveScreenshot(&page, QStringLiteral("io-signals")));
}

void TestSignalPages::analogInputs()
{
    BoardRig board;
    // 6 is binary 110: bit 0 is clear, so AIN1 shows 5; bit 1 is set, so AIN2 shows 10; bit 2 lies
    // beyond the two inputs.
    board.setKeys({{ConfigKeys::MAX_ANALOG_VOLTAGE, "6"}});
    identify(board, 4, 0, 2);
    CncIOProperties page;
    page.attach(board.provider());
    AnalogInputsModel *analog = page.analogModel();
    QVERIFY(analog);
    // The page itself is never shown here, so isVisible() would be false for every child.
    // isVisibleTo() asks whether the section would appear along with the page.
    QVERIFY(child<QWidget>(&page, "analogInputsWidget")->isVisibleTo(&page));
    QCOMPARE(analog->rowCount(), 2);
    QCOMPARE(analog->index(0, 0).data().toString(), QStringLiteral("AIN1"));
    QCOMPARE(analog->index(0, 1).data().toInt(), 5);
    QCOMPARE(analog->index(1, 1).data().toInt(), 10);
    QSignalSpy changes(analog, &QAbstractItemModel::dataChanged);
    // Only choices 0 and 1 exist. A number out of range and a text that is no number are both
    // refused without a signal.
    QVERIFY(!analog->setData(analog->index(0, 1), 2, Qt::EditRole));
    QVERIFY(!analog->setData(analog->index(0, 1), QStringLiteral("ten"), Qt::EditRole));
    QCOMPARE(changes.size(), 0);
    QVERIFY(analog->setData(analog->index(0, 1), 1, Qt::EditRole));
    // Bit 2 has no row and stays.
    const proptest::Batch batch = proptest::runBatch(board.config(), [&page](Config *c) { page.save(c); });
    // Choice 1 sets bit 0 while bits 1 and 2 are kept: 6 + 1 = 7.
    QCOMPARE(batch.changes(), QStringList{"380=7"});

    // No analog inputs: no section, $380 alone.
    BoardRig bare;
    bare.setKeys({{ConfigKeys::MAX_ANALOG_VOLTAGE, "6"}});
    identify(bare);
    CncIOProperties none;
    none.attach(bare.provider());
    // Without analog inputs the model does not exist, so code using analogModel() has to allow for
    // null.
    QVERIFY(!none.analogModel());
    QVERIFY(!child<QWidget>(&none, "analogInputsWidget")->isVisibleTo(&none));
    std::unique_ptr<Config> target = BoardRig::difference({{ConfigKeys::MAX_ANALOG_VOLTAGE, "6"}});
    none.save(target.get());
    QCOMPARE(target->value(ConfigKeys::MAX_ANALOG_VOLTAGE), QStringLiteral("6"));
}

void TestSignalPages::analogTableFollowsLoadsAndDifferences()
{
    BoardRig board;
    board.setKeys({{ConfigKeys::MAX_ANALOG_VOLTAGE, "0"}});
    identify(board, 4, 0, 2);
    CncIOProperties page;
    page.attach(board.provider());
    AnalogInputsModel *analog = page.analogModel();
    // A choice thrown away by the page's reload (Cancel) is gone.
    QVERIFY(analog->setData(analog->index(0, 1), 1, Qt::EditRole));
    // The board still has 0, so loading its configuration puts the first input back to 5.
    page.load(&board.config());
    QCOMPARE(analog->index(0, 1).data().toInt(), 5);
    // A restored $380 shows at once, and a later save keeps it.
    board.setKeys({{ConfigKeys::MAX_ANALOG_VOLTAGE, "2"}});
    // 2 has only bit 1 set, which is the second input.
    QCOMPARE(analog->index(1, 1).data().toInt(), 10);
    // The save rebuilds the same 2 from the table, so there is nothing to report.
    QCOMPARE(proptest::runBatch(board.config(), [&page](Config *c) { page.save(c); }).reports.size(), 0);
}

void TestSignalPages::spindleWithoutEncoders()
{
    BoardRig board;
    // The stored sensor type 1 and encoder 2 cannot be chosen on a board without encoders. The
    // page has to show no selection, yet leave both keys as they are when saving.
    board.setKeys({{ConfigKeys::SPINDLE_SYNC_SENSOR_TYPE, "1"},
                   {ConfigKeys::SPINDLE_SYNC_ENCODER, "2"},
                   {ConfigKeys::HOLD_ACTIONS_BITMAP, "9"},
                   {ConfigKeys::SPINDLE_SYNC, "1"}});
    identify(board);
    CncPwmProperties page;
    page.attach(board.provider());
    QCOMPARE(items(child<QComboBox>(&page, "cb_sensorType")), QStringList{"Hall sensor"});
    // The only entry has index 0, so the stored type 1 matches nothing.
    QCOMPARE(child<QComboBox>(&page, "cb_sensorType")->currentIndex(), -1);
    QCOMPARE(child<QComboBox>(&page, "cb_encoder")->count(), 0);
    QVERIFY(!child<QPushButton>(&page, "btn_configureEncoder")->isEnabled());
    QVERIFY(!child<QWidget>(&page, "w_hallSensor")->isVisibleTo(&page));
    QVERIFY(!child<QWidget>(&page, "w_abEncoder")->isVisibleTo(&page));
    // The stored 9 is 8 + 1, and this box stands for the 8.
    QVERIFY(child<QCheckBox>(&page, "chb_spindleOff")->isChecked());

    child<QCheckBox>(&page, "chb_spindleOff")->setChecked(false);
    child<QDoubleSpinBox>(&page, "spinBoxDoubleSpinupDelay")->setValue(2.5);
    const proptest::Batch batch = proptest::runBatch(board.config(), [&page](Config *c) { page.save(c); });
    // Clearing the box takes 8 from 9 and leaves the other bit, so $63 becomes 1. The sensor keys
    // are absent: an empty selection must not overwrite them.
    QCOMPARE(batch.changes(), (QStringList{"63=1", "450=2.500000"}));
    QCOMPARE(batch.working->value(ConfigKeys::SPINDLE_SYNC_SENSOR_TYPE), QStringLiteral("1"));
    QCOMPARE(batch.working->value(ConfigKeys::SPINDLE_SYNC_ENCODER), QStringLiteral("2"));
}

void TestSignalPages::spindleWithEncoders()
{
    BoardRig board;
    // Sensor types count from 0, so 1 selects "AB Encoder", while encoder numbers count from 1, so
    // 1 selects "Encoder 1".
    board.setKeys({{ConfigKeys::SPINDLE_SYNC_SENSOR_TYPE, "1"},
                   {ConfigKeys::SPINDLE_SYNC_ENCODER, "1"},
                   {ConfigKeys::SPINDLE_SYNC, "1"},
                   {ConfigKeys::SPINDLE_SYNC_SENSOR_INPUT, "0"}});
    identify(board, 4, 2);
    CncPwmProperties page;
    page.attach(board.provider());
    QCOMPARE(items(child<QComboBox>(&page, "cb_sensorType")), (QStringList{"Hall sensor", "AB Encoder"}));
    QCOMPARE(items(child<QComboBox>(&page, "cb_encoder")), (QStringList{"Encoder 1", "Encoder 2"}));
    QVERIFY(child<QWidget>(&page, "w_abEncoder")->isVisibleTo(&page));
    QSignalSpy goTo(&page, &CncPwmProperties::gotoEncoder);
    child<QComboBox>(&page, "cb_encoder")->setCurrentIndex(1);
    child<QPushButton>(&page, "btn_configureEncoder")->click();
    QCOMPARE(goTo.size(), 1);
    // The signal carries the encoder number, not the list position: index 1 gives 2.
    QCOMPARE(goTo.first().first().toInt(), 2);

    // Spindle sync off hides the rows, the keys are written all the same.
    child<QCheckBox>(&page, "chb_spindleSync")->setChecked(false);
    QVERIFY(!child<QWidget>(&page, "w_spindleSync")->isVisibleTo(&page));
    const proptest::Batch batch = proptest::runBatch(board.config(), [&page](Config *c) { page.save(c); });
    // The encoder chosen before the rows were hidden is still saved, again as a number counted
    // from 1.
    QCOMPARE(batch.changes(), (QStringList{"345=0", "348=2"}));
    QCOMPARE(batch.working->value(ConfigKeys::SPINDLE_SYNC_SENSOR_TYPE), QStringLiteral("1"));
}

void TestSignalPages::spindleSensorInputsFollowTheOverrides()
{
    BoardRig board;
    // 4 is bit 2, so only input 3 is switched to general use. The stored sensor input 7 is not
    // among the inputs offered.
    board.setKeys({{ConfigKeys::IOPORT_INPUTS_OVERRIDE, "4"}, {ConfigKeys::SPINDLE_SYNC_SENSOR_INPUT, "7"}});
    identify(board);
    CncPwmProperties page;
    page.attach(board.provider());
    QComboBox *inputs = child<QComboBox>(&page, "cb_sensorInput");
    // Input 3 in general-purpose use, and input 16 whose function is fixed.
    QCOMPARE(items(inputs), (QStringList{"I3", "I16"}));
    // A stored input that is not on offer leaves the selection empty rather than falling back to
    // the first entry.
    QCOMPARE(inputs->currentIndex(), -1);
    // The I/O page switches input 7 over: offered, and the stored input chosen.
    board.setKeys({{ConfigKeys::IOPORT_INPUTS_OVERRIDE, "68"}});
    // 68 is 64 + 4, bits 6 and 2, which adds input 7 to input 3. The list is rebuilt in pin order
    // while the page stays attached.
    QCOMPARE(items(inputs), (QStringList{"I3", "I7", "I16"}));
    QCOMPARE(inputs->currentText(), QStringLiteral("I7"));
}

void TestSignalPages::missingKeysAreSkipped()
{
    BoardRig board;
    identify(board, 4, 0, 2);
    CncPwmProperties spindle;
    spindle.attach(board.provider());
    CncIOProperties io;
    io.attach(board.provider());
    // This box and the analog choice below give both pages an edit that belongs to a key about to
    // be removed.
    child<QCheckBox>(&spindle, "chb_spindleOff")->setChecked(true);
    io.analogModel()->setData(io.analogModel()->index(0, 1), 1, Qt::EditRole);
    // The keys are removed from a clone, so the attached pages see no change and keep their edits.
    std::unique_ptr<Config> target = board.clone();
    target->remove(ConfigKeys::HOLD_ACTIONS_BITMAP);
    target->remove(ConfigKeys::MAX_ANALOG_VOLTAGE);
    // Starts after the attaches, so only messages from the two saves are counted.
    testsupport::MessageCapture log;
    spindle.save(target.get());
    io.save(target.get());
    QVERIFY(!target->contains(ConfigKeys::HOLD_ACTIONS_BITMAP));
    QVERIFY(!target->contains(ConfigKeys::MAX_ANALOG_VOLTAGE));
    // One warning for each removed key, and the save neither adds the key nor stops there.
    QCOMPARE(log.messages(QtWarningMsg).filter(QStringLiteral("lacks")).size(), 2);
    QVERIFY(target->contains(ConfigKeys::SPINDLE_DELAY));
}

QCNC_TEST(TestSignalPages)
#include "TestSignalPages.moc"
