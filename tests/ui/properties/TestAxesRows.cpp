/*
 * Builds the rows of the properties dialog in a bare widget, RowHost, and drives them with no
 * board connected. A test first puts keys and board data into a BoardRig, then constructs the
 * host, which loads at once, and calls showRows where the cells have to fit the board's axes.
 * Later setKeys calls reach the rows through the configuration's changed signal, while saveAll
 * writes into a clone and leaves the controller's configuration alone. The results are read from
 * the cells on show, the label texts and the keys of the saved clone.
 */
#include "tests/support/TestRegistry.h"
#include "tests/ui/properties/PropertyRig.h"
#include "ui/properties/AxesCoordTable.h"
#include "ui/properties/AxesWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QTest>
#include <QVBoxLayout>

#include <functional>

using controller::config::ConfigKeys;
using proptest::BoardRig;
using proptest::Config;

namespace {

// Does what the properties dialog does with its rows: builds them into
// layouts of its own, shows the board's axes on show, reloads every row from
// the controller's whole configuration after each change (ranges first) and
// saves them into a batch.
class RowHost : public QWidget
{
public:
    // Board data that decides how rows are built, such as the encoder count, has to be set before
    // this runs. Which axes are visible is settled later, in showRows.
    explicit RowHost(BoardRig &board) : m_board(board)
    {
        auto *column = new QVBoxLayout(this);
        rotary = new AxesCbsLine<ConfigKeys::ROTARY_AXIS_BITMAP>(line(column, "Rotary axis"), 40);
        stepDir = new InvertStepDirCbs(line(column, "Step direction invert"), 40);
        travel = new AxesCoordTable<ConfigKeys::MAX_TRAVEL_VALUE_X>(line(column, "Maximum travel distance"), 40);
        resolution = new AxesCoordTable<ConfigKeys::AXIS_TRAVEL_RESOLUTION_X>(line(column, "Axis travel resolution"), 40);
        // The %1 stands for the unit of the axis: a linear axis shows step/mm, a rotary one
        // step/deg.
        resolution->setUnitFormat(QStringLiteral("step/%1"));
        rate = new AxesCoordTable<ConfigKeys::AXIS_MAX_RATE_X>(line(column, "Axis max rate (G0)"), 40);
        rate->setUnitFormat(QStringLiteral("%1/min"));
        rate->setDecimals(0);
        // The range has to be in place before loadAll runs at the end of the constructor, because
        // a spin box cuts a value to the range it has when the value is set.
        rate->setRange(0, 999999);
        acceleration = new AxesCoordTable<ConfigKeys::AXIS_ACCELERATION_X>(line(column, "Axis acceleration"), 40);
        acceleration->setUnitFormat(QStringLiteral("%1/sec^2"));
        seek = new AxesCoordTable<ConfigKeys::HOMING_SEARCH_SEEK_RATE_X>(line(column, "Homing search seek rate"), 60);
        seek->setUnitFormat(QStringLiteral("%1/min"));
        pullOff = new AxesCoordTable<ConfigKeys::HOMING_SWITCH_PULL_OFF_DISTANCE_X1>(
            line(column, "Homing switch pull-off distance"), 60);
        pullOff->setRange(0, 9999);
        // Built from pullOff and without a line of its own, so pullOff must exist first.
        pullOff2 = new HomePullOff2Tbl(pullOff);
        pullOff2->setRange(0, 9999);
        passes = new HomingPasses(line(column, "Homing axis order"));
        const bool encoders = board.info().encodersCount() > 0;
        // Each item pairs a caption with the value stored under the key. "Z label" is offered only
        // if the board reports encoders, so without them a stored 2 matches no item.
        BaseAxesComboLine::Items items{{QStringLiteral("Limit switch"), 0}};
        if (encoders)
            items << qMakePair(QStringLiteral("Z label"), 2);
        searchType = new AxesComboLine<ConfigKeys::HOMING_SEARCH_TYPE_X>(line(column, "Home search type"), 60, items);

        // This row gets a frame of its own, so that showRows can hide the caption and the boxes
        // together.
        autosquaringFrame = new QWidget(this);
        auto *frameLayout = new QHBoxLayout(autosquaringFrame);
        frameLayout->addWidget(new QLabel(QStringLiteral("Autosquaring:"), autosquaringFrame));
        column->addWidget(autosquaringFrame);
        autosquaring = new AutosquaringCbs(frameLayout, 60, true);

        // Loading, showing, saving and deleting all walk this list in this order. A row left out
        // of it would be neither loaded nor saved, and would not be deleted by the destructor.
        rows = {rotary, stepDir, travel, resolution, rate, acceleration, seek, pullOff, pullOff2, passes, searchType,
                autosquaring};
        // With the host as context the connection ends when the host is destroyed, so a later
        // change of the configuration does not reach deleted rows.
        QObject::connect(&board.config(), &Config::changed, this, [this]() { loadAll(); });
        loadAll();
    }
    // The rows go first, while the layouts and labels they were built into still exist; the
    // QWidget destructor deletes the child widgets only after this body.
    ~RowHost() override { qDeleteAll(rows); }

