/*
 * Checks which input and output pins a signal list offers for a given board, and how bits in the
 * configuration words turn into pin functions and inversion. A test fills a Board, turns it into a
 * CncInfo and hands that to availableSignals and, where extra outputs matter, addExtraSignals.
 * loadMasks takes the words from a Config, edits are made on single signals, and saveMasks writes
 * the words back, with differences announced through Config::changed. A slot ending in _data fills
 * the table for the slot of the same name, so column names and types must match the QFETCH calls.
 */
#include "controller/CncInfo.h"
#include "controller/IOSignalList.h"
#include "controller/config/Config.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestRegistry.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using controller::CncInfo;
using controller::config::Config;
using controller::config::ConfigChangeScope;
using controller::config::ConfigValues;
namespace Id = controller::CncInfoState;

namespace {

// A board as the identification leaves it.
struct Board
{
    int model = Id::SERA_4B;
    int axes = 3;
    bool estop = false;
    // Empty means that no input names are reported at all: info() then skips the setter and
    // CncInfo keeps its initial value.
    QString inputs;
    // One letter for each standard output the board has: S gives SPEN, R gives SPD, M gives MIST
    // and F gives FLD.
    QString outputs = QStringLiteral("SRMF");
    // Counts the standard outputs too, so 16 stands for the four standard ones plus OUT5 to OUT16.
    int outputCount = 4;

    // Builds a new CncInfo on each call and gives it to the caller. Later changes to the Board do
    // not reach an info made earlier, so a test that changes a field has to call this again.
    std::unique_ptr<CncInfo> info() const
    {
        auto info = std::make_unique<CncInfo>();
        info->setDeviceId(model);
        info->setAxesCount(axes);
        info->setEstop(estop);
        if (!inputs.isEmpty())
            info->setInputNames(inputs);
        info->setOutputFeatures(outputs);
        info->setDigitalOutputsCount(outputCount);
        return info;
    }
};

// Keeps the order of signalList(), so comparing the result checks the order of the pins as well as
// their presence.
QStringList pinNames(const IOSignalList &list)
{
    QStringList names;
    for (IOSignal *signal : list.signalList())
        names << signal->pinName();
    return names;
}

// Searches the complete table first, so a pin is found even if the current board does not offer
// it; the second loop covers signals that are only in the current list. The result is null when
// nothing matches, and most callers dereference it directly, so the name must exist. Extension
// board inputs have empty pin names and are reached through signalAt or their title instead.
IOSignal *signalNamed(const IOSignalList &list, const QString &pin)
{
    for (IOSignal *signal : list.allSignals()) {
        if (signal->pinName() == pin)
            return signal;
    }
    for (IOSignal *signal : list.signalList()) {
        if (signal->pinName() == pin)
            return signal;
    }
    return nullptr;
}

// The masks every controller list reads, all clear.
ConfigValues clearMasks()
{
    // Keys are the numbers of the $ settings and values are their text. In these tests $5, $6 and
    // $14 hold input inversion, $19 the probe function, $374 and $375 the port function of inputs
    // and outputs, $370 the inversion of extension inputs, and $372 that of outputs.
    return {{5, "0"}, {6, "0"}, {14, "0"}, {19, "0"}, {370, "0"}, {372, "0"}, {374, "0"}, {375, "0"}};
}

} // namespace

// The pins a board offers to the user interface, and the configuration bits
// behind their functions and inversion.
class TestIOSignalList : public QObject
{
    Q_OBJECT
private slots:
    void factories_data();
    void factories();
    void controllerInputsByModel_data();
    void controllerInputsByModel();
    void controllerInputTable();
    void functionName_data();
    void functionName();
    void editsWrittenBackAsMasks_data();
    void editsWrittenBackAsMasks();
    void saveMasksChangesPerKeyOrInTheCallersBatch();
    void setFunctionResult_data();
    void setFunctionResult();
    void inversionWithoutAWord();
    void outputsAndExtraOutputs_data();
    void outputsAndExtraOutputs();
    void extraOutputsNeverShareAStandardBit();
    void extensionBoardLists();
    void loadMasksOfBadAndMissingValues();
};

