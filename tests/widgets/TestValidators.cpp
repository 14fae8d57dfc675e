/*
 * Runs three text validators over tables of entries and checks the state they return, plus the
 * parsed number and the relative flag for RelativeDoubleValidator. The table tests build a fresh
 * validator per row and call validate() directly with a text and a cursor position. One further
 * test keeps a single validator through several entries, the first typed into a QLineEdit, to show
 * what it remembers between calls. The C and German locales supply the point and the comma as
 * decimal separator.
 */
#include "tests/support/TestRegistry.h"
#include "widgets/DoubleValidator.h"
#include "widgets/IPValidator.h"
#include "widgets/RelativeDoubleValidator.h"

#include <QLineEdit>
#include <QTest>

// Needed for the state columns, which store the enum in the test data.
Q_DECLARE_METATYPE(QValidator::State)

class TestValidators : public QObject
{
    Q_OBJECT
private slots:
    void relativeEntries_data();
    void relativeEntries();
    void relativeEntriesUseTheLocaleSeparatorOnly_data();
    void relativeEntriesUseTheLocaleSeparatorOnly();
    void relativeValueSurvivesInvalidText();
    void decimalSeparators_data();
    void decimalSeparators();
    void addresses_data();
    void addresses();
};

// A leading plus marks a relative step, and brackets after it allow a negative one. Text that can
// still grow into such an entry is Intermediate, and the relative flag stays false until the entry
// is complete.
void TestValidators::relativeEntries_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QValidator::State>("state");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<double>("value");

    const auto I = QValidator::Intermediate;
    const auto A = QValidator::Acceptable;
    const auto X = QValidator::Invalid;
    // value is checked only for Acceptable rows.
    QTest::newRow("empty") << "" << I << false << 0.0;
    QTest::newRow("plus") << "+" << I << false << 0.0;
    QTest::newRow("minus") << "-" << I << false << 0.0;
    QTest::newRow("open bracket") << "+(" << I << false << 0.0;
    QTest::newRow("open bracket minus") << "+(-" << I << false << 0.0;
    QTest::newRow("absolute") << "12.5" << A << false << 12.5;
    // A bare minus belongs to an absolute number; a step of -5 has to be written as +(-5).
    QTest::newRow("negative absolute") << "-7" << A << false << -7.0;
    QTest::newRow("relative") << "+5" << A << true << 5.0;
    QTest::newRow("bracketed relative") << "+(5)" << A << true << 5.0;
    QTest::newRow("negative relative") << "+(-5)" << A << true << -5.0;
    // Adding the bracket would complete this entry, so it must stay editable.
    QTest::newRow("missing close") << "+(5" << I << false << 0.0;
    QTest::newRow("text after close") << "+(5)x" << X << false << 0.0;
    // Closed brackets without a number are refused outright, unlike the open "+(" above.
    QTest::newRow("empty brackets") << "+()" << X << false << 0.0;
    QTest::newRow("letters inside") << "+(abc)" << X << false << 0.0;
    // Beyond the limit of 1000 the answer is Invalid and not Intermediate, so a line edit refuses
    // the digit that crosses it.
    QTest::newRow("out of range") << "2000" << X << false << 0.0;
    QTest::newRow("bracketed out of range") << "+(2000)" << X << false << 0.0;
    // Four decimals, one more than the validator below allows.
    QTest::newRow("too many decimals") << "1.2345" << X << false << 0.0;
    QTest::newRow("letters") << "abc" << X << false << 0.0;
}

void TestValidators::relativeEntries()
{
    QFETCH(QString, text);
    QFETCH(QValidator::State, state);
    QFETCH(bool, relative);
    QFETCH(double, value);

    RelativeDoubleValidator validator(-1000, 1000, 3);
    validator.setLocale(QLocale::c());
    QString input = text;
    int pos = input.size();
    QCOMPARE(validator.validate(input, pos), state);
    // validate() gets text and cursor by reference and could rewrite them. Both must come back
    // unchanged, so the entry stays as the user typed it.
    QCOMPARE(input, text);
    QCOMPARE(pos, text.size());
    QCOMPARE(validator.isRelative(), relative);
    if (state == QValidator::Acceptable)
        QCOMPARE(validator.value(), value);
}

void TestValidators::relativeEntriesUseTheLocaleSeparatorOnly_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QValidator::State>("state");
    QTest::addColumn<bool>("relative");
    QTest::addColumn<double>("value");

    // The entry is read back through the locale, so only its separator may
    // pass: a comma let through in a point locale would read as another
    // number (or none) and set a wrong work coordinate.
    const QLocale point = QLocale::c();
    const QLocale comma(QLocale::German, QLocale::Germany);
    const auto A = QValidator::Acceptable;
    const auto X = QValidator::Invalid;
    QTest::newRow("comma in point locale") << point << "12,5" << X << false << 0.0;
    // The comma is the group separator of the C locale, and it is refused in that role as well.
    QTest::newRow("comma group in point locale") << point << "1,250" << X << false << 0.0;
    QTest::newRow("bracketed comma in point locale") << point << "+(-1,5)" << X << false << 0.0;
    QTest::newRow("comma in comma locale") << comma << "12,5" << A << false << 12.5;
    QTest::newRow("relative comma in comma locale") << comma << "+1,5" << A << true << 1.5;
    QTest::newRow("bracketed comma in comma locale") << comma << "+(-1,5)" << A << true << -1.5;
    // The point groups digits in German, so it must not be taken for a decimal separator or
    // skipped.
    QTest::newRow("point in comma locale") << comma << "12.5" << X << false << 0.0;
}