    // The dialog's show: the frame follows the board, then every row.
    void showRows()
    {
        autosquaringFrame->setVisible(m_board.info().hasAutosquaring());
        for (AxesWidget *row : qAsConst(rows))
            row->showAxes(m_board.provider());
    }

    // The ranges that follow from the controller's configuration, then the rows.
    void loadAll()
    {
        // The limits come from the stored configuration, not from what the rate and travel fields
        // show. They replace the 0 to 9999 given to the pull-off rows at construction. Adding n to
        // the X key relies on the six axis keys following each other. A key that is absent gives
        // the range 0 to 0, in which a field can hold nothing but 0.
        Config &config = m_board.config();
        for (int n = 0; n < 6; ++n) {
            seek->fields().at(n)->setRange(0, config.doubleValueOr(ConfigKeys::AXIS_MAX_RATE_X + n, 0));
            const double travelOf = config.doubleValueOr(ConfigKeys::MAX_TRAVEL_VALUE_X + n, 0);
            pullOff->fields().at(n)->setRange(0, travelOf);
            pullOff2->fields().at(n)->setRange(0, travelOf);
        }
        // Loaded only after the ranges are set, otherwise a value would be cut to the previous
        // limits. Hidden rows and cells are loaded as well.
        for (AxesWidget *row : qAsConst(rows))
            row->load(&config);
    }

    // Each call starts from a fresh clone, so two saves without an edit between them must give the
    // same result. A row that is not visible writes nothing and its keys keep the cloned values.
    // If no key changes there is no report and difference() is null, so a test that dereferences
    // it has to make a real edit first.
    proptest::Batch saveAll()
    {
        return proptest::runBatch(m_board.config(), [this](Config *c) {
            for (AxesWidget *row : qAsConst(rows))
                row->saveIfVisible(c);
        });
    }

    // Held through base types, because the configuration key is a template argument and each table
    // is otherwise a type of its own.
    BaseAxesCbsLine *rotary;
    InvertStepDirCbs *stepDir;
    BaseAxesCoordTable *travel;
    BaseAxesCoordTable *resolution;
    BaseAxesCoordTable *rate;
    BaseAxesCoordTable *acceleration;
    BaseAxesCoordTable *seek;
    BaseAxesCoordTable *pullOff;
    HomePullOff2Tbl *pullOff2;
    HomingPasses *passes;
    BaseAxesComboLine *searchType;
    QWidget *autosquaringFrame;
    AutosquaringCbs *autosquaring;
    QList<AxesWidget *> rows;

private:
    // Adds a caption and below it an empty horizontal layout, which the row then fills. The column
    // takes ownership of the layout.
    QHBoxLayout *line(QVBoxLayout *column, const char *caption)
    {
        column->addWidget(new QLabel(QString::fromLatin1(caption), this));
        auto *layout = new QHBoxLayout;
        column->addLayout(layout);
        return layout;
    }

