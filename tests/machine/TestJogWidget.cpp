/*
 * Tests the jog panel from the outside: a row of settings shapes the panel, mouse events go to its
 * window, and the tests read back the widgets, the jog lines and the real-time bytes that the fake
 * board recorded. Most tests come as a pair, a _data slot that fills the table and a slot that
 * plays one row of it. The rig in m_rig is shared state: init() makes a fresh one, createRig()
 * puts the panel on it, and cleanup() drops it. What the panel needs at creation, such as a
 * setting or the orientation, is therefore put on m_rig before createRig(). After a click the
 * tests call fence() or one of the wait functions before they read the record.
 */
#include "machine/ui/JogCmdWidget.h"
#include "machine/ui/JogWidget.h"
#include "tests/machine/PanelRig.h"
#include "tests/support/RecordingUserInterface.h"
#include "tests/support/TestRegistry.h"
#include "widgets/ComboBoxKey.h"
#include "widgets/DynamicOrientation.h"
#include "widgets/GroupBox.h"

#include <QGridLayout>
#include <QRegularExpression>
#include <QLabel>
#include <QSpacerItem>
#include <QTest>
#include <QToolButton>

using namespace machinetest;

namespace {

using Rig = PanelRig<JogWidget>;
using Texts = QMap<QString, QString>;

// "name=value" settings of a row, by name.
void applySettings(MainSettings *s, const QStringList &assignments)
{
    // A bare word such as "lathe" is a switch with an empty value; "axes=6" splits into the name
    // "axes" and the value "6". Settings that the row does not name keep the value the rig started
    // with.
    for (const QString &assignment : assignments) {
        // An unknown name fails the row. QFAIL returns from this helper alone, so the assignments
        // after it are not applied.
        const QString name = assignment.section(QLatin1Char('='), 0, 0);
        const QString value = assignment.section(QLatin1Char('='), 1);
        if (name == QLatin1String("lathe"))
            s->machineType.setValue(machine::Lathe);
        else if (name == QLatin1String("separate"))
            s->jogLatheSeparateXZStepFeed.setValue(true);
        else if (name == QLatin1String("opposite"))
            s->latheCutterOppositeSide.setValue(true);
        else if (name == QLatin1String("axes"))
            s->setShownAxes(value.toInt());
        else if (name == QLatin1String("noDiagonals"))
            s->jogDiagonalButtonsVisible.setValue(false);
        else if (name == QLatin1String("texts"))
            s->panelJogButtons.setValue(1);
        else
            QFAIL(qPrintable(QStringLiteral("unknown setting in the row: ") + name));
    }
}

// The press and release of a button as the operator's mouse does it, with
// the keyboard modifiers held.
void click(QToolButton *button, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    // The events go to the native window and not to the button, so Qt finds the widget under the
    // point itself, as it does with a real mouse. The point must therefore be in window
    // coordinates, which is what mapTo() gives for the button's centre.
    QWindow *window = button->window()->windowHandle();
    const QPoint at = button->mapTo(button->window(), button->rect().center());
    QTest::mousePress(window, Qt::LeftButton, modifiers, at);
    QTest::mouseRelease(window, Qt::LeftButton, modifiers, at);
}

} // namespace

// The jog panel driven as the operator drives it, with the real jog
// controller behind it and the fake board behind that.
class TestJogWidget : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs init() before and cleanup() after each row of a table, not just once per slot.
    // It finds a table by name: rows_data() feeds rows(), so the two names must change together.
    void init();
    void cleanup();
    void rows_data();
    void rows();
    void buttonsJog_data();
    void buttonsJog();
    void modifiers_data();
    void modifiers();
    void latheCutterSide_data();
    void latheCutterSide();
    void bindersRoundTrip_data();
    void bindersRoundTrip();
    void title_data();
    void title();
    void lockedWhileRunningOrPendant();
    void onHoldRow_data();
    void onHoldRow();
    void iconsAndDiagonals_data();
    void iconsAndDiagonals();
    void hotKeysStepThroughSelectors();
    void stepsBeyondTheTravelAreRefused_data();
    void stepsBeyondTheTravelAreRefused();
    void stopButton();
    void portrait();

private:
    // The result is m_rig itself, lent to the caller; it stays valid until cleanup().
    Rig *createRig(const QStringList &settings = QStringList());
    std::unique_ptr<Rig> m_rig;
};

void TestJogWidget::init()
{
    // A new rig for each row, so no setting, board state or record passes from one row to the
    // next. If a check in here fails, Qt Test skips the row's test body.
    m_rig = std::make_unique<Rig>();
    QVERIFY(m_rig->open());
    // Written to the board as well; forgotten before the test's own lines.
    for (int axis = 0; axis < 6; ++axis)
        m_rig->setMaxRate(axis, 20000);
    // The rates and the lines below must be through before the record is cleared, so fence() comes
    // first; otherwise a late setting could turn up among a test's own lines.
    m_rig->setStiffAxes();
    QVERIFY(m_rig->fence());
    m_rig->board.fake.clearRecord();
}

void TestJogWidget::cleanup()
{
    // Dropped here and not at the next init(), so nothing of the rig lives on between rows.
    m_rig.reset();
}

