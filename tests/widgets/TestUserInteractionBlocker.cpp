/*
 * Checks two ways to keep user input away from widgets that the program can still change: an event
 * filter that leaves a button for display, and wheel blocking for input fields. Synthetic clicks,
 * keys and wheel turns go straight to the widgets, and the tests compare click counts or values
 * afterwards. Two of the tables include an unprotected row that takes the same steps, which proves
 * that the events would have worked without the blocking.
 */
#include "tests/support/TestRegistry.h"
#include "widgets/UserInteractionBlocker.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {

// Counts its paint events, to show that a filter which stops input still lets drawing through.
class CountingButton : public QPushButton
{
public:
    using QPushButton::QPushButton;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        QPushButton::paintEvent(event);
    }
};

// A wheel turn over the middle of the widget; true when the widget took it
// (an untaken turn goes on to the parents, so a scroll area still scrolls).
bool turnWheel(QWidget *widget, int steps)
{
    const QPointF centre = QRectF(widget->rect()).center();
    // A delta of 120 is one notch of a usual wheel, so steps counts notches and a positive number
    // turns upwards.
    QWheelEvent wheel(centre, QPointF(widget->mapToGlobal(centre.toPoint())), QPoint(), QPoint(0, 120 * steps), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &wheel);
    return wheel.isAccepted();
}

// The value an input shows, whatever its kind.
QVariant shown(QWidget *input)
{
    // The two spin box classes share no value() in their base class, so each is tried by its own
    // type. Anything else is taken for a combo box, so callers must pass one of these three kinds.
    if (auto *spin = qobject_cast<QSpinBox *>(input))
        return spin->value();
    if (auto *spin = qobject_cast<QDoubleSpinBox *>(input))
        return spin->value();
    return qobject_cast<QComboBox *>(input)->currentIndex();
}

} // namespace

class TestUserInteractionBlocker : public QObject
{
    Q_OBJECT
private slots:
    void guardedButtonOnlyShows_data();
    void guardedButtonOnlyShows();
    void wheelLeavesBlockedInputs_data();
    void wheelLeavesBlockedInputs();
    void nullEntriesAreSkipped();
};

void TestUserInteractionBlocker::guardedButtonOnlyShows_data()
{
    QTest::addColumn<bool>("guarded");
    QTest::addColumn<int>("clicks");
    QTest::newRow("guarded") << true << 0;
    // Two mouse clicks and one press of the space bar make three.
    QTest::newRow("unguarded (the clicks arrive)") << false << 3;
}

void TestUserInteractionBlocker::guardedButtonOnlyShows()
{
    QFETCH(bool, guarded);
    QFETCH(int, clicks);
    QWidget form;
    auto *button = new CountingButton(QStringLiteral("Mobile"), &form);
    // A button that is not checkable would ignore the setChecked() call further down.
    button->setCheckable(true);
    if (guarded)
        button->installEventFilter(new UserInteractionBlocker(&form));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));

    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTest::mouseClick(button, Qt::LeftButton);
    QTest::mouseClick(button, Qt::LeftButton);
    button->setFocus();
    // Space clicks a push button too, so a filter that stopped just the mouse would fail here.
    QTest::keyClick(button, Qt::Key_Space);
    QCOMPARE(clicked.count(), clicks);

    // The program still sets and draws it.
    button->setChecked(true);
    // Clears the paints from showing the form, so the count below comes from repaint(), which
    // draws at once.
    button->paints = 0;
    button->repaint();
    QVERIFY(button->isChecked());
    QVERIFY(button->paints > 0);
}

void TestUserInteractionBlocker::wheelLeavesBlockedInputs_data()
{
    // An index into the list of targets in wheelLeavesBlockedInputs(), so the two orders must
    // match.
    QTest::addColumn<int>("input");
    QTest::addColumn<bool>("blocked");
    QTest::newRow("spin box") << 0 << true;
    QTest::newRow("decimal spin box") << 1 << true;
    QTest::newRow("combo box") << 2 << true;
    QTest::newRow("spin box outside the form (the wheel works)") << 3 << false;
}

void TestUserInteractionBlocker::wheelLeavesBlockedInputs()
{
    QFETCH(int, input);
    QFETCH(bool, blocked);
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *form = new QWidget(&window);
    auto *formLayout = new QVBoxLayout(form);
    auto *spin = new QSpinBox(form);
    auto *decimal = new QDoubleSpinBox(form);
    auto *combo = new QComboBox(form);
    combo->addItems({QStringLiteral("Serial"), QStringLiteral("TCP"), QStringLiteral("Other")});
    for (QWidget *w : {static_cast<QWidget *>(spin), static_cast<QWidget *>(decimal), static_cast<QWidget *>(combo)})
        formLayout->addWidget(w);
    // A sibling of the form and not its child, so blocking the form must leave it alone.
    auto *outside = new QSpinBox(&window);
    layout->addWidget(form);
    layout->addWidget(outside);
    for (QAbstractSpinBox *box : {static_cast<QAbstractSpinBox *>(spin), static_cast<QAbstractSpinBox *>(decimal),
                                  static_cast<QAbstractSpinBox *>(outside)})
        box->setProperty("value", 5);
    // The middle one of three entries leaves room both ways, so an unchanged index cannot come
    // from reaching the end of the list.
    combo->setCurrentIndex(1);
    blockWheelOnInputs(form);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QWidget *target = QList<QWidget *>{spin, decimal, combo, outside}.at(input);
    const QVariant before = shown(target);
    const bool taken = turnWheel(target, 1);
    QCOMPARE(shown(target) == before, blocked);
    // A blocked turn has to be left untaken, not swallowed, so that a surrounding scroll area can
    // use it.
    QCOMPARE(taken, !blocked);

    // The keyboard still changes a blocked input.
    target->setFocus();
    QTest::keyClick(target, Qt::Key_Up);
    // Up raises a spin box from 5 but moves the combo box back to the entry before, so just a
    // change is required and no direction.
    QVERIFY(shown(target) != before);
}

void TestUserInteractionBlocker::nullEntriesAreSkipped()
{
    QSpinBox first;
    QSpinBox second;
    first.setValue(5);
    second.setValue(5);
    // The second box comes after a null, so this also shows that a null entry does not end the
    // loop early.
    blockWheelEvents({nullptr, &first, nullptr, &second});
    turnWheel(&first, 1);
    turnWheel(&second, 1);
    QCOMPARE(first.value(), 5);
    QCOMPARE(second.value(), 5);
}

QCNC_TEST(TestUserInteractionBlocker)
#include "TestUserInteractionBlocker.moc"