void TestIOSignalList::factories_data()
{
    QTest::addColumn<bool>("outputs");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("className");
    QTest::addColumn<int>("deviceType");
    QTest::addColumn<bool>("hasSignals");
    // Any type other than 1 and 2 is expected to give an empty list object, not null, and its
    // deviceType is 0 whatever number was asked for.
    QTest::newRow("inputs 0") << false << 0 << "EmptyInputSignalList" << 0 << false;
    QTest::newRow("inputs 3") << false << 3 << "EmptyInputSignalList" << 0 << false;
    QTest::newRow("inputs -1") << false << -1 << "EmptyInputSignalList" << 0 << false;
    QTest::newRow("inputs controller") << false << 1 << "ControllerInputSignalList" << 1 << true;
    QTest::newRow("inputs extension") << false << 2 << "ExtBoardInputSignalList" << 2 << true;
    QTest::newRow("outputs 0") << true << 0 << "EmptyOutputSignalList" << 0 << false;
    QTest::newRow("outputs 7") << true << 7 << "EmptyOutputSignalList" << 0 << false;
    QTest::newRow("outputs controller") << true << 1 << "ControllerOutputSignalList" << 1 << true;
    QTest::newRow("outputs extension") << true << 2 << "ExtBoardOutputSignalList" << 2 << true;
}

void TestIOSignalList::factories()
{
    QFETCH(bool, outputs);
    QFETCH(int, type);
    QFETCH(QString, className);
    QFETCH(int, deviceType);
    QFETCH(bool, hasSignals);
    QObject parent;
    // The parent owns the list and, being a local object, deletes it when the test function
    // returns, also when a failed QCOMPARE returns early.
    IOSignalList *list = outputs ? createOutputSignalList(type, &parent) : createInputSignalList(type, &parent);
    QCOMPARE(list->parent(), &parent);
    // The meta object reports a subclass by its own name only if that class declares Q_OBJECT;
    // without it the name of the base class would appear here.
    QCOMPARE(QString::fromLatin1(list->metaObject()->className()), className);
    QCOMPARE(list->deviceType(), deviceType);
    QCOMPARE(list->count(), 0); // nothing is current before the board is asked
    // The same default board serves all rows, so the extension lists are expected to fill from it
    // as well.
    const auto info = Board().info();
    list->availableSignals(info.get());
    list->addExtraSignals(info.get());
    QCOMPARE(list->count() > 0, hasSignals);
}