Rig *TestJogWidget::createRig(const QStringList &settings)
{
    // The settings come before the panel, so it is built in the state the row asks for. The three
    // calls after createPanel() then bring the buttons, the keyboard look and the enabled state up
    // to date before a test looks at them.
    applySettings(m_rig->settings.get(), settings);
    JogWidget *panel = m_rig->createPanel();
    panel->applyButtonSettings();
    panel->setOverrided();
    panel->updateView();
    return m_rig.get();
}

void TestJogWidget::rows_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("stepLabel");
    QTest::addColumn<QString>("feedLabel");
    // Names left out of this list are expected to be hidden, so a row checks both sides.
    QTest::addColumn<QStringList>("shown"); // the selectors and arrows on screen

    // The number in "axes=" is a bit mask: X is 1, Y 2, Z 4, A 8, B 16 and C 32.
    QTest::newRow("gantry") << QStringList() << "Step XYZ:" << "Feed XY:"
                            << QStringList{"cboJogStepXYZ", "cboJogFeedXY", "cboJogFeedZ", "cmdXPlus", "cmdYPlus", "cmdZPlus"};
    // 6 = 2 + 4, so Y and Z. The shared step and XY feed selectors go with X.
    QTest::newRow("gantry without X") << QStringList{"axes=6"} << "Step XYZ:" << "Feed XY:"
                                      << QStringList{"cboJogFeedZ", "cmdYPlus", "cmdZPlus"};
    // 3 = 1 + 2, so X and Y.
    QTest::newRow("gantry without Z: its feed stays") << QStringList{"axes=3"} << "Step XYZ:" << "Feed XY:"
                                                      << QStringList{"cboJogStepXYZ", "cboJogFeedXY", "cboJogFeedZ",
                                                                     "cmdXPlus", "cmdYPlus"};
    // 47 = 1 + 2 + 4 + 8 + 32, so everything but B.
    QTest::newRow("gantry with A and C")
        << QStringList{"axes=47"} << "Step XYZ:" << "Feed XY:"
        << QStringList{"cboJogStepXYZ", "cboJogFeedXY", "cboJogFeedZ", "cboJogStepA", "cboJogFeedA", "cboJogStepC",
                       "cboJogFeedC", "cmdXPlus", "cmdYPlus", "cmdZPlus", "cmdAPlus", "cmdCPlus"};
    QTest::newRow("lathe") << QStringList{"lathe"} << "Step XZ:" << "Feed XZ:"
                           << QStringList{"cboJogStepXYZ", "cboJogFeedXY", "cmdXPlus", "cmdZPlus"};
    // With separate selectors the first pair serves X alone, which is why its labels lose the Z.
    QTest::newRow("lathe, separate X and Z")
        << QStringList{"lathe", "separate"} << "Step X:" << "Feed X:"
        << QStringList{"cboJogStepXYZ", "cboJogFeedXY", "cboJogStepZ", "cboJogFeedZ", "cmdXPlus", "cmdZPlus"};
    // 7 adds Y to the lathe, and Y brings its own step and feed instead of sharing the XZ pair.
    QTest::newRow("lathe with Y") << QStringList{"lathe", "axes=7"} << "Step XZ:" << "Feed XZ:"
                                  << QStringList{"cboJogStepXYZ", "cboJogFeedXY", "cboJogStepY", "cboJogFeedY",
                                                 "cmdXPlus", "cmdYPlus", "cmdZPlus"};
}

