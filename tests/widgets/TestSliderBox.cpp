/*
 * Exercises a SliderBox from outside, through its public setters, its two signals and the child
 * widgets that it builds. Each test makes its own box, looks the children up by object name,
 * drives them as an operator or the box as code would, and compares the box, its spin box and its
 * slider. Much of it turns on two pairs: the set value against the current value, and the
 * immediate valueUserChanged against the delayed valueChanged. Tests of the delayed signal shorten
 * the delay first, then let the event loop run until it arrives.
 */
#include "tests/support/TestRegistry.h"
#include "widgets/Slider.h"
#include "widgets/SliderBox.h"

#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>

namespace {
struct Parts
{
    QSpinBox *value;
    Slider *slider;
    QCheckBox *check;
    QLabel *label;
};

// The pointers stay owned by the box and are valid only while it lives. A child whose name or type
// does not match comes back as null, which newBox checks for all four.
Parts partsOf(SliderBox &box)
{
    return {box.findChild<QSpinBox *>(QStringLiteral("txtValue")), box.findChild<Slider *>(QStringLiteral("sliValue")),
            box.findChild<QCheckBox *>(QStringLiteral("chkTitle")), box.findChild<QLabel *>(QStringLiteral("lblTitle"))};
}

// An unset property converts to an empty string, so comparing with QString() means "not marked".
QString classOf(QWidget *widget)
{
    return widget->property("class").toString();
}
} // namespace

class TestSliderBox : public QObject
{
    Q_OBJECT
private slots:
    void newBox();
    void coarseSliderSteps_data();
    void coarseSliderSteps();
    void operatorMoveMarksDangerUntilInForce();
    void uncheckedTitleNeverMarks();
    void codeChangeReportsOnlyDelayedChange();
    void typedValueMovesSlider();
    void indicatorDrawnOnlyWhileValuesDiffer();
    void wheelFiltered();
};

void TestSliderBox::newBox()
{
    SliderBox box;
    const Parts p = partsOf(box);
    QVERIFY(p.value && p.slider && p.check && p.label);
    QCOMPARE(box.minimum(), 0);
    QCOMPARE(box.maximum(), 100000);
    QCOMPARE(p.slider->maximum(), 100000);
    QCOMPARE(box.value(), 0);
    QCOMPARE(box.scale(), 1);
    QCOMPARE(box.changeDelay(), 250);
    QVERIFY(box.isTitleCheckable());
    QVERIFY(!p.check->isHidden());
    QVERIFY(p.label->isHidden());
    QVERIFY(!box.isChecked());
    QCOMPARE(classOf(p.value), QString());
    QSignalSpy changed(&box, &SliderBox::valueChanged);
    // With the delay cut to 1 ms, a report left pending by construction would arrive within the 20
    // ms wait.
    box.setChangeDelay(1);
    QTest::qWait(20);
    QCOMPARE(changed.count(), 0); // building the box reports nothing

    box.setTitle(QStringLiteral("Feed:"));
    QCOMPARE(p.label->text(), QStringLiteral("Feed:"));
    box.setTitleCheckable(false);
    QVERIFY(p.check->isHidden());
    QVERIFY(!p.label->isHidden());
}

void TestSliderBox::coarseSliderSteps_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("value");
    // A slider step is worth the scale, 50 here: position 1 gives 50 and 2 gives 100. Position 0
    // gives 0, which is below the minimum of 25 and is raised to it.
    QTest::newRow("0 clamps to the minimum") << 0 << 25;
    QTest::newRow("1") << 1 << 50;
    QTest::newRow("2") << 2 << 100;
}

void TestSliderBox::coarseSliderSteps()
{
    QFETCH(int, position);
    QFETCH(int, value);
    SliderBox box;
    box.setScale(50);
    box.setMinimum(25);
    box.setMaximum(100);
    const Parts p = partsOf(box);
    QCOMPARE(p.slider->minimum(), 0);
    QCOMPARE(p.slider->maximum(), 2);
    QSignalSpy user(&box, &SliderBox::valueUserChanged);
    // Goes to another position first, since setting the position the slider already has would be
    // no change; the slider starts at the low end.
    p.slider->setSliderPosition(position == 0 ? 1 : 0);
    p.slider->setSliderPosition(position);
    p.slider->triggerAction(QAbstractSlider::SliderMove);
    QCOMPARE(box.value(), value);
    QVERIFY(user.count() >= 1);
}