    // Not owned. The tests declare the board before the host, so that it is destroyed after it.
    BoardRig &m_board;
};

// The keys whose written text the edit changes: what the rows write
// before and after it, "key=text" in key order. (Rows that clamp a stored
// value write the clamped value whether edited or not.)
QStringList editedKeys(RowHost &host, const std::function<void()> &edit)
{
    // Saving once before the edit makes plain reformatting cancel out: a stored 10000.000 is
    // written as 10000.000000 both times and is not listed. Only keys present after the edit are
    // walked, so a key that the edit removed would go unnoticed.
    const proptest::Batch before = host.saveAll();
    edit();
    const proptest::Batch after = host.saveAll();
    QStringList keys;
    const auto &values = after.working->values();
    for (auto it = values.constBegin(); it != values.constEnd(); ++it) {
        if (before.working->values().value(it.key()) != it.value())
            keys << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
    }
    return keys;
}

// Gives one character per box in list order: '-' for a hidden group, otherwise 'x' for checked and
// 'o' for unchecked. Hidden wins over checked, so a ticked B box on a three-axis board still reads
// '-'. The box index must match the group index of the row.
QString shownBoxes(const AxesWidget &row, const QList<QCheckBox *> &boxes)
{
    QString shown;
    for (int n = 0; n < boxes.size(); ++n)
        shown += row.isGroupHidden(n) ? QLatin1Char('-') : (boxes.at(n)->isChecked() ? QLatin1Char('x') : QLatin1Char('o'));
    return shown;
}

// Hidden labels are included, so callers cut the list down to the axes they mean.
QStringList labelTexts(const QList<QLabel *> &labels)
{
    QStringList list;
    for (QLabel *label : labels)
        list << label->text();
    return list;
}

// The receivers of a signal, which QObject keeps for its own subclasses.
struct ReceiverCount : QObject
{
    using QObject::receivers;
};
// The signal has to be the text made by SIGNAL(). The count covers the connections of all
// receivers, so compare two counts instead of expecting a fixed number.
int receiversOf(QObject *object, const char *signal)
{
    // The using declaration makes the protected member accessible, while the pointer keeps the
    // type of a QObject member. It can therefore be called on an object that is no ReceiverCount.
    int (QObject::*count)(const char *) const = &ReceiverCount::receivers;
    return (object->*count)(signal);
}

} // namespace

// The per-axis rows over a real board information and configuration: which
// cells a board shows, which bits and keys a save writes, units that follow
// the axis type, the homing search type items.
class TestAxesRows : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs these slots in order of declaration and calls a slot ending in _data to fill
    // the table of the test it is named after. Each test makes its own board and host, so none
    // depends on what another left behind.
    void threeAxisBoardWritesNoMissingAxis();
    void stepDirectionSecondMotors_data();
    void stepDirectionSecondMotors();
    void homingPassesFollowTheAxisCount();
    void hiddenAutosquaringFrameIsLeftAlone();
    void tablesWriteShownAxesWithSixDecimals();
    void unitsFollowTheRotaryMask();
    void secondPullOffOfAutosquaredAxes();
    void homeSearchType_data();
    void homeSearchType();
    void rangesClampOnLoad();
    void saveIsRepeatable();
    void screenshot();
};