void TestJogWidget::rows()
{
    QFETCH(QStringList, settings);
    QFETCH(QString, stepLabel);
    QFETCH(QString, feedLabel);
    QFETCH(QStringList, shown);

    Rig *rig = createRig(settings);
    QCOMPARE(rig->child<QLabel>("lbl_stepXYZ")->text(), stepLabel);
    QCOMPARE(rig->child<QLabel>("lbl_feedXY")->text(), feedLabel);
    // Only these names are compared. A name in a row's "shown" list that is missing here would
    // pass unnoticed, so a new selector or arrow has to be added in both places.
    const QStringList all{"cboJogStepXYZ", "cboJogFeedXY", "cboJogStepY", "cboJogFeedY", "cboJogStepZ", "cboJogFeedZ",
                          "cboJogStepA",   "cboJogFeedA",  "cboJogStepB", "cboJogFeedB", "cboJogStepC", "cboJogFeedC",
                          "cmdXPlus",      "cmdYPlus",     "cmdZPlus",    "cmdAPlus",    "cmdBPlus",    "cmdCPlus"};
    for (const QString &name : all) {
        QWidget *widget = rig->child<QWidget>(name);
        QVERIFY2(widget, qPrintable(name));
        // isVisibleTo() asks whether the widget would show if the panel did, so the result does
        // not hang on the window being on screen.
        QVERIFY2(widget->isVisibleTo(rig->panel) == shown.contains(name), qPrintable(name));
    }
    // The row's label goes with its selector.
    QCOMPARE(rig->child<QLabel>("label_23")->isVisibleTo(rig->panel), shown.contains(QStringLiteral("cboJogFeedZ")));
    // Nothing is on hold in these rows, so the on-hold selector stays away whatever the axes are.
    QVERIFY(!rig->child<QWidget>("cboOnHoldStep")->isVisibleTo(rig->panel));
    // The row's tag names the picture, with spaces turned into hyphens: "gantry without X" gives
    // jog-panel-gantry-without-X. Two rows with the same tag would share one picture.
    rig->screenshot(QStringLiteral("jog-panel-%1").arg(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-')));
}

void TestJogWidget::buttonsJog_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<Texts>("selectors"); // name -> text
    QTest::addColumn<QString>("button");
    // The full line the board gets: $J= starts a jog, G21 means millimetres and G91 relative
    // distances. An empty string means that no line may be sent.
    QTest::addColumn<QString>("expected");

    // Y and Z take the XYZ step on a gantry; Y the XY feed, Z its own.
    QTest::newRow("gantry Y: XYZ step, XY feed") << QStringList() << Texts{{"cboJogStepXYZ", "0.1"}, {"cboJogFeedXY", "1000"}}
                                                << "cmdYMinus" << "$J=G21G91Y-0.1F1000";
    QTest::newRow("gantry Z: XYZ step, Z feed") << QStringList() << Texts{{"cboJogStepXYZ", "5"}, {"cboJogFeedZ", "500"}}
                                               << "cmdZPlus" << "$J=G21G91Z5F500";
    QTest::newRow("decimal comma") << QStringList() << Texts{{"cboJogStepXYZ", "0,5"}, {"cboJogFeedXY", "2000"}}
                                   << "cmdXPlus" << "$J=G21G91X0.5F2000";
    // The button's name puts Y first, the line X first. Both axes go in one line with one feed.
    QTest::newRow("diagonal") << QStringList() << Texts{{"cboJogStepXYZ", "1"}, {"cboJogFeedXY", "3000"}}
                              << "cmdYPlusXMinus" << "$J=G21G91X-1Y1F3000";
    // No step is set here, so the selector keeps its starting entry, "Continuously". 1200 mm/min
    // is 20 mm/s, and 0.02 s of that is 0.4 mm.
    QTest::newRow("continuously: 0.02 s of motion") << QStringList() << Texts{{"cboJogFeedXY", "1200"}} << "cmdXMinus"
                                                    << "$J=G21G91X-0.4F1200";
    // 15 = 1 + 2 + 4 + 8, the three linear axes and A.
    QTest::newRow("A: its own step and feed") << QStringList{"axes=15"}
                                              << Texts{{"cboJogStepA", "45"}, {"cboJogFeedA", "720"}} << "cmdAPlus"
                                              << "$J=G21G91A45F720";
    QTest::newRow("A feed takes whole numbers only") << QStringList{"axes=15"}
                                                     << Texts{{"cboJogStepA", "10"}, {"cboJogFeedA", "720.5"}}
                                                     << "cmdAMinus" << "";
    QTest::newRow("lathe Z: XZ selectors") << QStringList{"lathe"} << Texts{{"cboJogStepXYZ", "1"}, {"cboJogFeedXY", "800"}}
                                           << "cmdZMinus" << "$J=G21G91Z-1F800";
    // The two pairs hold different values on purpose: 0.01 and 100 in the line show that Z read
    // its own selectors and not the shared 1 and 800.
    QTest::newRow("lathe Z: its own selectors")
        << QStringList{"lathe", "separate"}
        << Texts{{"cboJogStepXYZ", "1"}, {"cboJogFeedXY", "800"}, {"cboJogStepZ", "0.01"}, {"cboJogFeedZ", "100"}}
        << "cmdZMinus" << "$J=G21G91Z-0.01F100";
}

void TestJogWidget::buttonsJog()
{
    QFETCH(QStringList, settings);
    QFETCH(Texts, selectors);
    QFETCH(QString, button);
    QFETCH(QString, expected);

    Rig *rig = createRig(settings);
    // A QMap runs in key order, not in the order of the row, so "cboJogFeed..." is set before
    // "cboJogStep...".
    for (auto it = selectors.constBegin(); it != selectors.constEnd(); ++it)
        rig->child<ComboBoxKey>(it.key())->setCurrentText(it.value());
    QToolButton *target = rig->child<QToolButton>(button);
    // Without this check, a row that expects no line would also pass with a button that is merely
    // disabled.
    QVERIFY(target->isEnabled());
    click(target);
    QVERIFY(rig->fence());
    // The whole list is compared, so a second line fails the row too. An empty text has to become
    // an empty list, since a list holding one empty string is not equal to no lines.
    QCOMPARE(rig->jogLines(), expected.isEmpty() ? QStringList() : QStringList{expected});
}

void TestJogWidget::modifiers_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("expected");
    // Whether letting go of the button must send a jog cancel. A fixed step runs to its end by
    // itself; only the held, fast move has to be stopped.
    QTest::addColumn<bool>("cancel");

    // Step 0.1 and feed 1000 chosen; the maximum rate of X is 20000.
    QTest::newRow("none: the chosen step") << Qt::KeyboardModifiers() << "$J=G21G91X0.1F1000" << false;
    QTest::newRow("Ctrl: one millimetre") << Qt::KeyboardModifiers(Qt::ControlModifier) << "$J=G21G91X1F1000" << false;
    // The chosen step and feed are both ignored: 20000 mm/min for 0.02 s is 20000 / 60 * 0.02 =
    // 6.667 mm, rounded to three decimals.
    QTest::newRow("Alt: fast") << Qt::KeyboardModifiers(Qt::AltModifier) << "$J=G21G91X6.667F20000" << true;
    QTest::newRow("Ctrl beats Alt") << Qt::KeyboardModifiers(Qt::ControlModifier | Qt::AltModifier)
                                    << "$J=G21G91X1F1000" << false;
}

