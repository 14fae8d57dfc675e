/*
 * Checks a lamp label and a sliding switch that both carry an id and take a state only when the id
 * given matches, which setState reports by its result. The lamp tests cover colours, shown text,
 * size and painted pixels. The switch tests separate a click, which only emits a signal, from the
 * calls that change the checked state. The knob slides on the event loop, so its offset is waited
 * for, while the checked state is read at once.
 */
#include "tests/support/TestRegistry.h"
#include "widgets/LabelIndicator.h"
#include "widgets/ToggleSwitch.h"

#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

class TestIndicators : public QObject
{
    Q_OBJECT
private slots:
    void lampStates_data();
    void lampStates();
    void lampShapes_data();
    void lampShapes();
    void lampPaintsItsFill();
    void switchClickLeavesStateToOwner();
    void switchStateByIdAndText_data();
    void switchStateByIdAndText();
    void switchTurnsBackMidSlide();
};

// With a matching id, the lamp lights when the text is not empty or keepText is set, and goes dark
// only when neither holds. keepText also decides what is shown: the lamp's own label, or the text
// given, even an empty one.
void TestIndicators::lampStates_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("keepText");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("lit");
    QTest::addColumn<QString>("shown");
    // The lamp has id 4, label "X1" and is dark.
    QTest::newRow("other id") << 5 << "1" << false << false << false << "X1";
    QTest::newRow("value lights and shows") << 4 << "1" << false << true << true << "1";
    QTest::newRow("value with own label") << 4 << "1" << true << true << true << "X1";
    QTest::newRow("empty keeps label lit") << 4 << "" << true << true << true << "X1";
    QTest::newRow("empty darkens and clears") << 4 << "" << false << true << false << "";
}

void TestIndicators::lampStates()
{
    QFETCH(int, id);
    QFETCH(QString, text);
    QFETCH(bool, keepText);
    QFETCH(bool, taken);
    QFETCH(bool, lit);
    QFETCH(QString, shown);

    LabelIndicator lamp(nullptr, 4, 30, 15, QStringLiteral("X1"));
    lamp.setColor(Qt::green, LabelIndicator::Active);
    lamp.setColor(Qt::darkGray, LabelIndicator::Inactive);
    lamp.setColor(Qt::blue, 7); // ignored role
    QCOMPARE(lamp.fillColor(), QColor(Qt::gray)); // colours are taken at the next state, not at once
    // Brings the inactive colour into use. Without it the row with the other id would still find
    // the initial gray instead of dark gray.
    lamp.setInactive();
    QCOMPARE(lamp.setState(id, text, keepText), taken);
    QCOMPARE(lamp.fillColor(), lit ? QColor(Qt::green) : QColor(Qt::darkGray));
    QCOMPARE(lamp.text(), shown);
}

void TestIndicators::lampShapes_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("radius");
    // The height is 30 in both rows, so a width of 30 with radius 15 makes a circle, and 60 with
    // radius 10 a rounded rectangle.
    QTest::newRow("defaults: a round lamp") << 30 << 15;
    QTest::newRow("tool panel lamp") << 60 << 10;
}

void TestIndicators::lampShapes()
{
    QFETCH(int, width);
    QFETCH(int, radius);
    LabelIndicator lamp(nullptr, 0, width, radius);
    QCOMPARE(lamp.size(), QSize(width, 30));
    // Equal minimum and maximum mean a fixed size that no layout can stretch.
    QCOMPARE(lamp.minimumSize(), lamp.maximumSize());
    QCOMPARE(lamp.radius(), radius);
    QCOMPARE(lamp.alignment(), Qt::AlignCenter);
}

void TestIndicators::lampPaintsItsFill()
{
    LabelIndicator lamp;
    lamp.setColor(QColor(0, 200, 0), LabelIndicator::Active);
    // An empty text with keepText set lights the lamp and puts no text in the way of the pixel
    // checks.
    lamp.setState(0, QString(), true);
    const QImage image = lamp.grab().toImage();
    // Centre filled, corner outside the circle left unpainted.
    QCOMPARE(image.pixelColor(15, 6), QColor(0, 200, 0));
    // In a 30 by 30 lamp the corner is about 21 pixels from the centre, beyond the radius of 15;
    // the point (15, 6) is only 9 away.
    QVERIFY(image.pixelColor(0, 0) != QColor(0, 200, 0));
}

void TestIndicators::switchClickLeavesStateToOwner()
{
    ToggleSwitch toggle(3);
    QCOMPARE(toggle.size(), QSize(74, 30));
    QCOMPARE(toggle.cursor().shape(), Qt::PointingHandCursor);
    QSignalSpy clicked(&toggle, &QAbstractButton::clicked);
    QTest::mouseClick(&toggle, Qt::LeftButton);
    // click() takes the path without a mouse event; both ways emit clicked and neither changes the
    // state.
    toggle.click();
    QCOMPARE(clicked.count(), 2);
    QVERIFY(!toggle.isChecked());
    toggle.setCheckedAnimated(true);
    // Repeated with the switch on, since a click that always switched off would have passed the
    // first half.
    QTest::mouseClick(&toggle, Qt::LeftButton);
    QVERIFY(toggle.isChecked());
    toggle.switchOff();
    QVERIFY(!toggle.isChecked());
}

// A text that is not empty switches on even if the flag says off; the flag decides only when the
// text is empty.
void TestIndicators::switchStateByIdAndText_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("on");
    QTest::addColumn<bool>("taken");
    QTest::addColumn<bool>("checked");
    QTest::newRow("other id") << 9 << "ON" << true << false << false;
    QTest::newRow("text switches on") << 2 << "ON" << false << true << true;
    QTest::newRow("on without text") << 2 << "" << true << true << true;
    QTest::newRow("off without text") << 2 << "" << false << true << false;
}

void TestIndicators::switchStateByIdAndText()
{
    QFETCH(int, id);
    QFETCH(QString, text);
    QFETCH(bool, on);
    QFETCH(bool, taken);
    QFETCH(bool, checked);
    ToggleSwitch toggle(2);
    QCOMPARE(toggle.setState(id, text, on), taken);
    QCOMPARE(toggle.isChecked(), checked);
    QCOMPARE(toggle.checkedText(), taken ? text : QString());
    // The knob rests at 3 when off and at 47 when on, and may still be sliding there.
    QTRY_COMPARE(toggle.offset(), checked ? 47 : 3);
}

void TestIndicators::switchTurnsBackMidSlide()
{
    ToggleSwitch toggle;
    QCOMPARE(toggle.animation()->duration(), 150);
    QCOMPARE(toggle.animation()->easingCurve().type(), QEasingCurve::OutCubic);
    toggle.setCheckedAnimated(true);
    QTRY_VERIFY(toggle.offset() > 3);
    // No events are processed between this read and the call that turns back, so the knob cannot
    // move on and the start value can be compared exactly.
    const int midway = toggle.offset();
    toggle.setCheckedAnimated(false);
    QVERIFY(!toggle.isChecked());
    // The slide back starts where the knob stood, not at the far end.
    QCOMPARE(toggle.animation()->startValue().toInt(), midway);
    QTRY_COMPARE(toggle.offset(), 3);
}

QCNC_TEST(TestIndicators)
#include "TestIndicators.moc"
