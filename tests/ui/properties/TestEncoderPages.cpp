/*
 * Drives the encoder settings form, and the tabbed page that holds several of them, against a test
 * board and checks what they show and what they write back. A test prepares a BoardRig, builds the
 * form or page, then changes keys, widgets or the tab count and compares visible rows, label texts
 * or saved keys. Keys stored before the form exists exercise its first loading; keys stored
 * afterwards exercise an open form following the board. Saving goes either into a batch, which
 * shows differences from the board, or into an empty config, whose count shows how many keys were
 * written.
 */
#include "tests/support/MessageCapture.h"
#include "tests/support/TestRegistry.h"
#include "tests/ui/properties/PropertyRig.h"
#include "ui/properties/EncoderPage.h"
#include "ui/properties/EncoderSettings.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

using controller::config::ConfigKeys;
using proptest::BoardRig;
using proptest::Config;

namespace {

// Searches below the form by object name and gives null when no widget of type T has that name.
// Callers dereference the result at once, so a widget renamed in the form has to be renamed here
// too.
template<typename T>
T *child(QWidget *form, const char *name)
{
    return form->findChild<T *>(QLatin1String(name));
}

// The rows shown: A axis, P pulses per revolution, R resolution, S jog step,
// J jog rate, M control mode, I PID gains, E position error.
QString shownRows(EncoderSettings &form)
{
    // The order of this table is the order of the letters in the result, and expected texts must
    // follow it: axis, pulses and jog step visible together give "APS".
    const QPair<const char *, char> rows[] = {{"w_axis", 'A'},     {"w_ppr", 'P'},         {"w_resolution", 'R'},
                                             {"w_jogStep", 'S'},  {"w_jogRate", 'J'},     {"w_controlMode", 'M'},
                                             {"w_pid", 'I'},      {"w_error", 'E'}};
    QString shown;
    for (const auto &row : rows) {
        // isVisibleTo tells whether the row would show if the form did, so the form need not be on
        // screen. isVisible would be false for every row of a form that was never shown.
        if (child<QWidget>(&form, row.first)->isVisibleTo(&form))
            shown += QLatin1Char(row.second);
    }
    return shown;
}

// Every encoder key of encoder n with a value its widget shows as it is.
QMap<int, QString> plainEncoderKeys(int n)
{
    // Keys go up by ten per setting and by one per encoder: 500 is the function of encoder 0, 501
    // that of encoder 1. Fractions have the six decimals that the form writes on saving, as in
    // "1.500000" for the gain.
    return {{500 + n, "1"},        {510 + n, "1"},        {520 + n, "2"},        {530 + n, "0.010000"},
            {560 + n, "1.500000"}, {570 + n, "0.100000"}, {580 + n, "0.000000"}, {590 + n, "100.000000"},
            {600 + n, "0.200000"}, {610 + n, "9000.000000"}, {620 + n, "0.050000"}, {630 + n, "1"},
            {640 + n, "400"},      {650 + n, "0.500000"}, {660 + n, "800"}};
}

} // namespace

// The encoder settings form of one encoder and the encoders page of tabs.
class TestEncoderPages : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test pairs slots by name: the one ending in _data fills a table and its partner runs once
    // per row. Renaming one of a pair alone breaks the link.
    void rowsFollowFunctionAxisAndMode_data();
    void rowsFollowFunctionAxisAndMode();
    void unitTexts_data();
    void unitTexts();
    void jogRateNeedsAStep();
    void valuesAsWidgetsTakeThem();
    void offeredAxesFollowTheBoard_data();
    void offeredAxesFollowTheBoard();
    void storedValuesNoComboOffers();
    void wheelChangesNothing();
    void tabsFollowTheEncoderCount();
    void differenceReachesItsTabOnly();
};