void TestJogWidget::modifiers()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, expected);
    QFETCH(bool, cancel);

    Rig *rig = createRig();
    // The program's own delegate, as the main window sets it.
    rig->jogController->setDelegate(new GUIJogDelegate);
    rig->child<ComboBoxKey>("cboJogStepXYZ")->setCurrentText(QStringLiteral("0.1"));
    rig->child<ComboBoxKey>("cboJogFeedXY")->setCurrentText(QStringLiteral("1000"));
    click(rig->child<QToolButton>("cmdXPlus"), modifiers);
    // Only the first line is compared, so it does not matter if a held move sends more of them
    // before the release.
    QVERIFY(rig->waitJogLines(1));
    QCOMPARE(rig->jogLines().first(), expected);
    QVERIFY(rig->fence());
    // 0x85 is Grbl's real-time jog cancel. Comparing with the flag also proves that a fixed step
    // is not cut short by the release.
    QCOMPARE(rig->realTimeBytes().contains(char(0x85)), cancel);
}

void TestJogWidget::latheCutterSide_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<QString>("button");
    // The button's caption, which the tooltip must repeat.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("upper X button") << QStringList{"lathe"} << "cmdXMinus" << "X-" << "$J=G21G91X-1F1000";
    QTest::newRow("lower X button") << QStringList{"lathe"} << "cmdXPlus" << "X+" << "$J=G21G91X1F1000";
    // The button keeps its name and place while its caption and direction turn: cmdXMinus now
    // reads "X+" and sends X1.
    QTest::newRow("opposite side: upper X button") << QStringList{"lathe", "opposite"} << "cmdXMinus" << "X+"
                                                   << "$J=G21G91X1F1000";
    QTest::newRow("opposite side: lower X button") << QStringList{"lathe", "opposite"} << "cmdXPlus" << "X-"
                                                   << "$J=G21G91X-1F1000";
    // 13 = 1 + 4 + 8, so X, Z and A. Unlike X, the A button keeps its caption and only the sign of
    // the move changes.
    QTest::newRow("opposite side: A+ turns back") << QStringList{"lathe", "opposite", "axes=13"} << "cmdAPlus" << "A+"
                                                  << "$J=G21G91A-1F1000";
    QTest::newRow("gantry ignores the cutter side") << QStringList{"opposite"} << "cmdXMinus" << "X-"
                                                    << "$J=G21G91X-1F1000";
}

void TestJogWidget::latheCutterSide()
{
    QFETCH(QStringList, settings);
    QFETCH(QString, button);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    Rig *rig = createRig(settings);
    // The linear and the rotary selectors get the same figures in each row, so one loop serves the
    // X and the A buttons and the expected lines differ only in axis and sign.
    for (const char *name : {"cboJogStepXYZ", "cboJogStepA"})
        rig->child<ComboBoxKey>(name)->setCurrentText(QStringLiteral("1"));
    for (const char *name : {"cboJogFeedXY", "cboJogFeedA"})
        rig->child<ComboBoxKey>(name)->setCurrentText(QStringLiteral("1000"));
    QToolButton *target = rig->child<QToolButton>(button);
    QCOMPARE(target->text(), text);
    QCOMPARE(target->toolTip(), text);
    click(target);
    QVERIFY(rig->fence());
    QCOMPARE(rig->jogLines(), QStringList{expected});
}

void TestJogWidget::bindersRoundTrip_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<QString>("kind"); // "text" or "items"
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("shown");  // what the widget shows (items joined by "|")
    QTest::addColumn<QString>("stored"); // what the setting holds

    // Widget, key of its chosen text, key of its list of entries. A has rotary lists of its own; B
    // and C use the same lists as the linear axes.
    const QList<QStringList> selectors{
        {"cboJogStepXYZ", "jogStepXYZ", "jogSteps"}, {"cboJogFeedXY", "jogFeedXY", "jogFeeds"},
        {"cboJogStepY", "jogStepY", "jogSteps"},     {"cboJogFeedY", "jogFeedY", "jogFeeds"},
        {"cboJogStepZ", "jogStepZ", "jogSteps"},     {"cboJogFeedZ", "jogFeedZ", "jogFeeds"},
        {"cboJogStepA", "jogStepA", "jogStepsRotary"}, {"cboJogFeedA", "jogFeedA", "jogFeedsRotary"},
        {"cboJogStepB", "jogStepB", "jogSteps"},     {"cboJogFeedB", "jogFeedB", "jogFeeds"},
        {"cboJogStepC", "jogStepC", "jogSteps"},     {"cboJogFeedC", "jogFeedC", "jogFeeds"},
    };
    // Twelve selectors give a "text" and an "items" row each, and the six step selectors a
    // "continuously" row as well, 30 rows in all.
    for (const QStringList &s : selectors) {
        const bool step = s.at(0).contains(QLatin1String("Step"));
        QTest::addRow("%s text", qPrintable(s.at(0))) << s.at(0) << "text" << s.at(1) << "7" << "7";
        // The word "Continuously" is only what the operator sees; the setting holds "~" in its
        // place, both as the chosen text and inside the list.
        QTest::addRow("%s items", qPrintable(s.at(0)))
            << s.at(0) << "items" << s.at(2) << (step ? "Continuously|2|4" : "10|20|30") << (step ? "~|2|4" : "10|20|30");
        if (step)
            QTest::addRow("%s continuously", qPrintable(s.at(0))) << s.at(0) << "text" << s.at(1) << "Continuously" << "~";
    }
    QTest::newRow("on-hold step") << "cboOnHoldStep" << "text" << "moveOnHoldStep" << "0.1" << "0.1";
    // A third kind beside "text" and "items": the check mark of the group box, which is its
    // folding.
    QTest::newRow("folded") << "grpJog" << "checked" << "jogPanel" << "false" << "false";
}

