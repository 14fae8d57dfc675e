/*
 * Checks how a configuration store holds setting texts by number: parsing answer lines, comparing
 * two stores, signalling changes, converting texts to numbers and turning values back into
 * "$key=value" commands. Tests that need a store build their own from a literal map, so they share
 * no state and can be read alone. A slot ending in _data fills a table, and its partner runs once
 * per row, fetching columns by name. Signal tests attach a spy after construction, so filling the
 * store is not counted, then read the reported difference from the last recorded signal.
 */
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "controller/config/ConfigTypes.h"
#include "tests/support/MessageCapture.h"
#include "tests/support/TestRegistry.h"

#include <QMetaEnum>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace controller::config;

namespace {

// The spy must have recorded at least one signal, because last() on an empty list is invalid.
// Callers compare count() first, and a failed QCOMPARE leaves the test before this is reached. The
// signal's only argument travels as a QVariant and is unpacked here.
Config::SPtr lastDifference(const QSignalSpy &spy)
{
    return spy.last().at(0).value<Config::SPtr>();
}

} // namespace

// Qt Test finds the tests through the meta-object as private slots and runs them in the order
// declared. A slot that is renamed needs its _data partner renamed too, or the rows are no longer
// found.
class TestConfig : public QObject
{
    Q_OBJECT
private slots:
    void keysAndTypeTableAgree();
    void parseAnswerLines();
    void difference_data();
    void difference();
    void differenceIgnoresOneSidedAndUnknownKeys();
    void scopeEmitsOncePerScope();
    void nestedScopesReportOnceAtTheOutermost();
    void differenceCarriesTheSourceFlag();
    void mergeExistingOnly();
    void unknownKeys_data();
    void unknownKeys();
    void differenceKeepsTheValueBefore();
    void typedGetters();
    void missingKeyThrowsOrFallsBack();
    void rotaryAxisMaxRate_data();
    void rotaryAxisMaxRate();
    void stopDelayMs_data();
    void stopDelayMs();
    void toCommandsInKeyOrder();
    void writeCheck_data();
    void writeCheck();
    void toCommandsRefusesAllOnOneBadValue();
    void setValueFormatsByKeyType_data();
    void setValueFormatsByKeyType();
    void setValueRefusesBadNumbers();
    void throwingListenerDoesNotEscapeTheScope();
    void dumpAndValueWarnings();
    void uneditedFieldsKeepTheBoardsText_data();
    void uneditedFieldsKeepTheBoardsText();
};

void TestConfig::keysAndTypeTableAgree()
{
    const QMetaEnum keys = QMetaEnum::fromType<ConfigKeys::Keys>();
    // Both counts are fixed numbers, so adding or removing a key has to be done in the enum, the
    // type table and here together.
    QCOMPARE(keys.keyCount(), 280);
    QCOMPARE(configTypeTableSize(), 280);
    int decimals = 0;
    for (int i = 0; i < keys.keyCount(); ++i) {
        // Compared index by index: the table must list its keys in the order of the enum, not
        // merely hold the same set.
        QCOMPARE(configTypeTable()[i].key, keys.value(i));
        decimals += configTypeTable()[i].type == int(ValueType::Decimal);
    }
    // Counted by adding the comparison result, 0 or 1, per entry. 150 decimals leave 130 of the
    // 280 keys with another type, so a key given the wrong type shifts this sum even if it is not
    // among the samples below.
    QCOMPARE(decimals, 150);
    QCOMPARE(valueType(ConfigKeys::HOMING_SEARCH_TYPE_X), ValueType::Integer);
    QCOMPARE(valueType(ConfigKeys::HOMING_LIMIT_SWITCH_COORD_C), ValueType::Decimal);
    QCOMPARE(valueType(ConfigKeys::FEED_RATE_PERCENT_PER_VOLT), ValueType::Integer);
    // A number outside the table is answered with Integer instead of an error, so valueType()
    // cannot tell whether a key exists; isKey() does that.
    QCOMPARE(valueType(999), ValueType::Integer);
    QCOMPARE(keyName(190), QString("HOMING_SWITCH_PULL_OFF_DISTANCE_X1"));
    QVERIFY(!isKey(7));
}