void TestEncoderPages::rowsFollowFunctionAxisAndMode_data()
{
    // Column names and types have to match the QFETCH lines of the test, which look them up at run
    // time.
    QTest::addColumn<int>("function");
    QTest::addColumn<bool>("rotary");
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("rows");

    // function: 0 Disabled, 1 Axis track, 2 Spindle track, 3 Spindle axis track, 4 MPG.
    const char *expected[5][2][3] = {
        {{"", "", ""}, {"", "", ""}},
        {{"ARM", "ARME", "ARMIE"}, {"APM", "APME", "APMIE"}},
        {{"P", "P", "P"}, {"P", "P", "P"}},
        {{"APM", "APME", "APMIE"}, {"APM", "APME", "APMIE"}},
        {{"APS", "APS", "APS"}, {"APS", "APS", "APS"}},
    };
    // Makes 5 x 2 x 3 = 30 rows. With f = 1, r = 1 and m = 1 the row is "function 1, rotary, mode
    // 1" and expects "APME"; the linear axis with the same function and mode expects "ARME", with
    // resolution in place of pulses.
    for (int f = 0; f < 5; ++f) {
        for (int r = 0; r < 2; ++r) {
            for (int m = 0; m < 3; ++m)
                QTest::addRow("function %d, %s, mode %d", f, r ? "rotary" : "linear", m)
                    << f << bool(r) << m << QString::fromLatin1(expected[f][r][m]);
        }
    }
}

void TestEncoderPages::rowsFollowFunctionAxisAndMode()
{
    QFETCH(int, function);
    QFETCH(bool, rotary);
    QFETCH(int, mode);
    QFETCH(QString, rows);

    BoardRig board;
    // Bit 0 of the bitmap stands for axis 0, the one assigned here, so "1" makes it rotary. The
    // zero jog step keeps the jog rate row hidden, which is why no expected text contains a J.
    board.setKeys({{ConfigKeys::ROTARY_AXIS_BITMAP, rotary ? "1" : "0"}, {ConfigKeys::ENCODER_0_ASSIGNED_AXIS, "0"},
                   {ConfigKeys::ENCODER_0_JOG_STEP, "0.000000"}});
    EncoderSettings form(0);
    // Mode and function arrive after the form was built, so the rows have to follow a change on
    // the board.
    board.setKeys({{ConfigKeys::ENCODER_0_POSITION_CTRL_MODE, QString::number(mode)},
                   {ConfigKeys::ENCODER_0_FUNCTION, QString::number(function)}});
    QCOMPARE(shownRows(form), rows);
    // The count direction shows with every function but Disabled.
    QCOMPARE(child<QComboBox>(&form, "cb_direction")->isVisibleTo(&form), function != 0);
}

void TestEncoderPages::unitTexts_data()
{
    QTest::addColumn<int>("function");
    QTest::addColumn<bool>("rotary");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("text");

    QTest::newRow("axis track, linear resolution") << 1 << false << "lbl_resolution" << "Encoder resolution, mm/step:";
    QTest::newRow("axis track, linear feed") << 1 << false << "lbl_minFeed" << "Minimum feed, mm/min:";
    QTest::newRow("axis track, rotary jog step") << 1 << true << "lbl_jogStep" << "Jog step (0 - continuous), deg";
    // This row is hidden with function 2, but texts are compared whether visible or not. Degrees
    // are expected although the axis is linear.
    QTest::newRow("spindle track, linear axis") << 2 << false << "lbl_jogRate" << "Jog rate, deg/min";
    QTest::newRow("maximum error as spelt") << 3 << false << "lbl_maxError" << "Maximun error, mm:";
    QTest::newRow("MPG on a rotary axis") << 4 << true << "lbl_maxFeed" << "Maximum feed, deg/min:";
}