void TestAxesRows::threeAxisBoardWritesNoMissingAxis()
{
    BoardRig board;
    // 16 is bit 4, the B axis in the order X Y Z A B C.
    board.setKeys({{ConfigKeys::ROTARY_AXIS_BITMAP, "16"}});
    RowHost host(board);
    host.showRows();
    // The hidden B box still shows the loaded bit.
    QVERIFY(host.rotary->boxes().at(4)->isChecked());
    QCOMPARE(shownBoxes(*host.rotary, host.rotary->boxes()), QStringLiteral("ooo---"));

    for (QCheckBox *box : host.rotary->boxes())
        box->setChecked(true);
    // All six boxes are ticked, but only X, Y and Z are on show: 1 + 2 + 4 = 7. The stored bit 16
    // of the hidden B axis is not carried over either.
    QCOMPARE(host.saveAll().difference()->value(ConfigKeys::ROTARY_AXIS_BITMAP), QStringLiteral("7"));

    // 56: A, B and C rotary.
    host.rotary->setMask(0);
    // The boxes were cleared just before, so the ticks found at 3, 4 and 5 can only come from the
    // reload that this change sets off.
    board.setKeys({{ConfigKeys::ROTARY_AXIS_BITMAP, "56"}});
    QCOMPARE(shownBoxes(*host.rotary, host.rotary->boxes()), QStringLiteral("ooo---"));
    QCOMPARE(host.rotary->boxes().at(3)->isChecked() && host.rotary->boxes().at(4)->isChecked()
                 && host.rotary->boxes().at(5)->isChecked(),
             true);
}

void TestAxesRows::stepDirectionSecondMotors_data()
{
    QTest::addColumn<QString>("autosquared");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("labels");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("saved");

    // Boxes in bit order: X Y Z A B C, the placeholders 6 and 7, X2 (8), Y2 (9).
    QTest::newRow("both second motors") << "XY" << "768" << QStringList{"X1:", "Y1:", "Z:", "X2:", "Y2:"}
                                        << "ooo-----xx" << "768";
    // 771 is 512 + 256 + 2 + 1, that is Y2, X2, Y and X. Y is not autosquared, so Y2 is hidden and
    // its bit is dropped on saving: 771 - 512 = 259.
    QTest::newRow("X autosquared, Y not") << "X" << "771" << QStringList{"X1:", "Y:", "Z:", "X2:", "Y2:"}
                                          << "xxo-----x-" << "259";
    // 192 is 64 + 128, the two placeholder bits. Their boxes take the bits on load but are not
    // shown, so the save clears them.
    QTest::newRow("placeholder bits") << "" << "192" << QStringList{"X:", "Y:", "Z:", "X2:", "Y2:"} << "ooo-------"
                                      << "0";
}

void TestAxesRows::stepDirectionSecondMotors()
{
    QFETCH(QString, autosquared);
    QFETCH(QString, stored);
    QFETCH(QStringList, labels);
    QFETCH(QString, shown);
    QFETCH(QString, saved);

    BoardRig board;
    if (!autosquared.isEmpty())
        board.info().setAutosquaring(autosquared);
    board.setKeys({{ConfigKeys::STEP_DIRECTION_INVERT, stored}});
    RowHost host(board);
    // Loaded before the first show: every box takes its bit.
    const int mask = stored.toInt();
    for (int n = 0; n < host.stepDir->boxes().size(); ++n)
        QCOMPARE(host.stepDir->boxes().at(n)->isChecked(), bool((mask >> n) & 1));

    host.showRows();
    const QList<QCheckBox *> boxes = host.stepDir->boxes();
    QCOMPARE((QStringList{boxes.at(0)->text(), boxes.at(1)->text(), boxes.at(2)->text(), boxes.at(8)->text(),
                          boxes.at(9)->text()}),
             labels);
    QCOMPARE(shownBoxes(*host.stepDir, boxes), shown);
    const proptest::Batch batch = host.saveAll();
    // Read from the clone and not from the difference: in the first row 768 is saved over 768,
    // which leaves no change to report.
    QCOMPARE(batch.working->value(ConfigKeys::STEP_DIRECTION_INVERT), saved);
}