void TestConfig::parseAnswerLines()
{
    // Ten lines leave four entries. Outer blanks are cut, the text is split at the first "=", and
    // lines without a numeric key or without a value are skipped. The "$110=" line comes after a
    // good one for the same key and must not wipe out its 5000.000.
    const ConfigValues values = parseConfigLines({"  $110=5000.000  ", "$110=", "$abc=1", "ok", "", "$22=1",
                                                  "$22=3", "$32=0 ; comment", "$999=x=y", "[MSG:hi]"});
    QCOMPARE(values.value(110), QString("5000.000"));
    QCOMPARE(values.value(22), QString("3")); // the last line of a key wins
    QCOMPARE(values.value(32), QString("0 ; comment"));
    QCOMPARE(values.value(999), QString("x=y")); // not a key, kept here
    QCOMPARE(values.size(), 4);

    // The caller receives a raw pointer and owns it, hence the unique_ptr. The result is flagged
    // as coming from the controller, which later decides the flag of a change it causes.
    std::unique_ptr<Config> parsed(newParsedConfig({"$0=10.0", "ok"}, nullptr));
    QVERIFY(parsed->isFromController());
    QCOMPARE(parsed->value(0), QString("10.0"));
}

void TestConfig::difference_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::addColumn<bool>("differs");
    QTest::newRow("decimal spelling") << 24 << "100" << "100.000" << false;
    // The two differ by 1e-8, which is under the tolerance of 1e-7 and counts as equal, so
    // rounding noise raises no change.
    QTest::newRow("decimal below 1e-7") << 24 << "1.00000001" << "1.0" << false;
    QTest::newRow("decimal change") << 24 << "100.5" << "100.0" << true;
    QTest::newRow("integer spelling") << 20 << "1" << "01" << false;
    QTest::newRow("integer change") << 20 << "1" << "0" << true;
    // A text that is no integer converts to 0, so "abc" and "0" compare equal although the texts
    // have nothing in common.
    QTest::newRow("integer texts that are no numbers") << 20 << "abc" << "0" << false;
}

void TestConfig::difference()
{
    QFETCH(int, key);
    QFETCH(QString, a);
    QFETCH(QString, b);
    QFETCH(bool, differs);
    testsupport::MessageCapture quiet;
    // The two sides get opposite source flags, so the flag found on the difference shows which
    // side it was taken from.
    Config first(false, nullptr, {{key, a}});
    Config second(true, nullptr, {{key, b}});
    const Config::SPtr diff = Config::difference(first, second);
    QCOMPARE(!diff.isNull(), differs);
    QCOMPARE(first.differsFrom(second), differs);
    if (differs) {
        // The result carries the first side's text, so the argument order matters: for "100.5"
        // against "100.0" it holds "100.5".
        QCOMPARE(diff->values(), ConfigValues({{key, a}}));
        QVERIFY(diff->isFromController()); // the second side's flag
        // The shared pointer owns the difference; a QObject parent would delete the same object a
        // second time.
        QVERIFY(!diff->parent());
    }
}

void TestConfig::differenceIgnoresOneSidedAndUnknownKeys()
{
    // Key 20 is equal, 21 and 22 exist on one side each, and 999 differs but is not a key. If one
    // of these were counted, the result would no longer be null.
    Config a(false, nullptr, {{20, "1"}, {21, "1"}, {999, "5"}});
    Config b(false, nullptr, {{20, "1"}, {22, "3"}, {999, "6"}});
    QVERIFY(Config::difference(a, b).isNull());
}

void TestConfig::scopeEmitsOncePerScope()
{
    Config config(false, nullptr, {{20, "0"}, {21, "0"}, {24, "1.0"}});
    QSignalSpy spy(&config, &Config::changed);
    {
        // The signal is sent when the scope object is destroyed, so the closing brace is part of
        // the test: the count is 0 before it and 1 after it.
        ConfigChangeScope scope(config);
        config.setValue(20, 1);
        config.setValue(21, 1);
        QCOMPARE(spy.count(), 0); // nothing while the scope is open
    }
    QCOMPARE(spy.count(), 1);
    QCOMPARE(lastDifference(spy)->values(), ConfigValues({{20, "1"}, {21, "1"}}));

    { ConfigChangeScope scope(config); }
    QCOMPARE(spy.count(), 1); // no change, no signal

    // Decimal keys are stored with six places, so the text does change, but the comparison is by
    // number and stays silent. Listeners therefore cannot rely on the signal to follow the exact
    // text.
    config.setValue(24, 1.0); // "1.000000" against "1.0": only the spelling changed
    QCOMPARE(spy.count(), 1);
    QCOMPARE(config.value(24), QString("1.000000"));

    config.setValue(24, 2.5); // a single call opens its own scope
    QCOMPARE(spy.count(), 2);
    QCOMPARE(lastDifference(spy)->values(), ConfigValues({{24, "2.500000"}}));
    // Closing a scope must switch notification back on, or later changes would go unreported.
    QVERIFY(config.isNotifyEnabled());
}