void TestValidators::relativeEntriesUseTheLocaleSeparatorOnly()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(QValidator::State, state);
    QFETCH(bool, relative);
    QFETCH(double, value);

    RelativeDoubleValidator validator(-1000, 1000, 3);
    // Has to come before validate(), since the locale decides which separator passes.
    validator.setLocale(locale);
    QString input = text;
    int pos = input.size();
    QCOMPARE(validator.validate(input, pos), state);
    QCOMPARE(validator.isRelative(), relative);
    if (state == QValidator::Acceptable)
        QCOMPARE(validator.value(), value);
}

void TestValidators::relativeValueSurvivesInvalidText()
{
    RelativeDoubleValidator validator(-1000, 1000, 3);
    validator.setLocale(QLocale::c());
    QLineEdit edit;
    edit.setValidator(&validator);
    // The line edit validates after each key and rejects one that makes the text Invalid, so "+",
    // "+(", "+(-" and "+(-4" must all be let through on the way to the full entry.
    QTest::keyClicks(&edit, QStringLiteral("+(-4)"));
    QVERIFY(validator.isRelative());
    QCOMPARE(validator.value(), -4.0);

    QString text = QStringLiteral("12.5");
    int pos = 0;
    // An accepted absolute entry turns the relative flag off and sets the value to 12.5.
    validator.validate(text, pos);
    text = QStringLiteral("abc");
    QCOMPARE(validator.validate(text, pos), QValidator::Invalid);
    QVERIFY(!validator.isRelative());
    // The refused text must not reset the value, so the last accepted number is still there.
    QCOMPARE(validator.value(), 12.5);
    // The relative step is kept apart from the absolute value.
    QCOMPARE(validator.relativeValue(), -4.0);
}

// Unlike the relative validator, this one takes point and comma as decimal separator in both
// locales.
void TestValidators::decimalSeparators_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QValidator::State>("state");
    const QLocale point = QLocale::c();
    const QLocale comma(QLocale::German, QLocale::Germany);
    QTest::newRow("point in point locale") << point << "1.5" << QValidator::Acceptable;
    QTest::newRow("comma in point locale") << point << "1,5" << QValidator::Acceptable;
    QTest::newRow("point in comma locale") << comma << "1.5" << QValidator::Acceptable;
    QTest::newRow("comma in comma locale") << comma << "1,5" << QValidator::Acceptable;
    // The comma counts as a decimal separator and not as grouping, so this has three decimals
    // where two are allowed.
    QTest::newRow("three decimals") << point << "1,555" << QValidator::Invalid;
    // One separator per number is the limit, even when the two differ.
    QTest::newRow("two separators") << comma << "1.5,5" << QValidator::Invalid;
}

void TestValidators::decimalSeparators()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, text);
    QFETCH(QValidator::State, state);
    // The range is 0 to 100 with at most two decimals.
    DoubleValidator validator(0, 100, 2);
    validator.setLocale(locale);
    QString input = text;
    int pos = 0;
    QCOMPARE(validator.validate(input, pos), state);
    QCOMPARE(input, text); // the typed character stays in the field
}

// An address needs exactly four numbers from 0 to 255. Text that can still become one is
// Intermediate.
void TestValidators::addresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QValidator::State>("state");
    QTest::newRow("private") << "192.168.0.1" << QValidator::Acceptable;
    QTest::newRow("255 octet") << "10.0.0.255" << QValidator::Acceptable;
    // Padding to three digits is allowed, as the value is still 7.
    QTest::newRow("leading zeros") << "007.0.0.0" << QValidator::Acceptable;
    // One above the highest octet, so it is refused even though the rest of the address is
    // complete.
    QTest::newRow("256") << "256.1.1.1" << QValidator::Invalid;
    QTest::newRow("five octets") << "1.2.3.4.5" << QValidator::Invalid;
    // Two octets and a dot can still grow to four, so typing may go on.
    QTest::newRow("partial") << "192.168." << QValidator::Intermediate;
    QTest::newRow("letters") << "a.b.c.d" << QValidator::Invalid;
}

void TestValidators::addresses()
{
    QFETCH(QString, text);
    QFETCH(QValidator::State, state);
    IPValidator validator;
    int pos = 0;
    // text is the local copy made by QFETCH, so validate() can take it by reference without
    // touching the table.
    QCOMPARE(validator.validate(text, pos), state);
}

QCNC_TEST(TestValidators)
#include "TestValidators.moc"
