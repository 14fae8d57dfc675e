/*
 * Checks how per-axis values turn into comma-separated text and back, and how the whole-number
 * getters read them, with no board or database involved. The two list tests take their rows from
 * data functions and set the process-wide default locale before they convert, because the comma is
 * both the list separator and the German decimal sign. The getter test works on profiles held in
 * memory.
 */
#include "nodes/WorkProfile.h"
#include "nodes/WorkProfileSettings.h"
#include "tests/support/TestRegistry.h"

#include <QLocale>
#include <QTest>

using Values = WorkProfile::Values;

Q_DECLARE_METATYPE(WorkProfile::Values)

// The record's whole-number reading and the value lists of its table.
class TestWorkProfile : public QObject
{
    Q_OBJECT
private slots:
    // Runs after each data row, so a row that stops early at a failed comparison leaves no German
    // default to the next test.
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void valueListsAreWrittenInFull_data();
    void valueListsAreWrittenInFull();
    void valueListsAreRead_data();
    void valueListsAreRead();
    void gettersTruncateAndLookUpByLetter();
};

void TestWorkProfile::valueListsAreWrittenInFull_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<Values>("values");
    QTest::addColumn<QString>("text");
    QTest::addColumn<Values>("readBack");
    const Values six{{0, 5000}, {1, 5000}, {2, 3000}, {3, 1000}, {4, 1000}, {5, 1000}};
    for (const char *locale : {"C", "de_DE"}) {
        // The spelled-out return type makes the result an owned QByteArray even where operator+
        // yields a lazy builder that refers to temporaries.
        const auto tag = [locale](const char *name) -> QByteArray { return QByteArray(locale) + ": " + name; };
        const QString name = QString::fromLatin1(locale);
        QTest::newRow(tag("six axes").constData()) << name << six << "5000,5000,3000,1000,1000,1000" << six;
        QTest::newRow(tag("fraction").constData())
            << name << Values{{0, 0.25}, {1, 12.5}} << "0.25,12.5" << Values{{0, 0.25}, {1, 12.5}};
        // Six significant digits in the default number format would give "1e+06" here, and 1234567
        // below would come out as "1.23457e+06".
        QTest::newRow(tag("a million, no exponent").constData())
            << name << Values{{0, 1000000}} << "1000000" << Values{{0, 1000000}};
        QTest::newRow(tag("seven digits kept").constData())
            << name << Values{{0, 1234567}} << "1234567" << Values{{0, 1234567}};
        QTest::newRow(tag("no axes").constData()) << name << Values{} << "" << Values{};
    }
}

void TestWorkProfile::valueListsAreWrittenInFull()
{
    QFETCH(QString, locale);
    QFETCH(Values, values);
    QFETCH(QString, text);
    QFETCH(Values, readBack);
    QLocale::setDefault(QLocale(locale));
    QCOMPARE(WorkProfileSettings::joinValues(values), text);
    QCOMPARE(WorkProfileSettings::parseValues(text), readBack);
}

void TestWorkProfile::valueListsAreRead_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Values>("values");
    QTest::newRow("three axes") << "5000,5000,3000" << Values{{0, 5000}, {1, 5000}, {2, 3000}};
    // The dropped piece takes up no axis: 3000 moves up to axis 1 and 100 to axis 2.
    QTest::newRow("empty piece dropped, not read as 0")
        << "5000,,3000,100" << Values{{0, 5000}, {1, 3000}, {2, 100}};
    QTest::newRow("pieces beyond six ignored")
        << "1,2,3,4,5,6,7" << Values{{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}};
    QTest::newRow("not a number reads 0") << "abc,2.5" << Values{{0, 0}, {1, 2.5}};
    // Split at the comma, the pieces are "1" and "5;2"; the second is no number, so axis 1 is
    // present with 0.
    QTest::newRow("a comma decimal is not a number") << "1,5;2" << Values{{0, 1}, {1, 0}};
    QTest::newRow("one axis") << "700" << Values{{0, 700}};
    QTest::newRow("only commas") << ",," << Values{};
}

void TestWorkProfile::valueListsAreRead()
{
    QFETCH(QString, text);
    QFETCH(Values, values);
    // A reading by the default locale would take the dot of "2.5" for a group separator, so that
    // row shows the parser ignores it.
    QLocale::setDefault(QLocale(QLocale::German));
    QCOMPARE(WorkProfileSettings::parseValues(text), values);
}

void TestWorkProfile::gettersTruncateAndLookUpByLetter()
{
    WorkProfile profile;
    QCOMPARE(profile.maxAxisRate(), 0.0);
    // Truncation goes toward zero: 1234.7 reads 1234, and -0.5 reads 0 rather than -1. Axis 3 has
    // no entry and also reads 0.
    profile.setMaxRates({{0, 1234.7}, {1, 1000}, {2, -0.5}});
    profile.setAccelerations({{0, 99.9}});
    QCOMPARE(profile.maxRate(0), 1234);
    QCOMPARE(profile.maxRate(2), 0);
    QCOMPARE(profile.maxRate(3), 0);
    // The largest rate is returned as a real number, so the fraction that maxRate(0) cuts off is
    // still here.
    QCOMPARE(profile.maxAxisRate(), 1234.7);
    QCOMPARE(profile.acceleration(0), 99);
    QCOMPARE(profile.acceleration(1), 0);
    QCOMPARE(profile.maxRate(QStringLiteral("X")), 1234);
    QCOMPARE(profile.maxRate(QStringLiteral("Y")), 1000);
    // The letter must match exactly: lower case, two letters and an empty name find no axis and
    // read 0.
    QCOMPARE(profile.maxRate(QStringLiteral("x")), 0);
    QCOMPARE(profile.maxRate(QStringLiteral("XY")), 0);
    QCOMPARE(profile.maxRate(QString()), 0);
    // The smaller of X and Y.
    profile.setMaxRate(0, 3000);
    profile.setMaxRate(1, 2500);
    QCOMPARE(profile.xyMaxRate(), 2500);
    // Absent axes are not filled.
    QCOMPARE(profile.maxRates().keys(), (QList<int>{0, 1, 2}));

    // The maximum never falls below 0: with -5 and -1 the answer is 0, not -1.
    WorkProfile negative;
    negative.setMaxRates({{0, -5}, {1, -1}});
    QCOMPARE(negative.maxAxisRate(), 0.0);
}

QCNC_TEST(TestWorkProfile)
#include "TestWorkProfile.moc"