void TestConfig::unknownKeys_data()
{
    // A configuration of three keys, all made unknown; then one way of
    // storing a value. Reported: the keys the change signal carries.
    QTest::addColumn<int>("how");
    // The first column picks a case in the switch of unknownKeys(), this one lists the values the
    // signal must carry, and the last the keys still unknown afterwards. An empty map here stands
    // for no signal at all.
    QTest::addColumn<ConfigValues>("reported");
    QTest::addColumn<QList<int>>("stillUnknown");
    // The same text as before: the board may hold anything there, so the
    // write is reported (and goes to the board) all the same.
    QTest::newRow("setValue, same text") << 0 << ConfigValues({{130, "1010.000000"}}) << QList<int>{110, 131};
    QTest::newRow("setValue, new text") << 1 << ConfigValues({{130, "50.000000"}}) << QList<int>{110, 131};
    // Both merged texts equal the held ones, yet both are reported, because the keys were unknown.
    // Key 131 is not in the merged set and stays unknown.
    QTest::newRow("merge of a read") << 2 << ConfigValues({{110, "8000.000"}, {130, "1010.000000"}})
                                     << QList<int>{131};
    // Milling is stored as "0", the text key 32 already had. It is reported only because this row
    // also marks 32 as unknown beforehand.
    QTest::newRow("tool mode written") << 3 << ConfigValues({{32, "0"}}) << QList<int>{110, 130, 131};
    QTest::newRow("nothing stored") << 4 << ConfigValues() << QList<int>{32, 110, 130, 131};
}

void TestConfig::unknownKeys()
{
    QFETCH(int, how);
    QFETCH(ConfigValues, reported);
    QFETCH(QList<int>, stillUnknown);
    Config config(false, nullptr,
                  {{32, "0"}, {110, "8000.000"}, {130, "1010.000000"}, {131, "1200.000000"}});
    QSignalSpy changed(&config, &Config::changed);
    QSignalSpy known(&config, &Config::knownChanged);
    // Key 999 is not held by this configuration. Marking it is accepted but leaves no trace: it
    // does not appear in unknownKeys() at the end.
    config.markUnknown({110, 130, 131, 999});
    if (how == 3 || how == 4)
        config.markUnknown({32});
    QCOMPARE(changed.count(), 0); // the values stay: nothing changed
    // Not an exact count, since rows 3 and 4 mark keys in two calls.
    QVERIFY(known.count() >= 1);
    QVERIFY(!config.isKnown(130));
    QVERIFY(!config.isKnown(999)); // not held: never known
    QCOMPARE(config.value(130), QStringLiteral("1010.000000")); // kept for display
    // but not handed out as a number
    QCOMPARE(config.knownDouble(130), std::optional<double>());
    QCOMPARE(config.doubleValueOr(130, -1.0), -1.0);
    QCOMPARE(config.knownDouble(999), std::optional<double>());
    // Two reasons at once: key 20 is not held and 130 is marked unknown. Neither counts as known.
    QVERIFY(!config.areKnown({20, 130}));
    // Drops the signals caused by marking, so the counts below cover just the storing step. The
    // other spy needs no clearing, as it was found to be empty.
    known.clear();

    switch (how) {
    case 0:
        config.setValue(130, 1010.0);
        break;
    case 1:
        config.setValue(130, 50.0);
        break;
    case 2:
        // The second argument limits the merge to keys already held, which is the case for both
        // here.
        config.merge(Config(true, nullptr, {{110, "8000.000"}, {130, "1010.000000"}}), true);
        break;
    case 3:
        config.setToolMode(controller::Tool::Milling);
        break;
    default:
        break;
    }
    if (reported.isEmpty()) {
        QCOMPARE(changed.count(), 0);
        QCOMPARE(known.count(), 0);
    } else {
        QCOMPARE(changed.count(), 1);
        QCOMPARE(lastDifference(changed)->values(), reported);
        // One knownChanged for the whole step, also when a merge makes two keys known at once.
        QCOMPARE(known.count(), 1);
    }
    // Compared as lists, so the keys must come back in ascending order, as the rows spell them.
    QCOMPARE(config.unknownKeys(), stillUnknown);
    // Goes over all four held keys to show that storing one value does not make its neighbours
    // known. In row 0, key 110 still holds "8000.000" but is handed out as the fallback -1.0. The
    // bool in the loop hides the spy of the same name.
    for (int key : {32, 110, 130, 131}) {
        const bool known = !stillUnknown.contains(key);
        QCOMPARE(config.knownDouble(key).has_value(), known);
        QCOMPARE(config.doubleValueOr(key, -1.0), known ? config.doubleValue(key) : -1.0);
    }
    // A copy is a plain set of values: every key known.
    std::unique_ptr<Config> copy(config.clone());
    QVERIFY(!copy->hasUnknown());
    QVERIFY(copy->areKnown(config.values().keys()));
}