void TestJogWidget::bindersRoundTrip()
{
    QFETCH(QString, widget);
    QFETCH(QString, kind);
    QFETCH(QString, key);
    QFETCH(QString, shown);
    QFETCH(QString, stored);

    Rig *rig = createRig();
    MainSettings *s = rig->settings.get();
    // Pointers into the live settings, not copies. A key that a row uses must be listed here or in
    // the map below, because value() gives a null pointer for an unknown key and the test then
    // follows it.
    const QMap<QString, SettingsAttribute<QString> *> texts{
        {"jogStepXYZ", &s->jogStepXYZ}, {"jogStepY", &s->jogStepY},   {"jogStepZ", &s->jogStepZ},
        {"jogStepA", &s->jogStepA},     {"jogStepB", &s->jogStepB},   {"jogStepC", &s->jogStepC},
        {"jogFeedXY", &s->jogFeedXY},   {"jogFeedY", &s->jogFeedY},   {"jogFeedZ", &s->jogFeedZ},
        {"jogFeedA", &s->jogFeedA},     {"jogFeedB", &s->jogFeedB},   {"jogFeedC", &s->jogFeedC},
        {"moveOnHoldStep", &s->moveOnHoldStep},
    };
    const QMap<QString, SettingsAttribute<QStringList> *> lists{
        {"jogSteps", &s->jogSteps}, {"jogStepsRotary", &s->jogStepsRotary},
        {"jogFeeds", &s->jogFeeds}, {"jogFeedsRotary", &s->jogFeedsRotary},
    };
    const QString sep = QStringLiteral("|");

    // Widget to setting.
    if (kind == QLatin1String("checked")) {
        rig->child<GroupBox>(widget)->setChecked(shown == QLatin1String("true"));
        rig->panel->saveAll();
        QCOMPARE(s->jogPanel.value(), stored == QLatin1String("true"));
        // The row saved false, so the setting is turned to true here: loadAll() has to change the
        // widget for the next check to pass.
        s->jogPanel.setValue(true);
        rig->panel->loadAll();
        QVERIFY(rig->child<GroupBox>(widget)->isChecked());
        // The rest of the test deals with combo boxes only.
        return;
    }
    auto *box = rig->child<ComboBoxKey>(widget);
    // The selectors that share an entry list all store it; the last one saved wins.
    const QList<ComboBoxKey *> sharing = kind == QLatin1String("items")
                                             ? rig->panel->findChildren<ComboBoxKey *>(QRegularExpression(
                                                 box->objectName().contains(QLatin1String("Step")) ? "cboJogStep" : "cboJogFeed"))
                                             : QList<ComboBoxKey *>{box};
    for (ComboBoxKey *b : sharing) {
        // The name pattern finds all six step or feed selectors, but A stores another list than
        // the others. For "cboJogStepXYZ" the entries go into XYZ, Y, Z, B and C; for
        // "cboJogStepA" into that one box.
        const bool rotary = b->objectName().endsWith(QLatin1Char('A'));
        if (rotary != box->objectName().endsWith(QLatin1Char('A')))
            continue;
        if (kind == QLatin1String("text"))
            b->setCurrentText(shown);
        else
            setComboItems(b, shown.split(sep));
    }
    rig->panel->saveAll();
    if (kind == QLatin1String("text"))
        QCOMPARE(texts.value(key)->value(), stored);
    else
        QCOMPARE(lists.value(key)->value().join(sep), stored);

    // Setting to widget, after the widget moved elsewhere.
    if (kind == QLatin1String("text")) {
        // The box is moved off the expected text first; otherwise the check at the end would pass
        // even if loadAll() did nothing.
        box->setCurrentText(QStringLiteral("1"));
        // After the save above the setting already holds this value. Going through an empty one
        // makes the second write a real change.
        texts.value(key)->setValue(QString());
        texts.value(key)->setValue(stored);
    } else {
        // The same two moves for the list: other entries in the box, then an empty list in the
        // setting before the stored one.
        setComboItems(box, {QStringLiteral("9")});
        lists.value(key)->setValue(QStringList());
        lists.value(key)->setValue(stored.split(sep));
    }
    rig->panel->loadAll();
    if (kind == QLatin1String("text"))
        QCOMPARE(box->currentText(), shown);
    else
        QCOMPARE(comboItems(box).join(sep), shown);
}