void TestEncoderPages::unitTexts()
{
    QFETCH(int, function);
    QFETCH(bool, rotary);
    QFETCH(QString, label);
    QFETCH(QString, text);

    BoardRig board;
    board.setKeys({{ConfigKeys::ROTARY_AXIS_BITMAP, rotary ? "1" : "0"}, {ConfigKeys::ENCODER_0_ASSIGNED_AXIS, "0"},
                   {ConfigKeys::ENCODER_0_FUNCTION, QString::number(function)}});
    EncoderSettings form(0);
    QCOMPARE(form.findChild<QLabel *>(label)->text(), text);
    // The pulses label names no axis unit, so it must read the same for every row of the table.
    QCOMPARE(child<QLabel>(&form, "lbl_ppr")->text(), QStringLiteral("Pulses per revolution:"));
}

void TestEncoderPages::jogRateNeedsAStep()
{
    BoardRig board;
    board.setKeys({{ConfigKeys::ENCODER_0_FUNCTION, "4"}, {ConfigKeys::ENCODER_0_JOG_STEP, "0.000000"}});
    EncoderSettings form(0);
    QVERIFY(!child<QWidget>(&form, "w_jogRate")->isVisibleTo(&form));
    // The step is edited in the widget and not on the board, so the rate row must follow a value
    // not yet saved. Going to 0.5 and back to 0 covers both showing and hiding.
    child<QDoubleSpinBox>(&form, "dsb_jogStep")->setValue(0.5);
    QVERIFY(child<QWidget>(&form, "w_jogRate")->isVisibleTo(&form));
    child<QDoubleSpinBox>(&form, "dsb_jogStep")->setValue(0);
    QVERIFY(!child<QWidget>(&form, "w_jogRate")->isVisibleTo(&form));
}

void TestEncoderPages::valuesAsWidgetsTakeThem()
{
    BoardRig board;
    board.setKeys(plainEncoderKeys(0));
    EncoderSettings form(0);
    // Unedited: nothing differs.
    QCOMPARE(proptest::runBatch(board.config(), [&form](Config *c) { form.save(c); }).reports.size(), 0);

    // Values a widget bounds or rounds, and an axis below the list.
    board.setKeys({{ConfigKeys::ENCODER_0_ASSIGNED_AXIS, "-1"},
                   {ConfigKeys::ENCODER_0_PULSES_PER_REVOLUTION, "0"},
                   {ConfigKeys::ENCODER_0_JOG_RATE, "0"},
                   {ConfigKeys::ENCODER_0_FEED_MIN, "1234.4"}});
    // An axis of -1 falls on the first item, 0 pulses rise to 1, and the feed box takes 1234.4 as
    // 1234.
    QCOMPARE(child<QComboBox>(&form, "cb_axis")->currentText(), QStringLiteral("X"));
    QCOMPARE(child<QSpinBox>(&form, "sb_ppr")->value(), 1);
    QCOMPARE(child<QDoubleSpinBox>(&form, "dsb_minFeed")->value(), 1234.0);
    const proptest::Batch batch = proptest::runBatch(board.config(), [&form](Config *c) { form.save(c); });
    // Loading and saving alone yields four changes, in key order: axis 510 from -1 to 0, minimum
    // feed 590 from 1234.4 to 1234, pulses 640 and jog rate 660 from 0 to 1. The other eleven keys
    // still match the board and are not listed.
    QCOMPARE(batch.changes(), (QStringList{"510=0", "590=1234.000000", "640=1", "660=1"}));

    // Disabled: all fifteen keys are still written.
    board.setKeys({{ConfigKeys::ENCODER_0_FUNCTION, "0"}});
    std::unique_ptr<Config> empty = BoardRig::difference({});
    form.save(empty.get());
    QCOMPARE(empty->count(), 15);
    QCOMPARE(empty->values().value(ConfigKeys::ENCODER_0_FUNCTION), QStringLiteral("0"));
    // The gain row is hidden while the function is Disabled, yet its widget keeps the loaded 1.5
    // and save writes it, so disabling an encoder does not lose its tuning.
    QCOMPARE(empty->values().value(ConfigKeys::ENCODER_0_GAIN_P), QStringLiteral("1.500000"));
}

