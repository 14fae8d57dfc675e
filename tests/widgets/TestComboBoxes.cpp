/*
 * Tests the two combo box classes and the helpers that turn a box into a list of strings and back.
 * One class is used as a history of typed lines and with a placeholder; the other holds numbers,
 * steps through them by keys or calls and takes in one typed value. In the string lists an empty
 * string stands for a separator, and the entry after it is the typed one. The boxes are never
 * shown: key clicks go straight to the widget, and its looks are compared through grabbed images.
 */
#include "tests/support/TestRegistry.h"
#include "widgets/ComboBox.h"
#include "widgets/ComboBoxKey.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

class TestComboBoxes : public QObject
{
    Q_OBJECT
private slots:
    void returnMakesRoomForTypedLine();
    void keypadEnterReportsWithoutMakingRoom();
    void pushCurrentToHistory();
    void placeholderWhileNothingSelected();
    void currentNumber_data();
    void currentNumber();
    void stepping_data();
    void stepping();
    void steppingFromSetText();
    void typedValueBecomesTheOneCustomItem();
    void keysWhenNotEditable();
    void itemListRoundTrip();
    void sizeHintIsWider();
};

namespace {
// Lets the checks pass a box by reference; separators come out as empty strings.
QStringList texts(const QComboBox &combo)
{
    return comboItems(&combo);
}
} // namespace