// A change reports, with each value, the one before it and whether that
// was known: a write the board refuses puts the board's value back.
void TestConfig::differenceKeepsTheValueBefore()
{
    Config config(false, nullptr, {{110, "8000.000"}, {130, "1010.000000"}, {131, "1200.000000"}});
    // Only 131 is marked, so the two writes below differ in nothing but whether the old value was
    // known.
    config.markUnknown({131});
    QSignalSpy changed(&config, &Config::changed);
    {
        ConfigChangeScope scope(config);
        config.setValue(130, 50.0);
        config.setValue(131, 60.0);
    }
    QCOMPARE(changed.count(), 1);
    const Config::SPtr difference = lastDifference(changed);
    QCOMPARE(difference->previousValue(130), std::optional<QString>(QStringLiteral("1010.000000")));
    QVERIFY(difference->wasKnown(130));
    // Marking a key unknown keeps its text, so the old text is reported here too; only wasKnown()
    // says that it could not be relied on.
    QCOMPARE(difference->previousValue(131), std::optional<QString>(QStringLiteral("1200.000000")));
    QVERIFY(!difference->wasKnown(131));
    // For a key that did not change there is no previous value, and wasKnown() is false as well. A
    // false from wasKnown() alone therefore does not mean the key was unknown; previousValue() has
    // to be looked at too.
    QCOMPARE(difference->previousValue(110), std::optional<QString>());
    QVERIFY(!difference->wasKnown(110));
}

void TestConfig::nestedScopesReportOnceAtTheOutermost()
{
    Config config(false, nullptr, {{20, "0"}, {21, "0"}});
    QSignalSpy spy(&config, &Config::changed);
    {
        ConfigChangeScope outer(config);
        {
            ConfigChangeScope inner(config);
            config.setValue(20, 1);
        }
        // The inner scope has ended with a change made inside it, but it neither sends the signal
        // nor turns notification back on while the outer one is open.
        QCOMPARE(spy.count(), 0);
        QVERIFY(!config.isNotifyEnabled());
        config.setValue(21, 1);
    }
    QCOMPARE(spy.count(), 1);
    // Both keys are in the one report: the change made under the inner scope is held until the
    // outer one closes.
    QCOMPARE(lastDifference(spy)->count(), 2);
}

void TestConfig::differenceCarriesTheSourceFlag()
{
    Config main(false, nullptr, {{20, "0"}, {32, "0"}});
    QSignalSpy spy(&main, &Config::changed);

    std::unique_ptr<Config> answer(newParsedConfig({"$20=1"}, nullptr));
    // The store itself was built with the flag false, so the true flag in the report comes from
    // the merged answer. Listeners use it to tell a value read from the board from one set by the
    // program.
    main.merge(*answer, true);
    QCOMPARE(spy.count(), 1);
    QVERIFY(lastDifference(spy)->isFromController());

    // The source flag belongs to one change, not to the store: after a merge from the controller,
    // a local edit is reported as local again.
    main.setToolMode(controller::Tool::Lathe);
    QCOMPARE(spy.count(), 2);
    QVERIFY(!lastDifference(spy)->isFromController());
    QCOMPARE(lastDifference(spy)->values(), ConfigValues({{32, "2"}}));
    QCOMPARE(main.toolMode(), controller::Tool::Lathe);
}