void TestEncoderPages::offeredAxesFollowTheBoard_data()
{
    QTest::addColumn<int>("axes");
    QTest::addColumn<QStringList>("offered");
    QTest::newRow("four") << 4 << QStringList{"X", "Y", "Z", "A"};
    // At least three axes are offered: a count of 2 still gives X, Y and Z.
    QTest::newRow("two") << 2 << QStringList{"X", "Y", "Z"};
    QTest::newRow("six") << 6 << QStringList{"X", "Y", "Z", "A", "B", "C"};
}

void TestEncoderPages::offeredAxesFollowTheBoard()
{
    QFETCH(int, axes);
    QFETCH(QStringList, offered);
    BoardRig board;
    board.info().setAxesCount(axes);
    EncoderSettings form(0);
    QComboBox *combo = child<QComboBox>(&form, "cb_axis");
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    QCOMPARE(items, offered);
}

void TestEncoderPages::storedValuesNoComboOffers()
{
    BoardRig board;
    QMap<int, QString> keys = plainEncoderKeys(1);
    keys[ConfigKeys::ENCODER_1_FUNCTION] = QStringLiteral("7");
    keys[ConfigKeys::ENCODER_1_ASSIGNED_AXIS] = QStringLiteral("5");
    keys[ConfigKeys::ENCODER_1_POSITION_CTRL_MODE] = QStringLiteral("3");
    keys[ConfigKeys::ENCODER_1_COUNT_DIRECTION] = QStringLiteral("2");
    board.setKeys(keys);
    EncoderSettings form(1);
    // Index -1 means that no item is selected: function 7 lies past the last item, 4, and axis 5
    // past the axes offered here.
    QCOMPARE(child<QComboBox>(&form, "cb_function")->currentIndex(), -1);
    QCOMPARE(child<QComboBox>(&form, "cb_axis")->currentIndex(), -1);
    // No axis named: the form works on as for a linear axis.
    board.setKeys({{ConfigKeys::ENCODER_1_FUNCTION, "1"}});
    // Only two letters are compared, enough to prove the linear layout by its resolution row.
    QCOMPARE(shownRows(form).left(2), QStringLiteral("AR"));
    QCOMPARE(child<QLabel>(&form, "lbl_resolution")->text(), QStringLiteral("Encoder resolution, mm/step:"));

    // What no item offers stays as the board holds it.
    const proptest::Batch batch = proptest::runBatch(board.config(), [&form](Config *c) { form.save(c); });
    QCOMPARE(batch.working->value(ConfigKeys::ENCODER_1_ASSIGNED_AXIS), QStringLiteral("5"));
    QCOMPARE(batch.working->value(ConfigKeys::ENCODER_1_POSITION_CTRL_MODE), QStringLiteral("3"));
    QCOMPARE(batch.working->value(ConfigKeys::ENCODER_1_COUNT_DIRECTION), QStringLiteral("2"));
    // An axis above the list is treated unlike one below it: 5 is kept and gives no change,
    // whereas the -1 in valuesAsWidgetsTakeThem becomes 0 and is written.
    QCOMPARE(batch.changes(), QStringList());
}