void TestIOSignalList::controllerInputsByModel_data()
{
    // Values are streamed into a row with the exact type of their column, which is why the model
    // enumerators below are cast to int.
    QTest::addColumn<int>("model");
    QTest::addColumn<int>("axes");
    QTest::addColumn<bool>("estop");
    QTest::addColumn<QString>("inputs");
    QTest::addColumn<QStringList>("pins");
    const QStringList sera{"XLIM", "Y1LIM", "ZLIM", "RST", "HOLD", "STRT", "DOOR", "PRB", "Y2LIM"};
    QTest::newRow("LUNE-3A") << int(Id::LUNE_3A) << 3 << false << QString() << QStringList{"XLIM", "Y1LIM", "ZLIM", "PRB"};
    // Compared with the row before, the emergency stop adds ESTP and the name I16 adds IN16, while
    // I1 adds nothing because input 1 is already there as XLIM.
    QTest::newRow("LUNE-3A estop I16") << int(Id::LUNE_3A) << 3 << true << "I1 I16"
                                       << QStringList{"XLIM", "Y1LIM", "ZLIM", "PRB", "ESTP", "IN16"};
    QTest::newRow("LUNE-3J") << int(Id::LUNE_3J) << 3 << false << QString() << QStringList{"XLIM", "Y1LIM", "ZLIM", "PRB"};
    // The expected pins follow the signal index, not the function: Y2LIM has index 13 and so comes
    // after PRB with index 11, far from Y1LIM.
    QTest::newRow("KORA-3B") << int(Id::KORA_3B) << 3 << false << QString()
                             << QStringList{"XLIM", "Y1LIM", "ZLIM", "RST", "HOLD", "STRT", "PRB", "Y2LIM"};
    QTest::newRow("KORA-3A") << int(Id::KORA_3A) << 3 << false << QString()
                             << QStringList{"XLIM", "Y1LIM", "ZLIM", "RST", "HOLD", "STRT", "PRB"};
    QTest::newRow("SERA-3A") << int(Id::SERA_3A) << 3 << false << QString()
                             << QStringList{"XLIM", "Y1LIM", "ZLIM", "RST", "HOLD", "STRT", "DOOR", "PRB"};
    QTest::newRow("SERA-4B") << int(Id::SERA_4B) << 3 << false << QString() << sera;
    // The fourth axis puts ALIM between ZLIM and RST, because its index is 4. The axis count
    // decides this, as the row before has the same model with three axes and no ALIM.
    QTest::newRow("SERA-4B four axes") << int(Id::SERA_4B) << 4 << false << QString()
                                       << QStringList{"XLIM", "Y1LIM", "ZLIM", "ALIM", "RST", "HOLD", "STRT", "DOOR",
                                                      "PRB", "Y2LIM"};
    QTest::newRow("SERA-6E six axes") << int(Id::SERA_6E) << 6 << true << "I16"
                                      << QStringList{"XLIM", "Y1LIM", "ZLIM", "ALIM", "BLIM", "CLIM", "RST", "HOLD",
                                                     "STRT", "DOOR", "PRB", "Y2LIM", "ESTP", "IN16"};
    // Without an identified model the other facts count for nothing: six axes, an emergency stop
    // and I16 still give no pins.
    QTest::newRow("not identified") << int(Id::NOT_INITIALIZED) << 6 << true << "I16" << QStringList();
}

void TestIOSignalList::controllerInputsByModel()
{
    QFETCH(int, model);
    QFETCH(int, axes);
    QFETCH(bool, estop);
    QFETCH(QString, inputs);
    QFETCH(QStringList, pins);
    Board board;
    board.model = model;
    board.axes = axes;
    board.estop = estop;
    board.inputs = inputs;
    ControllerInputSignalList list;
    // The temporary CncInfo is destroyed at the end of this statement, so the signals read
    // afterwards must not depend on it.
    list.availableSignals(board.info().get());
    QCOMPARE(pinNames(list), pins);

    // A list asked again for another board forgets the earlier answer.
    list.availableSignals(nullptr);
    // Null is an accepted argument and stands for no board, which leaves no current signals.
    QCOMPARE(list.count(), 0);
}