void TestConfig::mergeExistingOnly()
{
    Config main(false, nullptr, {{20, "0"}, {21, "1"}});
    Config answer(true, nullptr, {{20, "1"}, {22, "3"}, {999, "7"}});
    main.merge(answer, true);
    QCOMPARE(main.values(), ConfigValues({{20, "1"}, {21, "1"}})); // 21 kept, 22 and 999 left out

    // Without the restriction 22 and 999 are added, which makes four with 20 and 21. Merging does
    // not ask whether 999 is a key, whereas setValue() refuses numbers that are not keys.
    main.merge(answer, false);
    QCOMPARE(main.count(), 4);
    QCOMPARE(main.value(999), QString("7"));
}

void TestConfig::typedGetters()
{
    testsupport::MessageCapture quiet;
    // Some texts are deliberately unusual: 32 holds a mode number that is not recognised, 105 is
    // no number, and keys 101 to 104 and 136 are left out.
    Config config(false, nullptr,
                  {{20, "1"}, {22, "2"}, {32, "7"}, {37, "0"}, {110, "5000.0"}, {111, "3000.0"}, {130, "800.0"},
                   {135, "360.0"}, {350, "1"}, {453, "3"}, {100, "80.5"}, {105, "x"}});
    QVERIFY(config.softLimitsEnable());
    QVERIFY(!config.homingEnabled());
    QVERIFY(config.homingEnabledPerAxis());
    // An unrecognised mode number, here 7, is turned into None and does not throw. A missing key
    // 32 does throw, as missingKeyThrowsOrFallsBack() shows.
    QCOMPARE(config.toolMode(), controller::Tool::None);
    QVERIFY(config.disableSteppersChecked());
    // The smaller and the larger of the rates at keys 110 and 111.
    QCOMPARE(config.minXYRate(), 3000.0);
    QCOMPARE(config.maxXYRate(), 5000.0);
    // The axis index is added to the first key of the group: 130 + 5 gives 135, which holds
    // "360.0".
    QCOMPARE(config.maxTravel(5), 360.0);
    QCOMPARE(config.maxTravel(6), 0.0); // reads nothing: 136 is absent
    // An index outside the axes gives 0.0 without a lookup. A valid index whose key is missing
    // throws instead, so the two cases must stay apart.
    QCOMPARE(config.maxTravel(-1), 0.0);
    QCOMPARE(config.maxRate(7), 0.0);
    QVERIFY(config.isUartExtBoard());
    QVERIFY(!config.isPlasmaThc()); // tool mode is not plasma

    // Axis i is read from key 100 + i. Unlike maxTravel(), a missing or unreadable key gives 0 for
    // that axis and the others are still filled. A caller that divides by a resolution has to
    // check for 0.
    const Vector6D resolutions = config.travelResolutions();
    QCOMPARE(resolutions[0], 80.5f);
    QCOMPARE(resolutions[1], 0.0f); // missing key
    QCOMPARE(resolutions[5], 0.0f); // no number

    config.setToolMode(controller::Tool::Plasma);
    QVERIFY(config.isPlasmaThc());
    // Plasma as the tool mode is not enough: this second setting can switch the answer off again.
    config.setValue(ConfigKeys::PLASMA_MODE, 3);
    QVERIFY(!config.isPlasmaThc());
}

void TestConfig::missingKeyThrowsOrFallsBack()
{
    Config partial(false, nullptr, {{20, "1"}});
    // The typed getters pass on the exception for a key that is not held, so code that runs before
    // the settings have been read must catch it or use the "Or" variants.
    QVERIFY_EXCEPTION_THROWN(partial.toolMode(), std::runtime_error);
    QVERIFY_EXCEPTION_THROWN(partial.stopDelayMs(), std::runtime_error);
    QVERIFY_EXCEPTION_THROWN(partial.maxTravel(0), std::runtime_error);
    try {
        partial.value(32);
        // Reached only if value() returned normally. Without it a missing exception would let the
        // test pass.
        QFAIL("no exception");
    } catch (const std::runtime_error &e) {
        QCOMPARE(QString(e.what()), QString("key does not exist"));
    }
    QCOMPARE(partial.intValueOr(32, -1), -1);
    // The fallback applies only to an absent key; a held one returns its own number.
    QCOMPARE(partial.intValueOr(20, -1), 1);
    QCOMPARE(partial.doubleValueOr(110, 12.5), 12.5);
}