void TestJogWidget::title_data()
{
    QTest::addColumn<bool>("folded");
    QTest::addColumn<bool>("keyboard");
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("title");

    // The title shortens "Continuously" to C. The test sets no feeds, so 12000 and 2000 are the
    // ones the panel starts with.
    QTest::newRow("folded, keyboard on, continuous") << true << true << "Continuously" << "Jog (C/12000/2000)";
    QTest::newRow("folded, keyboard on, step") << true << true << "0.1" << "Jog (0.1/12000/2000)";
    QTest::newRow("folded, keyboard off") << true << false << "0.1" << "Jog";
    // An open panel shows its selectors, so the title needs no summary even with the keyboard on.
    QTest::newRow("unfolded") << false << true << "0.1" << "Jog";
}

void TestJogWidget::title()
{
    QFETCH(bool, folded);
    QFETCH(bool, keyboard);
    QFETCH(QString, step);
    QFETCH(QString, title);

    // Set on the rig before createRig(), so the panel is built with it.
    m_rig->settings->keyboardControl.setValue(keyboard);
    Rig *rig = createRig();
    auto *group = rig->child<GroupBox>("grpJog");
    // Pins the starting text: in the "continuous" row the next line changes nothing, in the others
    // it is a real change that the title must follow.
    QCOMPARE(rig->child<ComboBoxKey>("cboJogStepXYZ")->currentText(), QStringLiteral("Continuously"));
    rig->child<ComboBoxKey>("cboJogStepXYZ")->setCurrentText(step);
    // A checked group is an open one, so folded is the opposite.
    group->setChecked(!folded);
    QCOMPARE(group->title(), title);
    QCOMPARE(rig->child<QWidget>("widgetJog")->isVisibleTo(rig->panel), !folded);
    rig->panel->setOverrided();
    // The property follows the keyboard setting alone: in the "unfolded" row it is true although
    // the title is plain.
    QCOMPARE(group->property("overrided").toBool(), keyboard);
    // A running program turns the keyboard look off.
    rig->executor.running = true;
    // The flag in the fake executor is only read on a refresh, hence the second call. The summary
    // leaves the title too, even when folded.
    rig->panel->setOverrided();
    QCOMPARE(group->property("overrided").toBool(), false);
    QCOMPARE(group->title(), QStringLiteral("Jog"));
}

void TestJogWidget::lockedWhileRunningOrPendant()
{
    Rig *rig = createRig();
    auto *step = rig->child<ComboBoxKey>("cboJogStepXYZ");
    auto *label = rig->child<QLabel>("lbl_stepXYZ");
    auto *arrow = rig->child<QToolButton>("cmdXPlus");
    auto *stop = rig->child<QToolButton>("cmdStop");
    // The starting point: unless everything is enabled here, the checks below would prove nothing.
    QVERIFY(step->isEnabled() && label->isEnabled() && arrow->isEnabled() && stop->isEnabled());

    rig->executor.running = true;
    rig->panel->updateView();
    QVERIFY(!step->isEnabled() && !label->isEnabled() && !arrow->isEnabled() && !stop->isEnabled());

    // The program is stopped before the pendant takes over, so only the pendant can explain the
    // lock that follows.
    rig->executor.running = false;
    rig->board.fake.setStatusField(QStringLiteral("MPG"), QStringLiteral("1"));
    // The new state arrives with a later status report, so the test waits until it has been read
    // before it refreshes the panel.
    QVERIFY(rig->waitFor([&]() { return rig->status()->isMpgControl(); }));
    rig->panel->updateView();
    QVERIFY(!step->isEnabled() && !arrow->isEnabled());

    rig->board.fake.setStatusField(QStringLiteral("MPG"), QStringLiteral("0"));
    QVERIFY(rig->waitFor([&]() { return rig->status()->isHostControl(); }));
    rig->panel->updateView();
    QVERIFY(step->isEnabled() && arrow->isEnabled());

    // Hidden by the setting: a refresh does not show it again.
    rig->settings->panelJogVisible.setValue(false);
    rig->panel->applyButtonSettings();
    rig->panel->updateView();
    // Asked of the window this time, since it is the panel itself that is hidden.
    QVERIFY(!rig->panel->isVisibleTo(&rig->window));
}

void TestJogWidget::onHoldRow_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::newRow("allowed") << true;
    QTest::newRow("not allowed") << false;
}