void TestComboBoxes::returnMakesRoomForTypedLine()
{
    ComboBox combo;
    combo.setEditable(true);
    combo.setHistoryMode(true);
    // The list is full from the start. QComboBox inserts nothing into a full list, so Return first
    // has to drop the last entry, "a", before the typed line can go on top.
    combo.setMaxCount(3);
    combo.setInsertPolicy(QComboBox::InsertAtTop);
    combo.addItems({QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")});
    QSignalSpy returns(&combo, &ComboBox::returnPressed);
    combo.lineEdit()->setText(QStringLiteral("G0 X1"));
    QTest::keyClick(&combo, Qt::Key_Return);
    QCOMPARE(returns.count(), 1);
    QCOMPARE(texts(combo), QStringList({QStringLiteral("G0 X1"), QStringLiteral("c"), QStringLiteral("b")}));
}

void TestComboBoxes::keypadEnterReportsWithoutMakingRoom()
{
    ComboBox combo;
    combo.setEditable(true);
    combo.setHistoryMode(true);
    combo.setMaxCount(3);
    combo.setInsertPolicy(QComboBox::InsertAtTop);
    combo.addItems({QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")});
    QSignalSpy returns(&combo, &ComboBox::returnPressed);
    combo.lineEdit()->setText(QStringLiteral("G0 X1"));
    // The modifier marks the key as the keypad's. The signal is still sent once, but no entry is
    // dropped.
    QTest::keyClick(&combo, Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(returns.count(), 1);
    // A full list without room takes nothing new.
    QCOMPARE(texts(combo), QStringList({QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")}));
}

void TestComboBoxes::pushCurrentToHistory()
{
    ComboBox combo;
    combo.setEditable(true);
    combo.setHistoryMode(true);
    combo.setMaxCount(3);
    combo.addItems({QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")});
    combo.setCurrentIndex(1);
    combo.pushCurrentToHistory();
    // The chosen "b" is put on top and "a" falls off the end. The older "b" stays, as pushing does
    // not remove duplicates.
    QCOMPARE(texts(combo), QStringList({QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("b")}));
    // Nothing is selected afterwards and the text is empty, ready for the next line.
    QCOMPARE(combo.currentIndex(), -1);
    QCOMPARE(combo.currentText(), QString());
}

void TestComboBoxes::placeholderWhileNothingSelected()
{
    ComboBox combo;
    combo.addItems({QStringLiteral("T1"), QStringLiteral("T2")});
    // A fixed size keeps the grabbed images comparable; the reference box below gets the same one.
    combo.resize(200, 30);
    combo.setCurrentIndex(-1);
    const QImage plain = combo.grab().toImage();
    combo.setPlaceholderText(QStringLiteral("Choose a tool"));
    QCOMPARE(combo.grab().toImage(), plain); // not shown until asked
    combo.setPlaceholderShown(true);
    const QImage placeholder = combo.grab().toImage();
    QVERIFY(placeholder != plain);
    QFont big = combo.font();
    big.setPointSize(big.pointSize() * 2);
    combo.setPlaceholderFont(big);
    QVERIFY(combo.grab().toImage() != placeholder);
    combo.setCurrentIndex(0);
    // A box that never had a placeholder. Its first item is selected by adding it, so it should
    // look just like the box above.
    ComboBox reference;
    reference.addItems({QStringLiteral("T1"), QStringLiteral("T2")});
    reference.resize(200, 30);
    QCOMPARE(combo.grab().toImage(), reference.grab().toImage()); // a selected item shows as usual
}

void TestComboBoxes::currentNumber_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::newRow("comma") << "0,5" << 0.5;
    QTest::newRow("point") << "0.5" << 0.5;
    QTest::newRow("integer") << "100" << 100.0;
    // Text that is no number gives 0, as an empty entry does.
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("text") << "fast" << 0.0;
}

void TestComboBoxes::currentNumber()
{
    QFETCH(QString, text);
    QFETCH(double, number);
    ComboBoxKey combo;
    // The first item added to an empty box becomes the current one, so there is no need to select
    // it.
    combo.addItem(text);
    QCOMPARE(combo.currentNumber(), number);
}

void TestComboBoxes::stepping_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("forward");
    QTest::addColumn<int>("end");
    // Index 3 is the separator, so a step forward from 2 lands on 4, and a step back from 4 on 2.
    const QStringList withCustom{"1", "5", "10", "", "7"};
    QTest::newRow("next skips separator") << withCustom << 2 << true << 4;
    QTest::newRow("previous skips separator") << withCustom << 4 << false << 2;
    QTest::newRow("next stays on last") << withCustom << 4 << true << 4;
    QTest::newRow("previous stays on first") << withCustom << 0 << false << 0;
    // Lists whose ends are separators: stepping must end there.
    QTest::newRow("next before trailing separators") << QStringList{"1", "5", "", ""} << 1 << true << 1;
    QTest::newRow("previous after leading separators") << QStringList{"", "", "1", "5"} << 2 << false << 2;
    // With no entries there is no index to go to, and -1 has to stay -1.
    QTest::newRow("empty list") << QStringList() << -1 << true << -1;
}

void TestComboBoxes::stepping()
{
    QFETCH(QStringList, items);
    QFETCH(int, start);
    QFETCH(bool, forward);
    QFETCH(int, end);
    ComboBoxKey combo;
    setComboItems(&combo, items);
    combo.setCurrentIndex(start);
    if (forward)
        combo.selectNextItem();
    else
        combo.selectPreviousItem();
    QCOMPARE(combo.currentIndex(), end);
}

void TestComboBoxes::steppingFromSetText()
{
    // An editable box given its text (as the settings load it) keeps its old
    // index; the step goes from the entry that shows the text.
    ComboBoxKey combo;
    combo.setEditable(true);
    setComboItems(&combo, {QStringLiteral("100"), QStringLiteral("500"), QStringLiteral("1000"), QStringLiteral("2000")});
    // In an editable box this changes the text alone, and the index stays at 0. The step starts
    // from "1000" at index 2 and gives "500"; from index 0 it would have stayed at "100".
    combo.setCurrentText(QStringLiteral("1000"));
    combo.selectPreviousItem();
    QCOMPARE(combo.currentText(), QStringLiteral("500"));
    combo.setCurrentText(QStringLiteral("1000"));
    combo.selectNextItem();
    QCOMPARE(combo.currentText(), QStringLiteral("2000"));
    // A typed text that no entry shows steps from the selected entry.
    combo.setCurrentText(QStringLiteral("750"));
    // The last step left index 3 selected, so going back gives index 2, "1000".
    combo.selectPreviousItem();
    QCOMPARE(combo.currentText(), QStringLiteral("1000"));
}

void TestComboBoxes::typedValueBecomesTheOneCustomItem()
{
    ComboBoxKey combo;
    combo.addItems({QStringLiteral("1"), QStringLiteral("5"), QStringLiteral("10")});
    combo.setEditable(true);
    // Keeps QComboBox from inserting the typed text itself; the box adds it when edit mode ends.
    combo.setInsertPolicy(QComboBox::NoInsert);
    combo.lineEdit()->setText(QStringLiteral("7"));
    combo.setEditable(false);
    QCOMPARE(texts(combo), QStringList({"1", "5", "10", "", "7"}));
    QCOMPARE(combo.currentIndex(), 4);
    // The mark in the user role tells the typed entry from the presets. By the second round "8"
    // has replaced "7", so the list does not grow.
    QCOMPARE(combo.itemData(4, Qt::UserRole), QVariant(1));

    combo.setEditable(true);
    combo.lineEdit()->setText(QStringLiteral("8"));
    combo.setEditable(false);
    QCOMPARE(texts(combo), QStringList({"1", "5", "10", "", "8"}));
    QCOMPARE(combo.currentText(), QStringLiteral("8"));

    // Leaving edit mode on a chosen preset adds nothing.
    combo.setEditable(true);
    // Choosing an entry also puts its text in the line edit, so "5" is found among the presets and
    // the custom "8" stays.
    combo.setCurrentIndex(1);
    combo.setEditable(false);
    QCOMPARE(texts(combo), QStringList({"1", "5", "10", "", "8"}));
}

void TestComboBoxes::keysWhenNotEditable()
{
    ComboBoxKey combo;
    combo.addItems({QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("100")});
    combo.setCurrentIndex(0);
    QTest::keyClick(&combo, Qt::Key_Down);
    QCOMPARE(combo.currentIndex(), 1);
    // A plain QComboBox would take these keys as a search or a jump through the list. Here the
    // index has to stay at 1, and only the arrows move it.
    QTest::keyClick(&combo, Qt::Key_1); // no search by typing
    QTest::keyClick(&combo, Qt::Key_PageDown);
    QTest::keyClick(&combo, Qt::Key_End);
    QCOMPARE(combo.currentIndex(), 1);
    QTest::keyClick(&combo, Qt::Key_Up);
    QCOMPARE(combo.currentIndex(), 0);
}

void TestComboBoxes::itemListRoundTrip()
{
    ComboBoxKey combo;
    const QStringList list{"1", "5", "10", "", "7"};
    setComboItems(&combo, list);
    QCOMPARE(comboItems(&combo), list);
    QVERIFY(!combo.itemData(2, Qt::UserRole).isValid());
    // Filling a box from a list also sets the mark on the entry behind the separator, as typing
    // the value does.
    QCOMPARE(combo.itemData(4, Qt::UserRole), QVariant(1));
    // An empty list is ignored and does not clear the box.
    setComboItems(&combo, QStringList());
    QCOMPARE(comboItems(&combo), list);
}

void TestComboBoxes::sizeHintIsWider()
{
    ComboBoxKey key;
    QComboBox plain;
    key.addItem(QStringLiteral("1000"));
    plain.addItem(QStringLiteral("1000"));
    // Both boxes hold the same text, so the difference is just the 4 pixels of extra width.
    QCOMPARE(key.sizeHint(), plain.sizeHint() + QSize(4, 0));
}

QCNC_TEST(TestComboBoxes)
#include "TestComboBoxes.moc"