void TestConfig::rotaryAxisMaxRate_data()
{
    QTest::addColumn<int>("bitmap");
    QTest::addColumn<double>("rate");
    // Bit n of the bitmap selects key 110 + n. 8 is bit 3, so the rate comes from 113, which holds
    // 4000.0; 32 is bit 5 and leads to 115 with 6000.0.
    QTest::newRow("A") << 8 << 4000.0;
    QTest::newRow("X") << 1 << 1000.0;
    QTest::newRow("C") << 32 << 6000.0;
    // The fixed rate is used whenever the bitmap does not name exactly one axis: no bit set, two
    // bits as in 24 = 8 + 16, or bit 6, which lies beyond the six axes.
    QTest::newRow("none") << 0 << 5760.0;
    QTest::newRow("A and B") << 24 << 5760.0;
    QTest::newRow("unknown bit") << 64 << 5760.0;
}

void TestConfig::rotaryAxisMaxRate()
{
    QFETCH(int, bitmap);
    QFETCH(double, rate);
    // Each axis has a different rate, so the result shows which key was read.
    Config config(false, nullptr,
                  {{110, "1000.0"}, {111, "2000.0"}, {112, "3000.0"}, {113, "4000.0"}, {114, "5000.0"},
                   {115, "6000.0"}, {376, QString::number(bitmap)}});
    QCOMPARE(config.rotaryAxisMaxRate(), rate);
}

void TestConfig::stopDelayMs_data()
{
    QTest::addColumn<QStringList>("rates");
    QTest::addColumn<QStringList>("accelerations");
    QTest::addColumn<double>("delay");
    // The expected delay is 1000 ms plus the longest stopping time, rate / 60 / acceleration in
    // seconds. X and Y need 6000 / 60 / 500 = 0.2 s, Z needs 3000 / 60 / 200 = 0.25 s, so 1000 +
    // 250 = 1250. The slowest stop comes from Z even though its rate is the lowest.
    QTest::newRow("slowest axis Z") << QStringList{"6000.0", "6000.0", "3000.0"}
                                    << QStringList{"500.0", "500.0", "200.0"} << 1250.0;
    // Axes without a usable acceleration (a board with fewer axes, a value
    // not read yet) must not make the wait infinite or negative.
    QTest::newRow("zero acceleration on Z") << QStringList{"6000.0", "6000.0", "3000.0"}
                                            << QStringList{"500.0", "500.0", "0.0"} << 1200.0;
    // X is negative and Z is zero, so Y alone counts: 1000 + 200 = 1200.
    QTest::newRow("negative acceleration") << QStringList{"6000.0", "6000.0", "3000.0"}
                                           << QStringList{"-500.0", "500.0", "0.0"} << 1200.0;
    // With no usable axis only the fixed 1000 ms remain.
    QTest::newRow("all zero") << QStringList{"0.0", "0.0", "0.0"} << QStringList{"0.0", "0.0", "0.0"} << 1000.0;
}

void TestConfig::stopDelayMs()
{
    QFETCH(QStringList, rates);
    QFETCH(QStringList, accelerations);
    QFETCH(double, delay);
    ConfigValues values;
    for (int i = 0; i < 3; ++i) {
        // Rates go to keys 110 to 112 and accelerations to 120 to 122, paired by axis.
        values.insert(110 + i, rates.at(i));
        values.insert(120 + i, accelerations.at(i));
    }
    Config config(false, nullptr, values);
    QCOMPARE(config.stopDelayMs(), delay);
}

void TestConfig::toCommandsInKeyOrder()
{
    Config config(false, nullptr, {{22, "3"}, {0, "10.0"}});
    // Starts with a leftover text to show that success clears it, so a caller may reuse one string
    // and test it for being empty.
    QString error = "stale";
    QCOMPARE(config.toCommands(&error), QStringList({"$0=10.0", "$22=3"}));
    QVERIFY(error.isEmpty());
}