void TestSliderBox::operatorMoveMarksDangerUntilInForce()
{
    SliderBox box;
    box.setChangeDelay(5);
    QSignalSpy setUp(&box, &SliderBox::valueChanged);
    box.setValue(100);
    box.setCurrentValue(100);
    box.setChecked(true);
    const Parts p = partsOf(box);
    // The report caused by setValue(100) has to be over before the next spies start, or it would
    // be counted with the operator's moves.
    QTRY_COMPARE(setUp.count(), 1);
    QSignalSpy user(&box, &SliderBox::valueUserChanged);
    QSignalSpy changed(&box, &SliderBox::valueChanged);
    p.slider->setFocus();
    QTest::keyClick(p.slider, Qt::Key_Right);
    QTest::keyClick(p.slider, Qt::Key_Right);
    QCOMPARE(box.value(), 102);
    QCOMPARE(user.count(), 2);
    QCOMPARE(classOf(p.value), QStringLiteral("text-danger"));
    QCOMPARE(changed.count(), 0);
    QTRY_COMPARE(changed.count(), 1); // once, after the last move
    box.setCurrentValue(102);
    QCOMPARE(classOf(p.value), QString());
    QCOMPARE(p.slider->indicatorValue(), 102);
}

void TestSliderBox::uncheckedTitleNeverMarks()
{
    SliderBox box;
    box.setValue(100);
    box.setCurrentValue(60);
    const Parts p = partsOf(box);
    QCOMPARE(classOf(p.value), QString());
    QCOMPARE(p.slider->indicatorValue(), 60);
    box.setChecked(true);
    // The mark is checked after a new current value arrives with the title checked; 100 against 70
    // still differ.
    box.setCurrentValue(70);
    QCOMPARE(classOf(p.value), QStringLiteral("text-danger"));
}

void TestSliderBox::codeChangeReportsOnlyDelayedChange()
{
    SliderBox box;
    box.setChangeDelay(5);
    QSignalSpy user(&box, &SliderBox::valueUserChanged);
    QSignalSpy changed(&box, &SliderBox::valueChanged);
    box.setValue(40);
    QTRY_COMPARE(changed.count(), 1);
    QCOMPARE(user.count(), 0);
}

void TestSliderBox::typedValueMovesSlider()
{
    SliderBox box;
    box.setScale(10);
    box.setMaximum(1000);
    const Parts p = partsOf(box);
    QSignalSpy user(&box, &SliderBox::valueUserChanged);
    p.value->setFocus();
    p.value->selectAll();
    QTest::keyClicks(p.value, QStringLiteral("357"));
    QTest::keyClick(p.value, Qt::Key_Return);
    QCOMPARE(box.value(), 357);
    // 357 at scale 10 is 35 whole steps. The box must keep 357, so the slider's coarser position
    // may not be written back as 350.
    QCOMPARE(p.slider->value(), 35);
    QVERIFY(user.count() >= 1);
}

void TestSliderBox::indicatorDrawnOnlyWhileValuesDiffer()
{
    SliderBox box;
    box.resize(300, 60);
    box.setMaximum(200);
    const Parts p = partsOf(box);
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    p.slider->setProperty("indicator", red);
    p.slider->setProperty("indicatorSize", QSize(12, 12));
    box.setValue(50);
    box.setCurrentValue(50);
    // The rectangle follows the current value even while nothing is drawn there, so the same spot
    // can be probed for the absence of red.
    const QPoint at = p.slider->indicatorRect().center();
    QVERIFY(p.slider->grab().toImage().pixelColor(at) != QColor(Qt::red));
    box.setCurrentValue(150);
    const QPoint moved = p.slider->indicatorRect().center();
    QVERIFY(moved.x() > at.x());
    QCOMPARE(p.slider->indicatorRect().size(), QSize(12, 12));
    QCOMPARE(p.slider->grab().toImage().pixelColor(moved), QColor(Qt::red));
}

void TestSliderBox::wheelFiltered()
{
    SliderBox box;
    box.setMaximum(200);
    box.setValue(100);
    box.filterWheelEvents();
    const Parts p = partsOf(box);
    for (QWidget *target : {static_cast<QWidget *>(p.value), static_cast<QWidget *>(p.slider)}) {
        // An angle delta of 120 is one notch of a usual wheel. Starting at 100 in a range of 0 to
        // 200 leaves room for a step either way to show.
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &wheel);
    }
    QCOMPARE(box.value(), 100);
    QCOMPARE(p.slider->value(), 100);
}

QCNC_TEST(TestSliderBox)
#include "TestSliderBox.moc"