void TestJogWidget::onHoldRow()
{
    QFETCH(bool, allowed);

    m_rig->settings->allowWorkZeroChangeOnHold.setValue(allowed);
    // A is switched on so that its arrows can be shown to stay locked during the hold.
    Rig *rig = createRig(QStringList{"axes=15"});
    rig->executor.running = true;
    rig->executor.programRunning = true;
    rig->executor.paused = true;
    // The executor's flags alone are not the whole state: the board reports the hold as well, and
    // Hold:0 is Grbl's word for a hold that has come to a stop.
    QVERIFY(rig->report(QStringLiteral("Hold:0")));
    rig->panel->updateView();

    auto *onHold = rig->child<ComboBoxKey>("cboOnHoldStep");
    QCOMPARE(onHold->isVisibleTo(rig->panel), allowed);
    QCOMPARE(rig->child<QLabel>("lbl_onHoldStep")->isVisibleTo(rig->panel), allowed);
    QCOMPARE(comboItems(onHold), (QStringList{"0.01", "0.1", "1"}));
    // Only the six straight linear arrows follow the setting; the diagonal and the A arrows stay
    // locked in both rows.
    for (const char *name : {"cmdXPlus", "cmdXMinus", "cmdYPlus", "cmdYMinus", "cmdZPlus", "cmdZMinus"})
        QCOMPARE(rig->child<QToolButton>(name)->isEnabled(), allowed);
    for (const char *name : {"cmdYPlusXPlus", "cmdAPlus", "cmdAMinus"})
        QVERIFY(!rig->child<QToolButton>(name)->isEnabled());
    if (!allowed)
        return;
    // The chosen step is remembered and a linear arrow writes its step byte.
    onHold->setCurrentText(QStringLiteral("0.1"));
    // The choice reaches the setting at once, without saveAll().
    QCOMPARE(rig->settings->moveOnHoldStep.value(), QStringLiteral("0.1"));
    click(rig->child<QToolButton>("cmdYMinus"));
    QVERIFY(rig->fence());
    // Press and release together write exactly one byte, and no jog line goes with it.
    QCOMPARE(rig->realTimeBytes(), QByteArray("\xDB"));
    QVERIFY(rig->jogLines().isEmpty());
}

void TestJogWidget::iconsAndDiagonals_data()
{
    QTest::addColumn<QStringList>("settings");
    QTest::addColumn<bool>("icons");
    QTest::addColumn<bool>("diagonals");

    QTest::newRow("defaults") << QStringList() << true << true;
    QTest::newRow("texts only") << QStringList{"texts"} << false << true;
    QTest::newRow("diagonals off") << QStringList{"noDiagonals"} << true << false;
    // 5 = 1 + 4, so X and Z. A diagonal needs both X and Y and goes away even though its setting
    // is on.
    QTest::newRow("no Y: no diagonals") << QStringList{"axes=5"} << true << false;
}

void TestJogWidget::iconsAndDiagonals()
{
    QFETCH(QStringList, settings);
    QFETCH(bool, icons);
    QFETCH(bool, diagonals);

    Rig *rig = createRig(settings);
    // isNull() has to be the opposite of the flag, so one line covers both the rows with icons and
    // the row with texts.
    for (QToolButton *button : rig->panel->arrowButtons())
        QVERIFY2(button->icon().isNull() != icons, qPrintable(button->objectName()));
    // The stop button keeps its icon even where the arrows show texts.
    QVERIFY(!rig->child<QToolButton>("cmdStop")->icon().isNull());
    QCOMPARE(rig->child<QToolButton>("cmdXPlus")->text(), QStringLiteral("X+"));
    for (const char *name : {"cmdYPlusXPlus", "cmdYPlusXMinus", "cmdYMinusXPlus", "cmdYMinusXMinus"})
        QCOMPARE(rig->child<QToolButton>(name)->isVisibleTo(rig->panel), diagonals);
    // Back to icons: the form's icons return.
    rig->settings->panelJogButtons.setValue(0);
    // Changing the setting does not do it alone; this call applies it. In the "texts only" row it
    // must bring back icons that had been taken off, in the others leave them in place.
    rig->panel->applyButtonSettings();
    for (QToolButton *button : rig->panel->arrowButtons())
        QVERIFY2(!button->icon().isNull(), qPrintable(button->objectName()));
}

void TestJogWidget::hotKeysStepThroughSelectors()
{
    Rig *rig = createRig();
    auto *step = rig->child<ComboBoxKey>("cboJogStepXYZ");
    auto *feedZ = rig->child<ComboBoxKey>("cboJogFeedZ");
    JogController *jog = rig->jogController.get();
    // The signal is emitted from the jog controller, as for a hot key, and the panel has to follow
    // it. The selector starts at "Continuously", so the first step forward gives the smallest
    // distance.
    emit jog->stepNext();
    QCOMPARE(step->currentText(), QStringLiteral("0.01"));
    for (int i = 0; i < 10; ++i)
        emit jog->stepNext();
    // The last entry stays.
    QCOMPARE(step->currentText(), QStringLiteral("100"));
    emit jog->feedZPrev();
    QCOMPARE(feedZ->currentText(), QStringLiteral("1000"));
    // The new step and feed reach the jog controller at once.
    click(rig->child<QToolButton>("cmdZMinus"));
    QVERIFY(rig->fence());
    QCOMPARE(rig->jogLines(), QStringList{QStringLiteral("$J=G21G91Z-100F1000")});
}

void TestJogWidget::stepsBeyondTheTravelAreRefused_data()
{
    QTest::addColumn<QString>("step");   // the step selector's text
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("travelKnown"); // the board gave $130 1015, $131 500
    QTest::addColumn<QString>("expected"); // the jog line, empty for none
    QTest::addColumn<QString>("told");     // what the box says, empty for none

    // The step selector's own end, on a machine of 1015 x 500 mm.
    QTest::newRow("the selector's end on X") << "10000" << "cmdXPlus" << true << ""
                                             << "its step of 10000 mm on X is longer than the machine's travel on that "
                                                "axis, 1015 mm ($130)";
    // A step equal to the travel still goes out; only a longer one is refused.
    QTest::newRow("the travel itself") << "1015" << "cmdXMinus" << true << "$J=G21G91X-1015F1000" << "";
    QTest::newRow("Y beyond its own travel") << "600" << "cmdYPlus" << true << "" << "on Y is longer";
    // 600 mm fits the 1015 mm of X but not the 500 mm of Y. One axis is enough to refuse the whole
    // move; X does not go alone.
    QTest::newRow("a diagonal beyond Y's travel") << "600" << "cmdYPlusXPlus" << true << "" << "on Y is longer";
    // Where the board has not told its travel, only the selector's range holds.
    QTest::newRow("travel unknown") << "10000" << "cmdXPlus" << false << "$J=G21G91X10000F1000" << "";
}