void TestConfig::writeCheck_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("integer") << 22 << "3" << true;
    QTest::newRow("negative integer") << 362 << "-1" << true;
    // Refused and not rounded, as the board would otherwise receive a value nobody entered.
    QTest::newRow("fraction for an integer key") << 22 << "3.5" << false;
    // A line end inside the value would finish the setting and send the rest as a command of its
    // own.
    QTest::newRow("command injected into an integer") << 22 << "3\n$H" << false;
    QTest::newRow("decimal") << 110 << "5000.000" << true;
    QTest::newRow("decimal without a point") << 110 << "5000" << true;
    QTest::newRow("decimal with a sign") << 27 << "-2.5" << true;
    // Ordinary number parsing would accept this as 10000. The check looks at the spelling, so it
    // cannot be replaced by a plain conversion.
    QTest::newRow("exponent") << 110 << "1e4" << false;
    QTest::newRow("not a number") << 110 << "fast" << false;
    QTest::newRow("empty") << 110 << "" << false;
    // The text is judged as it stands; blanks are not trimmed first.
    QTest::newRow("blank inside") << 20 << "1 " << false;
    // There is no type to check for a number that is not a key, so free text passes. The following
    // rows show what is still refused there: real-time characters and control bytes, which would
    // act on the board wherever they appear in a line.
    QTest::newRow("unknown number, plain text") << 999 << "abc 12" << true;
    QTest::newRow("unknown number, feed hold") << 999 << "ab!c" << false;
    QTest::newRow("unknown number, status request") << 999 << "a?" << false;
    QTest::newRow("unknown number, line end") << 999 << "a\rb" << false;
    QTest::newRow("unknown number, reset byte") << 999 << QString(QChar(0x18)) << false;
    QTest::newRow("unknown number, extended real-time byte") << 999 << QString(QChar(0x85)) << false;
}

void TestConfig::writeCheck()
{
    QFETCH(int, key);
    QFETCH(QString, value);
    QFETCH(bool, accepted);
    QString error;
    const QString command = configCommand(key, value, &error);
    // Exactly one of the two results is filled: a command with no error, or an error naming the
    // key with no command.
    QCOMPARE(error.isEmpty(), accepted);
    QCOMPARE(command.isEmpty(), !accepted);
    // An accepted value is sent unchanged, with no reformatting of its digits.
    if (accepted)
        QCOMPARE(command, QString("$%1=%2").arg(key).arg(value));
    else
        QVERIFY2(error.contains(QString("$%1").arg(key)), qPrintable(error));
}

void TestConfig::toCommandsRefusesAllOnOneBadValue()
{
    testsupport::MessageCapture log;
    // Only the last of three values is bad. The two good ones must not be returned either, since a
    // partial list would leave the board with a mix of old and new settings.
    Config config(false, nullptr, {{0, "10.0"}, {22, "3"}, {110, "5000;$H"}});
    QString error;
    QVERIFY(config.toCommands(&error).isEmpty());
    QVERIFY(error.contains("$110"));
    QVERIFY(config.toCommands().isEmpty()); // also when the caller does not ask why
    QVERIFY(log.contains("Configuration not written"));
}

void TestConfig::setValueFormatsByKeyType_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("asInt");
    QTest::addColumn<QString>("text");
    // The type of the key, not of the argument, decides the text: the int 12000 gets six decimals
    // on key 110, and the double 3.0 loses its point on key 22.
    QTest::newRow("int on decimal key") << 110 << 12000.0 << true << "12000.000000";
    QTest::newRow("double on decimal key") << 11 << 0.002 << false << "0.002000";
    QTest::newRow("int on integer key") << 362 << -1.0 << true << "-1";
    QTest::newRow("whole double on integer key") << 22 << 3.0 << false << "3";
}

void TestConfig::setValueFormatsByKeyType()
{
    QFETCH(int, key);
    QFETCH(double, value);
    QFETCH(bool, asInt);
    QFETCH(QString, text);
    // Starts empty, so this also shows that setValue() adds a key that was not held, provided it
    // is a valid one.
    Config config;
    // The two branches call different overloads, one taking an int and one a double; the cast is
    // what selects the first.
    QVERIFY(asInt ? config.setValue(key, int(value)) : config.setValue(key, value));
    QCOMPARE(config.value(key), text);
}

void TestConfig::setValueRefusesBadNumbers()
{
    testsupport::MessageCapture log;
    Config config(false, nullptr, {{22, "1"}, {110, "1.0"}});
    QSignalSpy spy(&config, &Config::changed);
    // An integer key takes a double only if it is whole. 2.5 is turned down, not rounded, and the
    // caller learns it from the return value alone.
    QVERIFY(!config.setValue(22, 2.5));
    QVERIFY(!config.setValue(110, std::nan("")));
    QVERIFY(!config.setValue(110, HUGE_VAL));
    QVERIFY(!config.setValue(7, 1)); // not a key
    // A refused call leaves neither a changed value nor a new key, and sends no signal.
    QCOMPARE(config.values(), ConfigValues({{22, "1"}, {110, "1.0"}}));
    QCOMPARE(spy.count(), 0);
}