void TestAxesRows::homingPassesFollowTheAxisCount()
{
    BoardRig board;
    // 4 is bit 2, so Z is homed in the first pass.
    board.setKeys({{ConfigKeys::HOMING_FIRST_PASS, "4"}, {ConfigKeys::HOMING_FOURTH_PASS, "0"}});
    RowHost host(board);
    host.showRows();
    QCOMPARE(host.passes->titles().mid(0, 3), (QStringList{"First pass", "Second pass", "Third pass"}));
    QString passesShown;
    for (int pass = 0; pass < 6; ++pass)
        passesShown += host.passes->isGroupHidden(pass) ? QLatin1Char('-') : QLatin1Char('o');
    QCOMPARE(passesShown, QStringLiteral("ooo---"));

    // The hidden fourth pass is not written, whatever its boxes show.
    auto *fourth = static_cast<BaseAxesCbsLine *>(host.passes->rows().at(3));
    fourth->setMask(1);
    auto *first = static_cast<BaseAxesCbsLine *>(host.passes->rows().at(0));
    QVERIFY(first->boxes().at(2)->isChecked());
    // 3 is X and Y, which replaces the stored Z.
    first->setMask(3);
    const proptest::Batch batch = host.saveAll();
    QCOMPARE(batch.difference()->value(ConfigKeys::HOMING_FIRST_PASS), QStringLiteral("3"));
    // The fourth pass is stored as 0 and its box mask was set to 1, so a write of the hidden pass
    // would turn up in the difference.
    for (int key = ConfigKeys::HOMING_FOURTH_PASS; key <= ConfigKeys::HOMING_SIXTH_PASS; ++key)
        QVERIFY(!batch.difference()->contains(key));
}

void TestAxesRows::hiddenAutosquaringFrameIsLeftAlone()
{
    BoardRig board;
    board.setKeys({{ConfigKeys::AUTOSQUARING, "0"}});
    RowHost host(board);
    // The boxes are put into a state the board would not give them, one disabled and both ticked,
    // so that any interference by the show or the save becomes visible.
    host.autosquaring->boxes().at(1)->setEnabled(false);
    host.autosquaring->setMask(3);
    host.showRows();
    QVERIFY(host.autosquaring->isHidden());
    QVERIFY(host.autosquaring->boxes().at(0)->isEnabled());
    QVERIFY(!host.autosquaring->boxes().at(1)->isEnabled());
    // The boxes hold 3, yet the stored 0 survives because a hidden row is not saved.
    QCOMPARE(host.saveAll().working->value(ConfigKeys::AUTOSQUARING), QStringLiteral("0"));

    // Shown: the boxes of the axes the board autosquares are enabled.
    board.info().setAutosquaring(QStringLiteral("Y"));
    host.showRows();
    QVERIFY(!host.autosquaring->isHidden());
    QVERIFY(!host.autosquaring->boxes().at(0)->isEnabled());
    QVERIFY(host.autosquaring->boxes().at(1)->isEnabled());
    // A disabled box still counts in the mask: X cannot be clicked but stays ticked, so 1 + 2 = 3
    // is written.
    QCOMPARE(host.saveAll().working->value(ConfigKeys::AUTOSQUARING), QStringLiteral("3"));
}

void TestAxesRows::tablesWriteShownAxesWithSixDecimals()
{
    BoardRig board;
    board.setKeys({{ConfigKeys::AXIS_MAX_RATE_X, "10000.000"}, {ConfigKeys::AXIS_MAX_RATE_A, "5760.000"}});
    RowHost host(board);
    host.showRows();
    // Fields 3 to 5 belong to A, B and C, which this board does not show. Their new values must
    // not appear among the written keys.
    const QStringList edited = editedKeys(host, [&host]() {
        host.rate->fields().at(0)->setValue(12000);
        for (int n = 3; n < 6; ++n)
            host.rate->fields().at(n)->setValue(100 + n);
    });
    // 110 is the maximum rate key of X. The text has six decimals although the field itself shows
    // none.
    QCOMPARE(edited, QStringList{"110=12000.000000"});
}