void TestIOSignalList::controllerInputTable()
{
    ControllerInputSignalList list;
    // No board has been asked yet: the full table exists from construction, and availableSignals
    // only chooses from it.
    const IOSignalList::SignalList all = list.allSignals();
    QCOMPARE(all.size(), 14);
    QStringList indexes;
    for (IOSignal *signal : all)
        indexes << signal->indexText();
    // Indexes 12 and 14 have no signal, so a position in the table is not the index: the entry at
    // position 11 has index 13.
    QCOMPARE(indexes, QStringList({"1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "13", "15", "16"}));

    IOSignal *x = signalNamed(list, "XLIM");
    // The position of a label is the function number: 0 is the default function, 1 the plain port
    // and 2 the probe.
    QCOMPARE(x->labels(), QStringList({"LimitX", "I1", "Probe"}));
    QCOMPARE(x->title(), QString("Input1"));
    IOSignal *probe = signalNamed(list, "PRB");
    // Only two labels here, since the default function of this input already is the probe.
    QCOMPARE(probe->labels(), QStringList({"Probe", "I11"}));
    IOSignal *in16 = signalNamed(list, "IN16");
    // The default label is empty, but the slot has to stay so that port and probe keep positions 1
    // and 2.
    QCOMPARE(in16->labels(), QStringList({"", "I16", "Probe"}));
    QCOMPARE(in16->title(), QString("Input16"));
    // Input 16 is always a plain port until its default function is chosen.
    QCOMPARE(in16->functionName(), QString("I16"));

    ControllerOutputSignalList outputs;
    IOSignal *spindle = signalNamed(outputs, "SPEN");
    QCOMPARE(spindle->labels(), QStringList({"Spindle On", "O1"}));
    QCOMPARE(spindle->title(), QString("Output1"));
}

// In $374 and $19 the signal with index n uses bit n - 1. XLIM with index 1 has value 1, ZLIM with
// index 3 has 4, and DOOR with index 10 has 512.
void TestIOSignalList::functionName_data()
{
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("portMask");
    QTest::addColumn<QString>("probeMask");
    QTest::addColumn<QString>("function");
    QTest::addColumn<bool>("flagged");
    QTest::newRow("default") << "XLIM" << "0" << "0" << "LimitX" << false;
    QTest::newRow("port") << "XLIM" << "1" << "0" << "I1" << true;
    // Both bits are set for the same pin. The probe decides the name, yet the signal still counts
    // as flagged because its port bit is on.
    QTest::newRow("probe wins over port") << "XLIM" << "1" << "1" << "Probe" << true;
    // flaggedSignals follows the port word alone, so a pin that is only a probe is not in it.
    QTest::newRow("probe alone") << "ZLIM" << "0" << "4" << "Probe" << false;
    // The value 3 sets the bits of XLIM and Y1LIM, 1 + 2, and leaves bit value 4 of ZLIM clear.
    QTest::newRow("other pin's bits") << "ZLIM" << "3" << "3" << "LimitZ" << false;
    QTest::newRow("door port") << "DOOR" << "512" << "0" << "I10" << true;
    // The probe input has no probe label of its own.
    QTest::newRow("probe input, probe bit") << "PRB" << "0" << "1024" << "Probe" << false;
    // The order is reversed for this pin: with both bits set it reads as a port, whereas XLIM
    // reads as a probe.
    QTest::newRow("probe input as port") << "PRB" << "1024" << "1024" << "I11" << true;
}

void TestIOSignalList::functionName()
{
    QFETCH(QString, pin);
    QFETCH(QString, portMask);
    QFETCH(QString, probeMask);
    QFETCH(QString, function);
    QFETCH(bool, flagged);
    ConfigValues values = clearMasks();
    // Only the two words under test are replaced; the others stay present as 0, so no signal
    // depends on a missing key.
    values[374] = portMask;
    values[19] = probeMask;
    Config config(false, nullptr, values);
    ControllerInputSignalList list;
    Board board;
    board.model = Id::SERA_6E;
    list.availableSignals(board.info().get());
    list.loadMasks(config);
    IOSignal *signal = signalNamed(list, pin);
    QCOMPARE(signal->functionName(), function);
    QCOMPARE(list.flaggedSignals().contains(signal), flagged);
}

void TestIOSignalList::editsWrittenBackAsMasks_data()
{
    QTest::addColumn<bool>("outputs");
    QTest::addColumn<ConfigValues>("before");
    QTest::addColumn<QString>("pin");
    QTest::addColumn<QString>("edit"); // "invert", "restore" or "function <n>"
    // Holds only the keys whose value differs after saving, with their new text. A word that ends
    // up as it began must not be listed.
    QTest::addColumn<ConfigValues>("changed");

    // Starts from all words clear and overrides the given ones, so a row names just what matters
    // to it.
    auto masks = [](std::initializer_list<std::pair<const int, QString>> set) {
        ConfigValues values = clearMasks();
        for (const auto &entry : set)
            values[entry.first] = entry.second;
        return values;
    };
    // 6 is 2 + 4, so Y and Z are already inverted. Adding bit 1 for X gives 7, and the bits of the
    // other axes have to survive.
    QTest::newRow("invert X limit flips one bit of $5")
        << false << masks({{5, "6"}}) << "XLIM" << "invert" << ConfigValues{{5, "7"}};
    // Clearing the Z bit takes 4 from 7 and leaves 3, the bits of X and Y.
    QTest::newRow("restore Z limit") << false << masks({{5, "7"}}) << "ZLIM" << "restore" << ConfigValues{{5, "3"}};
    // Both Y limits share one inversion bit, value 2, although Y2LIM has index 13.
    QTest::newRow("invert second Y limit: bit of Y") << false << masks({}) << "Y2LIM" << "invert" << ConfigValues{{5, "2"}};
    // $6 uses value 1 for the probe, so bit n - 1 does not apply to inversion of this pin, whose
    // index is 11.
    QTest::newRow("invert probe") << false << masks({}) << "PRB" << "invert" << ConfigValues{{6, "1"}};
    // $14 has an order of its own: reset with index 7 takes value 1, the emergency stop 16 and
    // input 16 takes 32768.
    QTest::newRow("invert reset") << false << masks({}) << "RST" << "invert" << ConfigValues{{14, "1"}};
    QTest::newRow("invert emergency stop") << false << masks({}) << "ESTP" << "invert" << ConfigValues{{14, "16"}};
    QTest::newRow("invert input 16") << false << masks({}) << "IN16" << "invert" << ConfigValues{{14, "32768"}};
    // Choosing the probe sets bit 4 in $19 and also takes the port bit out of $374, so two words
    // change.
    QTest::newRow("Z limit as probe")
        << false << masks({{374, "4"}}) << "ZLIM" << "function 2" << ConfigValues{{19, "4"}, {374, "0"}};
    // The opposite move: 128 is the bit of HOLD with index 8, and it goes from $19 to $374.
    QTest::newRow("hold as port") << false << masks({{19, "128"}}) << "HOLD" << "function 1"
                                  << ConfigValues{{19, "0"}, {374, "128"}};
    // 513 is 512 + 1. Only the 512 of DOOR is removed, and XLIM stays a port with the remaining 1.
    QTest::newRow("door back to default")
        << false << masks({{374, "513"}}) << "DOOR" << "function 0" << ConfigValues{{374, "1"}};
    QTest::newRow("input 16 probe bit 15") << false << masks({}) << "IN16" << "function 2"
                                           << ConfigValues{{19, "32768"}};
    // Outputs also use bit n - 1: flood has index 4 and value 8, and mist in the next row has
    // index 3 and value 4.
    QTest::newRow("invert flood") << true << masks({}) << "FLD" << "invert" << ConfigValues{{372, "8"}};
    QTest::newRow("mist as port") << true << masks({}) << "MIST" << "function 1" << ConfigValues{{375, "4"}};
}

void TestIOSignalList::editsWrittenBackAsMasks()
{
    QFETCH(bool, outputs);
    QFETCH(ConfigValues, before);
    QFETCH(QString, pin);
    QFETCH(QString, edit);
    QFETCH(ConfigValues, changed);

    Board board;
    board.model = Id::SERA_6E;
    board.axes = 6;
    board.estop = true;
    board.inputs = QStringLiteral("I16");
    const auto info = board.info();
    // No parent is passed, so the unique_ptr is the sole owner.
    std::unique_ptr<IOSignalList> list(outputs ? createOutputSignalList(1, nullptr) : createInputSignalList(1, nullptr));
    list->availableSignals(info.get());
    list->addExtraSignals(info.get());
    Config config(false, nullptr, before);
    // Must come before the edit. saveMasks writes whole words, and the bits of other pins can only
    // be kept if they were loaded.
    list->loadMasks(config);

    IOSignal *signal = signalNamed(*list, pin);
    QVERIFY(signal);
    // Each row makes a real change, so the setters have to return true. For "function 2",
    // section(' ', 1) takes the text after the space, which is the number.
    if (edit == "invert")
        QVERIFY(signal->setInverted(true));
    else if (edit == "restore")
        QVERIFY(signal->setInverted(false));
    else
        QVERIFY(signal->setFunction(edit.section(' ', 1).toInt()));

    // Nothing reaches the configuration before the list saves.
    QCOMPARE(config.values(), before);
    // Created after loading, so it records only what saveMasks causes.
    QSignalSpy spy(&config, &Config::changed);
    list->saveMasks(config);
    ConfigValues seen;
    // Each emission carries a Config holding just the changed values; merging them gives the total
    // difference. qAsConst keeps the loop from detaching the list inside the spy.
    for (const QList<QVariant> &args : qAsConst(spy)) {
        const Config::SPtr difference = args.at(0).value<Config::SPtr>();
        for (auto it = difference->values().constBegin(); it != difference->values().constEnd(); ++it)
            seen.insert(it.key(), it.value());
    }
    QCOMPARE(seen, changed);
    QCOMPARE(spy.count(), changed.size()); // one change per key outside a scope
    // Only the lowest key is checked here, because the map is ordered. For the Z limit turned into
    // a probe that is "$19=4".
    QVERIFY(config.toCommands().contains(QStringLiteral("$%1=%2").arg(changed.firstKey()).arg(changed.first())));
}

void TestIOSignalList::saveMasksChangesPerKeyOrInTheCallersBatch()
{
    Config config(false, nullptr, clearMasks());
    ControllerInputSignalList list;
    // The list is not asked about a board: loading, editing and saving are expected to work on the
    // full table without current signals.
    list.loadMasks(config);
    signalNamed(list, "XLIM")->setInverted(true);
    signalNamed(list, "RST")->setInverted(true);
    signalNamed(list, "ZLIM")->setFunction(IOSignal::ProbeFunction);

    QSignalSpy spy(&config, &Config::changed);
    {
        // While the scope lives, changes are collected; its destructor at the closing brace
        // releases them as one signal. The inner block exists to end the scope before the counts
        // that follow.
        ConfigChangeScope scope(config);
        list.saveMasks(config);
        QCOMPARE(spy.count(), 0);
    }
    QCOMPARE(spy.count(), 1);
    const Config::SPtr difference = spy.last().at(0).value<Config::SPtr>();
    // Three edits in three words arrive as one difference. $374 is absent since ZLIM had no port
    // bit to clear. The extra parentheses keep the commas of the braces from splitting the macro
    // arguments.
    QCOMPARE(difference->values(), (ConfigValues{{5, "1"}, {14, "1"}, {19, "4"}}));

    // Saving the same words again changes nothing.
    list.saveMasks(config);
    QCOMPARE(spy.count(), 1);
}

void TestIOSignalList::setFunctionResult_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("outputs");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QList<int>>("functions");
    // Entry i is the expected return value of the i-th call: true for a change, false for a repeat
    // or a refused number.
    QTest::addColumn<QList<bool>>("results");
    QTest::addColumn<QString>("finalName");
    QTest::newRow("limit: each change once")
        << 1 << false << "Input1" << QList<int>{1, 1, 2, 2, 0, 0} << QList<bool>{true, false, true, false, true, false}
        << "LimitX";
    // Numbers outside the known functions are refused and the name stays at the default.
    QTest::newRow("unknown function") << 1 << false << "Input1" << QList<int>{3, -1} << QList<bool>{false, false}
                                      << "LimitX";
    // Outputs have no probe word: choosing the probe always reads as a change.
    QTest::newRow("output without probe word") << 1 << true << "Output1" << QList<int>{2, 1, 2}
                                               << QList<bool>{true, true, true} << "Spindle On";
    // Input 16's port bit is the fixed word: default clears it for good.
    QTest::newRow("input 16") << 1 << false << "Input16" << QList<int>{1, 0, 0, 1}
                              << QList<bool>{false, true, false, true} << "I16";
    // An extension input starts as a port, so choosing 1 changes nothing. Choosing 0 does, and
    // leaves the empty default label as its name.
    QTest::newRow("extension input") << 2 << false << "IN3" << QList<int>{1, 0}
                                     << QList<bool>{false, true} << "";
}

void TestIOSignalList::setFunctionResult()
{
    QFETCH(int, type);
    QFETCH(bool, outputs);
    QFETCH(QString, title);
    QFETCH(QList<int>, functions);
    QFETCH(QList<bool>, results);
    QFETCH(QString, finalName);
    std::unique_ptr<IOSignalList> list(outputs ? createOutputSignalList(type, nullptr)
                                               : createInputSignalList(type, nullptr));
    IOSignal *signal = nullptr;
    // The title is used for the search because extension inputs have no pin name to tell them
    // apart.
    for (IOSignal *s : list->allSignals()) {
        if (s->title() == title)
            signal = s;
    }
    QVERIFY(signal);
    // The calls act on one signal in sequence, so each result depends on the function left by the
    // call before.
    for (int i = 0; i < functions.size(); ++i)
        QCOMPARE(signal->setFunction(functions.at(i)), results.at(i));
    QCOMPARE(signal->functionName(), finalName);
}

void TestIOSignalList::inversionWithoutAWord()
{
    // The empty arguments leave the signal with no word to keep an inversion bit in. Asking for
    // inversion therefore reports a change, as the current state reads false, but nothing is
    // stored and the state stays false.
    IOSignal signal(3, {"Free"}, {}, {}, {}, "FREE", "Free", nullptr);
    QCOMPARE(signal.setInverted(true), true);
    QCOMPARE(signal.setInverted(false), false);
    QVERIFY(!signal.isInverted());
    QCOMPARE(signal.functionName(), QString("Free"));
}

void TestIOSignalList::outputsAndExtraOutputs_data()
{
    QTest::addColumn<QString>("letters");
    QTest::addColumn<int>("count");
    QTest::addColumn<QStringList>("pins");
    QTest::newRow("all standard, 16 outputs")
        << "SRMF" << 16
        << QStringList{"SPEN", "SPD", "MIST", "FLD", "OUT5", "OUT6", "OUT7", "OUT8", "OUT9", "OUT10", "OUT11", "OUT12",
                       "OUT13", "OUT14", "OUT15", "OUT16"};
    // Extra outputs start at 5 whatever the letters say. The missing SPD and FLD leave gaps at 2
    // and 4 that are not filled.
    QTest::newRow("spindle and mist, 8 outputs") << "SM" << 8 << QStringList{"SPEN", "MIST", "OUT5", "OUT6", "OUT7", "OUT8"};
    // Four outputs are covered by the standard numbers, so there are no extra ones even though
    // only two letters are reported.
    QTest::newRow("no extra outputs") << "SF" << 4 << QStringList{"SPEN", "FLD"};
    QTest::newRow("nothing reported") << "" << 1 << QStringList();
}

void TestIOSignalList::outputsAndExtraOutputs()
{
    QFETCH(QString, letters);
    QFETCH(int, count);
    QFETCH(QStringList, pins);
    Board board;
    board.outputs = letters;
    board.outputCount = count;
    const auto info = board.info();
    ControllerOutputSignalList list;
    // Both passes must give the same pins: availableSignals drops the earlier answer, and
    // addExtraSignals then appends the extra outputs again without duplicates. The count of child
    // objects is 4 standard signals plus the extras, 16 for 16 outputs and 4 for one output.
    for (int pass = 0; pass < 2; ++pass) {
        list.availableSignals(info.get());
        list.addExtraSignals(info.get());
        QCOMPARE(pinNames(list), pins);
    }
    // The second pass reused the extra signals rather than making new ones.
    QCOMPARE(list.findChildren<IOSignal *>().size(), 4 + std::max(0, count - 4));
    for (IOSignal *signal : list.signalList()) {
        if (signal->index() > 4)
            QCOMPARE(signal->title(), "Output" + signal->indexText());
    }

    // The letters and the count remain set, so this shows that an unidentified model alone stops
    // both calls from adding signals.
    board.model = Id::NOT_INITIALIZED;
    list.availableSignals(board.info().get());
    list.addExtraSignals(board.info().get());
    QCOMPARE(list.count(), 0);
}

void TestIOSignalList::extraOutputsNeverShareAStandardBit()
{
    Board board;
    board.outputs = QStringLiteral("SM");
    board.outputCount = 8;
    const auto info = board.info();
    ControllerOutputSignalList list;
    list.availableSignals(info.get());
    list.addExtraSignals(info.get());
    Config config(false, nullptr, clearMasks());

    // OUT5 is third in the list after SPEN and MIST. A bit taken from that position would have
    // value 4 and hit MIST; the index 5 gives value 16 instead.
    IOSignal *out5 = signalNamed(list, "OUT5");
    QCOMPARE(out5->index(), 5);
    QCOMPARE(out5->labels(), QStringList{"O5"});
    QVERIFY(out5->setInverted(true));
    QVERIFY(!signalNamed(list, "MIST")->isInverted());
    list.saveMasks(config);
    QCOMPARE(config.value(372), QString("16"));
    // Inverting touches $372 alone, and an extra output does not appear as a port in $375 although
    // its only label is the port name.
    QCOMPARE(config.value(375), QString("0"));
}

void TestIOSignalList::extensionBoardLists()
{
    Board board;
    board.model = Id::PAX_16x16;
    const auto info = board.info();
    ExtBoardInputSignalList inputs;
    inputs.availableSignals(info.get());
    QCOMPARE(inputs.count(), 16);
    QCOMPARE(inputs.flaggedSignals().size(), 16); // every pin of the board is a port
    // Positions count from 0 and the names from 1, so position 0 has to read I1 and IN1.
    for (int i = 0; i < inputs.count(); ++i) {
        IOSignal *signal = inputs.signalAt(i);
        QCOMPARE(signal->functionName(), QStringLiteral("I%1").arg(i + 1));
        QCOMPARE(signal->title(), QStringLiteral("IN%1").arg(i + 1));
        QVERIFY(signal->pinName().isEmpty());
    }
    ExtBoardOutputSignalList outputs;
    outputs.availableSignals(info.get());
    outputs.addExtraSignals(info.get());
    QCOMPARE(outputs.count(), 16);
    QCOMPARE(outputs.signalAt(15)->title(), QString("OUT16"));

    Config config(false, nullptr, clearMasks());
    // Positions 0 and 9 are the bits 1 and 512, together the 513 expected in $370.
    inputs.signalAt(0)->setInverted(true);
    inputs.signalAt(9)->setInverted(true);
    outputs.signalAt(2)->setInverted(true);
    // The two lists write different words, so saving the second must not disturb the inversion
    // saved by the first.
    inputs.saveMasks(config);
    outputs.saveMasks(config);
    QCOMPARE(config.value(370), QString("513"));
    QCOMPARE(config.value(372), QString("4"));
}

void TestIOSignalList::loadMasksOfBadAndMissingValues()
{
    ControllerInputSignalList list;
    // Gives the list a known state to lose or keep: $5 inverts X, and $374 with value 2 makes
    // Y1LIM a port.
    Config first(false, nullptr, {{5, "1"}, {374, "2"}});
    list.loadMasks(first);
    QVERIFY(signalNamed(list, "XLIM")->isInverted());
    QCOMPARE(signalNamed(list, "Y1LIM")->functionName(), QString("I2"));

    testsupport::MessageCapture log;
    // $5 with a decimal point loads as 0 with the warning; $374 is missing and
    // keeps what it had; $19 is not a number.
    Config second(false, nullptr, {{5, "3.0"}, {19, "abc"}});
    list.loadMasks(second);
    QVERIFY(log.contains("[config_value] Config variable is not int \"3.0\""));
    // Had "3.0" been read as 3, the bit of X would be set and the signal still inverted.
    QVERIFY(!signalNamed(list, "XLIM")->isInverted());
    QCOMPARE(signalNamed(list, "Y1LIM")->functionName(), QString("I2"));
    // The unreadable $19 leaves ZLIM without a probe bit, so the default name shows.
    QCOMPARE(signalNamed(list, "ZLIM")->functionName(), QString("LimitZ"));
}

// The moc include that follows is needed because a class with Q_OBJECT is defined in this source
// file; without it the meta object code would be missing at link time.
QCNC_TEST(TestIOSignalList)
#include "TestIOSignalList.moc"