void TestConfig::throwingListenerDoesNotEscapeTheScope()
{
    testsupport::MessageCapture log;
    Config config(false, nullptr, {{20, "0"}});
    // The lambda is called directly from the emission, so its exception travels back into the code
    // that closes the scope.
    connect(&config, &Config::changed, this, [](const Config::SPtr &) { throw std::runtime_error("key does not exist"); });
    config.setValue(20, 1); // would terminate the program if the exception left the scope's destructor
    QCOMPARE(config.value(20), QString("1"));
    // The failure must not skip the clean-up: the value stays stored and notification is on again
    // for the next change.
    QVERIFY(config.isNotifyEnabled());
    QVERIFY(log.contains("A configuration listener failed"));
}

void TestConfig::dumpAndValueWarnings()
{
    testsupport::MessageCapture log;
    Config config(false, nullptr, {{0, "10.0"}, {999, "1"}});
    config.dump();
    QVERIFY(log.contains("[config] Config start: "));
    // The inner quotes are in the expected text because QDebug puts them around strings.
    QVERIFY(log.contains("\"STEP_PULSE_TIME(0): \" \"10.0\""));
    QVERIFY(log.contains("\"UNKNOWN_CONFIG_KEY(999): \" \"1\""));
    QVERIFY(log.contains("[config] Config end"));

    // The result is 0, not 3: a fraction is not cut down to its whole part. Only the warning
    // separates this from a real 0.
    QCOMPARE(toInt("3.5"), 0);
    QVERIFY(log.contains("[config_value] Config variable is not int \"3.5\""));
    // The number is used, but a decimal text without a point is still warned about.
    // configCommand() accepts the same spelling for writing.
    QCOMPARE(toDouble("7"), 7.0);
    QVERIFY(log.contains("[config_value] Config variable is not double \"7\""));
}

void TestConfig::uneditedFieldsKeepTheBoardsText_data()
{
    // What an editor wrote, what the board holds, what the editor writes
    // when nothing is edited; the board's texts that stay.
    QTest::addColumn<ConfigValues>("written");
    QTest::addColumn<ConfigValues>("board");
    QTest::addColumn<ConfigValues>("unedited");
    QTest::addColumn<ConfigValues>("kept");

    // A field that rounds $110=500.0004 to three decimals writes it back
    // rounded: unedited, the board keeps its own text.
    QTest::newRow("rounded, not edited") << ConfigValues{{110, "500.000000"}} << ConfigValues{{110, "500.0004"}}
                                         << ConfigValues{{110, "500.000000"}} << ConfigValues{{110, "500.0004"}};
    // The written text differs from what the editor would write unedited, so it counts as an edit
    // and the board's text is not kept.
    QTest::newRow("edited") << ConfigValues{{110, "600.000000"}} << ConfigValues{{110, "500.0004"}}
                            << ConfigValues{{110, "500.000000"}} << ConfigValues{};
    QTest::newRow("written as the board holds it") << ConfigValues{{1, "25"}} << ConfigValues{{1, "25"}}
                                                   << ConfigValues{{1, "25"}} << ConfigValues{};
    QTest::newRow("key the board lacks") << ConfigValues{{2, "0"}} << ConfigValues{} << ConfigValues{{2, "0"}}
                                         << ConfigValues{};
    // With no unedited text to compare against, the write is taken as intended and nothing is
    // kept.
    QTest::newRow("key the editor does not write unedited")
        << ConfigValues{{3, "1"}} << ConfigValues{{3, "0"}} << ConfigValues{} << ConfigValues{};
}

void TestConfig::uneditedFieldsKeepTheBoardsText()
{
    QFETCH(ConfigValues, written);
    QFETCH(ConfigValues, board);
    QFETCH(ConfigValues, unedited);
    QFETCH(ConfigValues, kept);
    // A board text is returned only if the written text equals the unedited one and the board
    // spells it differently. Comparing written with board directly would take 500.000000 against
    // 500.0004 for an edit.
    QCOMPARE(uneditedBoardValues(written, board, unedited), kept);
}

// The include of the .moc file has to stay below the class: Q_OBJECT is used in a .cpp, so the
// generated meta-object code is compiled in here.
QCNC_TEST(TestConfig)
#include "TestConfig.moc"