void TestAxesRows::unitsFollowTheRotaryMask()
{
    BoardRig board;
    board.info().setAxesCount(4);
    // 8 is bit 3, which makes A a rotary axis; with four axes its cell is on show.
    board.setKeys({{ConfigKeys::ROTARY_AXIS_BITMAP, "8"}});
    RowHost host(board);
    host.showRows();
    QCOMPARE(host.resolution->unitLabels().at(3)->text(), QStringLiteral("step/deg"));
    QCOMPARE(host.rate->unitLabels().at(3)->text(), QStringLiteral("deg/min"));
    QCOMPARE(host.acceleration->unitLabels().at(3)->text(), QStringLiteral("deg/sec^2"));
    QCOMPARE(host.rate->unitLabels().at(0)->text(), QStringLiteral("mm/min"));

    // More shows make no more connections.
    controller::Axis *a = board.controller->axes()->axis(3);
    const int receivers = receiversOf(a, SIGNAL(typeChanged()));
    host.showRows();
    host.showRows();
    QCOMPARE(receiversOf(a, SIGNAL(typeChanged())), receivers);

    // A changed mask in the controller's configuration turns A linear.
    board.setKeys({{ConfigKeys::ROTARY_AXIS_BITMAP, "0"}});
    // No showRows call stands between the new mask and these checks, so the labels must follow the
    // change by themselves.
    QCOMPARE(host.resolution->unitLabels().at(3)->text(), QStringLiteral("step/mm"));
    QCOMPARE(host.rate->unitLabels().at(3)->text(), QStringLiteral("mm/min"));
    QCOMPARE(host.acceleration->unitLabels().at(3)->text(), QStringLiteral("mm/sec^2"));
    QCOMPARE(host.travel->unitLabels().at(3)->text(), QStringLiteral("mm"));
}

void TestAxesRows::secondPullOffOfAutosquaredAxes()
{
    BoardRig board;
    board.info().setAutosquaring(QStringLiteral("X"));
    // The travel is the upper limit of the pull-off fields, see loadAll. With a travel of 0 the 7
    // entered below would be cut to 0. Y gets room too, so that only its hidden cell keeps its 8
    // from being saved.
    board.setKeys({{ConfigKeys::MAX_TRAVEL_VALUE_X, "500.000"}, {ConfigKeys::MAX_TRAVEL_VALUE_Y, "500.000"}});
    RowHost host(board);
    host.showRows();
    QString shown;
    for (int n = 0; n < 6; ++n)
        shown += host.pullOff2->isGroupHidden(n) ? QLatin1Char('-') : QLatin1Char('o');
    QCOMPARE(shown, QStringLiteral("o-----"));
    QCOMPARE(host.pullOff2->nameLabels().at(0)->text(), QStringLiteral("X2:"));
    QCOMPARE(labelTexts(host.pullOff->nameLabels()).mid(0, 3), (QStringList{"X1:", "Y:", "Z:"}));

    const QStringList edited = editedKeys(host, [&host]() {
        for (int n = 0; n < 6; ++n)
            host.pullOff2->fields().at(n)->setValue(7 + n);
    });
    // Field n was given 7 + n, so the value tells which field was written: 7 is the one for X.
    QCOMPARE(edited, QStringList{"200=7.000000"});
}

void TestAxesRows::homeSearchType_data()
{
    QTest::addColumn<int>("encoders");
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("saved");

    const QStringList both{"Limit switch", "Z label"};
    QTest::newRow("Z label with encoders") << 1 << "2" << both << "Z label" << "2";
    // The stored 2 has no item here, so the selection falls to the first one and the save replaces
    // 2 with 0.
    QTest::newRow("Z label without encoders") << 0 << "2" << QStringList{"Limit switch"} << "Limit switch" << "0";
    QTest::newRow("value 1 has no item") << 1 << "1" << both << "Limit switch" << "0";
    QTest::newRow("limit switch") << 0 << "0" << QStringList{"Limit switch"} << "Limit switch" << "0";
}