void TestEncoderPages::wheelChangesNothing()
{
    BoardRig board;
    board.setKeys(plainEncoderKeys(0));
    EncoderSettings form(0);
    QComboBox *function = child<QComboBox>(&form, "cb_function");
    QSpinBox *ppr = child<QSpinBox>(&form, "sb_ppr");
    // The list type is spelt out because pointers to two different widget classes give a braced
    // list no single type to deduce.
    for (QWidget *w : std::initializer_list<QWidget *>{function, ppr}) {
        // An angle of -120 is one wheel notch down. Sending the event straight to the widget needs
        // no focus and no shown window.
        QWheelEvent wheel(QPointF(5, 5), w->mapToGlobal(QPoint(5, 5)), QPoint(), QPoint(0, -120), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(w, &wheel);
    }
    QCOMPARE(function->currentIndex(), 1);
    QCOMPARE(ppr->value(), 400);
}

void TestEncoderPages::tabsFollowTheEncoderCount()
{
    BoardRig board;
    for (int n = 0; n < 4; ++n)
        board.setKeys(plainEncoderKeys(n));
    EncoderPage page;
    auto *tabs = page.findChild<QTabWidget *>(QStringLiteral("tw_encoders"));
    QCOMPARE(tabs->count(), 0);
    page.setEncodersCount(3);
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    QCOMPARE(titles, (QStringList{"Encoder 1", "Encoder 2", "Encoder 3"}));
    // selectEncoder counts from one, like the titles, while tab indexes and keys count from zero:
    // encoder 2 is index 1.
    page.selectEncoder(2);
    QCOMPARE(tabs->currentIndex(), 1);
    // With three tabs, 4 and 0 are both out of range and must leave the current tab alone.
    page.selectEncoder(4);
    page.selectEncoder(0);
    QCOMPARE(tabs->currentIndex(), 1);

    // Zero and negative counts both empty the page, and saving then succeeds without writing a
    // key.
    for (int n : {0, -2}) {
        page.setEncodersCount(n);
        QCOMPARE(tabs->count(), 0);
        std::unique_ptr<Config> none = BoardRig::difference({});
        QVERIFY(page.save(none.get()));
        QCOMPARE(none->count(), 0);
    }

    // Two after four: the keys of encoders 2 and 3 are no tab's any more.
    page.setEncodersCount(4);
    page.setEncodersCount(2);
    std::unique_ptr<Config> written = BoardRig::difference({});
    page.save(written.get());
    // Two tabs write fifteen keys each. A removed tab that still took part in saving would raise
    // the count.
    QCOMPARE(written->count(), 30);
    QVERIFY(written->contains(ConfigKeys::ENCODER_1_JOG_RATE) && !written->contains(ConfigKeys::ENCODER_2_JOG_RATE));

    // A seventh encoder has no keys: its tab loads and writes nothing.
    page.setEncodersCount(7);
    QCOMPARE(tabs->count(), 7);
    auto *seventh = qobject_cast<EncoderSettings *>(tabs->widget(6));
    QCOMPARE(seventh->findChild<QComboBox *>(QStringLiteral("cb_function"))->currentIndex(), 0);
    std::unique_ptr<Config> own = BoardRig::difference({});
    QVERIFY(seventh->save(own.get()));
    QCOMPARE(own->count(), 0);
}

void TestEncoderPages::differenceReachesItsTabOnly()
{
    BoardRig board;
    for (int n = 0; n < 3; ++n)
        board.setKeys(plainEncoderKeys(n));
    EncoderPage page;
    page.setEncodersCount(3);
    auto *tabs = page.findChild<QTabWidget *>(QStringLiteral("tw_encoders"));
    // Every tab has widgets with the same object names, so the search has to start at the tab;
    // started at the page it could not tell the encoders apart.
    auto functionOf = [tabs](int tab) {
        return tabs->widget(tab)->findChild<QComboBox *>(QStringLiteral("cb_function"))->currentText();
    };
    board.setKeys({{ConfigKeys::ENCODER_2_FUNCTION, "4"}});
    QCOMPARE(functionOf(2), QStringLiteral("MPG"));
    QCOMPARE(functionOf(0), QStringLiteral("Axis track"));
    auto *third = qobject_cast<EncoderSettings *>(tabs->widget(2));
    // J appears because the stored jog step is not zero, unlike in rowsFollowFunctionAxisAndMode,
    // where MPG gives "APS".
    QCOMPARE(shownRows(*third), QStringLiteral("APSJ"));
}

QCNC_TEST(TestEncoderPages)
#include "TestEncoderPages.moc"