// A step longer than the machine can go runs into its end, or on past it
// where nothing stops it: the board gets no line and the operator a word.
void TestJogWidget::stepsBeyondTheTravelAreRefused()
{
    QFETCH(QString, step);
    QFETCH(QString, button);
    QFETCH(bool, travelKnown);
    QFETCH(QString, expected);
    QFETCH(QString, told);

    testsupport::RecordingUserInterface ui;
    // The panel's messages go into this recorder instead of a box on screen that would wait for an
    // answer.
    m_rig->provider.userInterfaceObject = &ui;
    // $130 and $131 are Grbl's maximum travel of X and Y in millimetres.
    m_rig->config()->setValue(130, 1015);
    m_rig->config()->setValue(131, 500);
    // The board's answers to the two settings make them known.
    QVERIFY(m_rig->fence());
    // This has to follow the fence: the board's answers would otherwise make the two settings
    // known again.
    if (!travelKnown)
        m_rig->config()->markUnknown({130, 131});
    // init() cleared the record too, but the two settings have been written since.
    m_rig->board.fake.clearRecord();
    Rig *rig = createRig();
    rig->child<ComboBoxKey>("cboJogStepXYZ")->setCurrentText(step);
    rig->child<ComboBoxKey>("cboJogFeedXY")->setCurrentText(QStringLiteral("1000"));
    QToolButton *target = rig->child<QToolButton>(button);
    // The refusal has to come from the press itself and not from a locked button.
    QVERIFY(target->isEnabled());
    click(target);
    QVERIFY(rig->fence());
    QCOMPARE(rig->jogLines(), expected.isEmpty() ? QStringList() : QStringList{expected});
    // The refused press leaves nothing held: no cancel follows it.
    QVERIFY(rig->linear()->isAtRest());
    QVERIFY(rig->realTimeBytes().isEmpty());
    QVERIFY2(ui.toldOnly(told, ADialog::Warning), qPrintable(ui.texts()));
    // The recorder lives only as long as this function, the rig until cleanup(), so the rig must
    // let go of it first.
    m_rig->provider.userInterfaceObject = nullptr;
}

void TestJogWidget::stopButton()
{
    Rig *rig = createRig();
    rig->board.fake.setPlannerBlocks(1);
    auto *arrow = rig->child<QToolButton>("cmdXPlus");
    // Press and release are sent apart here, because click() lets go at once and the move has to
    // be held while it is stopped. The step selector is still at "Continuously".
    QWindow *window = arrow->window()->windowHandle();
    const QPoint at = arrow->mapTo(arrow->window(), arrow->rect().center());
    // Held continuously while the stop button is pressed.
    QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY(rig->waitJogLines(1));
    // A click made by the program sends no mouse events, so the arrow stays pressed meanwhile.
    rig->child<QToolButton>("cmdStop")->click();
    // Waited for before the release, so the cancel can only come from the stop button.
    QVERIFY(rig->waitRealTime(0x85));
    QTest::mouseRelease(window, Qt::LeftButton, Qt::NoModifier, at);
    // The late release must not start or leave a move either.
    QVERIFY(rig->linear()->isAtRest());
}

void TestJogWidget::portrait()
{
    auto *orientation = new DynamicOrientation(&m_rig->window);
    // Turned to portrait before createRig(), so the panel finds this orientation when it is laid
    // out.
    orientation->setOrientation(Qt::PortraitOrientation);
    Rig *rig = createRig();
    auto *grid = rig->panel->findChild<QGridLayout *>(QStringLiteral("gridLayoutWidgetJog"));
    QVERIFY(grid);
    // Upright, the settings stand in column 2 of the first row with a spacer in column 1.
    QCOMPARE(grid->itemAtPosition(0, 2)->widget(), rig->child<QWidget>("w_settings"));
    QVERIFY(grid->itemAtPosition(0, 1)->spacerItem());
    for (QToolButton *button : toolButtons(rig->panel->cmdWidget()))
        QVERIFY(button->minimumWidth() >= 50);
    auto *arrows = qobject_cast<QGridLayout *>(rig->panel->cmdWidget()->arrowsLayout());
    // The gap in the arrow grid is a spacer in column 3 that asks for a width of 4 pixels.
    QCOMPARE(arrows->itemAtPosition(0, 3)->spacerItem()->sizeHint().width(), 4);
    rig->screenshot(QStringLiteral("jog-panel-portrait"));
}

// The test class is declared in a source file and not in a header, so its moc output has to be
// included here, after the class.
QCNC_TEST(TestJogWidget)
#include "TestJogWidget.moc"