void TestAxesRows::homeSearchType()
{
    QFETCH(int, encoders);
    QFETCH(QString, stored);
    QFETCH(QStringList, items);
    QFETCH(QString, selected);
    QFETCH(QString, saved);

    BoardRig board;
    board.info().setEncodersCount(encoders);
    board.setKeys({{ConfigKeys::HOMING_SEARCH_TYPE_Y, stored}});
    RowHost host(board);
    // The items are those of the board at construction.
    board.info().setEncodersCount(1 - encoders);
    // The encoder count has just been flipped between 0 and 1. Rebuilding the items on show would
    // offer the other list and fail the comparison below.
    host.showRows();
    QComboBox *y = host.searchType->combos().at(1);
    QStringList offered;
    for (int i = 0; i < y->count(); ++i)
        offered << y->itemText(i);
    QCOMPARE(offered, items);
    QCOMPARE(y->currentText(), selected);
    QCOMPARE(host.saveAll().working->value(ConfigKeys::HOMING_SEARCH_TYPE_Y), saved);
}

void TestAxesRows::rangesClampOnLoad()
{
    BoardRig board;
    board.setKeys({{ConfigKeys::AXIS_MAX_RATE_Y, "500.000"}, {ConfigKeys::HOMING_SEARCH_SEEK_RATE_Y, "800.000"}});
    RowHost host(board);
    // The constructor's load is enough here: the range of Y becomes 0 to 500 first, then the
    // stored 800 is cut to 500.
    QCOMPARE(host.seek->fields().at(1)->value(), 500.0);
    // A rate not applied yet does not widen the range.
    host.rate->fields().at(1)->setValue(1000);
    host.seek->fields().at(1)->setValue(900);
    QCOMPARE(host.seek->fields().at(1)->value(), 500.0);
}

void TestAxesRows::saveIsRepeatable()
{
    BoardRig board;
    board.setKeys({{ConfigKeys::MAX_TRAVEL_VALUE_X, "0.000"}, {ConfigKeys::AXIS_ACCELERATION_Y, "12.3456"}});
    RowHost host(board);
    host.showRows();
    const proptest::Batch first = host.saveAll();
    // Starts again from the untouched configuration, so it must report the same difference as the
    // first batch, not an empty one.
    const proptest::Batch second = host.saveAll();
    // A stored travel of 0 shows 1 and saves as such; a value the field rounds
    // saves rounded.
    QCOMPARE(first.working->value(ConfigKeys::MAX_TRAVEL_VALUE_X), QStringLiteral("1.000000"));
    // The field keeps three decimals, so 12.3456 becomes 12.346, and the save pads the text to
    // six.
    QCOMPARE(first.working->value(ConfigKeys::AXIS_ACCELERATION_Y), QStringLiteral("12.346000"));
    QCOMPARE(first.working->values(), second.working->values());
    QCOMPARE(first.changes(), second.changes());
    // The controller's configuration was not touched.
    QCOMPARE(board.key(ConfigKeys::MAX_TRAVEL_VALUE_X), QStringLiteral("0.000"));
}

void TestAxesRows::screenshot()
{
    BoardRig board;
    board.info().setAxesCount(4);
    board.info().setAutosquaring(QStringLiteral("X"));
    board.info().setEncodersCount(1);
    // 257 is 256 + 1, the boxes of X2 and X; 8 makes A rotary.
    board.setKeys({{ConfigKeys::ROTARY_AXIS_BITMAP, "8"}, {ConfigKeys::STEP_DIRECTION_INVERT, "257"}});
    RowHost host(board);
    host.showRows();
    host.show();
    // The picture is taken only once the window is exposed, when its layout has been applied.
    QVERIFY(QTest::qWaitForWindowExposed(&host));
    QVERIFY(proptest::saveScreenshot(&host, QStringLiteral("property-rows-4-axes-x-autosquared")));
    // Four axes: four cells per row, the A unit in degrees.
    QCOMPARE(shownBoxes(*host.rotary, host.rotary->boxes()), QStringLiteral("ooox--"));
    QCOMPARE(host.rate->unitLabels().at(3)->text(), QStringLiteral("deg/min"));
}

QCNC_TEST(TestAxesRows)
#include "TestAxesRows.moc"
