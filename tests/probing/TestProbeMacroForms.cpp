/*
 * Drives the probing parameter form, alone and inside the probing panel, and checks the built
 * script, the visible rows, the saving of edits, the button states and the choice of form. init()
 * makes a fresh database, macro manager, status object and recording executor, and createPanel()
 * wires a panel to them. The tests stand in for the controller by emitting status and executor
 * signals by hand, then read the outcome from the widgets, the executor's record and the database.
 * The first status signal has to come before a click on a start button, because the buttons stay
 * disabled until then.
 */
#include "controller/CncStatus.h"
#include "macros/MacroManager.h"
#include "macros/ScriptVarsSettings.h"
#include "probing/ui/ProbeMacroParamsWidget.h"
#include "probing/ui/ProbeMacroses.h"
#include "tests/macros/MacroDb.h"
#include "settings/ui/SettingsAdapter.h"
#include "tests/probing/ProbingRig.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"
#include "ui_ProbeMacroParamsWidget.h"
#include "ui_ProbeMacroses.h"
#include "widgets/WidgetUtils.h"

#include <QApplication>
#include <QDir>
#include <QDoubleSpinBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using probingtest::RecordingExecutor;

namespace {

// Returns the object names sorted, so that a comparison does not depend on the order in which
// findChildren() walks the form. An expected list has to be sorted as well.
QStringList visibleLabels(const ProbeMacroParamsWidget &form)
{
    QStringList names;
    // isVisibleTo() tells whether a label would show if the form were shown. The form is never
    // opened by the tests that use this, so isVisible() would be false for every label.
    for (QLabel *label : form.findChildren<QLabel *>()) {
        if (label->isVisibleTo(&form))
            names << label->objectName();
    }
    names.sort();
    return names;
}

} // namespace

// The probing parameter forms and the probing panel over a configuration
// database made by the schema set-up (with the shipped macros and parameter
// sets), a recording main executor and the controller's status object.
class TestProbeMacroForms : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls init() and cleanup() around every test function and around every row of a
    // data-driven one, so no row sees the database or the widgets of the row before it.
    void init();
    void cleanup();
    void buildScript_data();
    void buildScript();
    void rowsShownPerKind_data();
    void rowsShownPerKind();
    void loadingWritesNothingAndAnEditOneColumn();
    void buttonsWaitForTheFirstStatus();
    void runMarksItsButtonAndCancelStops();
    void formIsChosenByTheMacroName_data();
    void formIsChosenByTheMacroName();
    void unknownMacroRunsNothingAndTells();
    void screenshotsOfTheTabs();

private:
    ProbeMacroses *createPanel();
    QString sql(const QString &statement) const { return m_db->sql(statement); }

    // The members are declared in the order of their dependence. Destruction runs backwards, so
    // the host with its panel goes before the objects the panel was given as raw pointers.
    std::unique_ptr<macrotest::MacroDb> m_db;
    std::unique_ptr<MacroManager> m_macros;
    std::unique_ptr<controller::CncStatus> m_status;
    std::unique_ptr<RecordingExecutor> m_executor;
    std::unique_ptr<QWidget> m_host;
};

void TestProbeMacroForms::init()
{
    m_db = std::make_unique<macrotest::MacroDb>();
    // A failed check in init() makes Qt Test skip the test function, so the tests may use m_db
    // without checking it again.
    QVERIFY(m_db->isValid());
    m_macros = std::make_unique<MacroManager>();
    m_db->provider.macroManagerObject = m_macros.get();
    // The macros are read only once the database exists and the provider knows the manager.
    m_macros->loadMacros();
    m_status = std::make_unique<controller::CncStatus>();
    m_executor = std::make_unique<RecordingExecutor>();
    // Every later write to the parameter sets leaves a line here.
    QVERIFY(m_db->exec(QStringLiteral(
        "CREATE TABLE param_log (id INTEGER, size_x REAL, tool_diam REAL, search_rate INTEGER);"
        "CREATE TRIGGER param_write AFTER UPDATE ON probe_params BEGIN "
        "INSERT INTO param_log VALUES (NEW.id, NEW.size_x, NEW.tool_diam, NEW.search_rate); END;")));
}

void TestProbeMacroForms::cleanup()
{
    // A message box left open by a failed or finished test is closed here, so that the next test
    // does not count it among its own.
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w))
            box->done(QMessageBox::Cancel);
    }
    testsupport::drainPostedEvents();
    // The panel goes first, as it works on the executor, the status and the macros through raw
    // pointers. The database goes last.
    m_host.reset();
    m_executor.reset();
    m_status.reset();
    m_macros.reset();
    m_db.reset();
}

// Builds a panel over the objects of init(). The host owns the panel, so the returned pointer is
// valid until cleanup() or until another call replaces the host. The host is not shown here; only
// a test that needs real windows shows it.
ProbeMacroses *TestProbeMacroForms::createPanel()
{
    m_host = std::make_unique<QWidget>();
    m_host->resize(900, 720);
    auto *layout = new QVBoxLayout(m_host.get());
    auto *panel = new ProbeMacroses(m_host.get());
    layout->addWidget(panel);
    panel->init(m_macros.get(), m_executor.get(), m_status.get());
    return panel;
}

// Each row gives the kind of form, the stored columns, a template and the text expected from it.
// Columns are named in lower case as in the database, placeholders with a leading percent sign.
void TestProbeMacroForms::buildScript_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QVariantMap>("values");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("built");
    const QVariantMap sizes{{QStringLiteral("size_x"), 100}, {QStringLiteral("size_y"), 50}};
    QTest::newRow("case of the placeholder") << 1 << sizes << "%SIZE_X %Size_x %size_y"
                                             << "100 100 50";
    // A placeholder ends where its name ends. %SIZE_XY and %SIZE_X_2 only begin like %SIZE_X and
    // stay as they are, while the dot in "%SIZE_X." is no part of a name, which gives "100.".
    QTest::newRow("longer name stays") << 1 << sizes << "%SIZE_XY %SIZE_X_2 %SIZE_X." << "%SIZE_XY %SIZE_X_2 100.";
    // Qt's default number format keeps six significant digits and would turn 1234.567 into
    // 1234.57.
    QTest::newRow("more than six digits") << 1 << QVariantMap{{QStringLiteral("size_x"), 1234.567}} << "%SIZE_X"
                                          << "1234.567";
    // The same default format would write 1000000 as 1e+06, which is not a G-code number.
    QTest::newRow("a million, no exponent") << 1 << QVariantMap{{QStringLiteral("size_x"), 1000000}} << "%SIZE_X"
                                            << "1000000";
    QTest::newRow("small and negative") << 4
                                        << QVariantMap{{QStringLiteral("tool_diam"), 0.5},
                                                       {QStringLiteral("first_edge_start_point_dx"), -30}}
                                        << "%TOOL_DIAM %FIRST_EDGE_START_POINT_DX" << "0.5 -30";
    // Values go out with at most three decimals and are rounded, not cut: 12.3456 becomes 12.346.
    QTest::newRow("three decimals") << 1 << QVariantMap{{QStringLiteral("size_x"), 12.3456}} << "%SIZE_X" << "12.346";
    // The value passes through the form's field, whose upper limit turns 5000 into 1000.
    QTest::newRow("clamped to the range") << 1 << QVariantMap{{QStringLiteral("tool_diam"), 5000}} << "%TOOL_DIAM"
                                          << "1000";
    // Integer fields cut the fraction: 8000.9 becomes 8000 and not 8001.
    QTest::newRow("integer rate") << 1 << QVariantMap{{QStringLiteral("xy_fast_rate"), 8000.9}} << "F%XY_FAST_RATE"
                                  << "F8000";
    // A column the row does not hold counts as 0; the placeholder is still replaced.
    QTest::newRow("missing column") << 1 << QVariantMap() << "%SEARCH_DIST %SIZE_X" << "0 0";
    // A check box is written as 1 or 0 and a combo box as its index. zero_z_after is not in the
    // row, hence the 0 in the middle.
    QTest::newRow("check boxes and combo") << 4
                                           << QVariantMap{{QStringLiteral("test_mode"), 1},
                                                          {QStringLiteral("select_rotation_edge"), 1}}
                                           << "%TEST_MODE %ZERO_Z_AFTER %SELECT_ROTATION_EDGE" << "1 0 1";
    // %EDGE_OFFSET and %CORNER_OFFSET both read the edge_offset column, so the one value 20
    // appears twice.
    QTest::newRow("offsets") << 4 << QVariantMap{{QStringLiteral("offset"), 2}, {QStringLiteral("edge_offset"), 20}}
                             << "%OFFSET %EDGE_OFFSET %CORNER_OFFSET" << "2 20 20";
    // The directions come from the arguments of buildScript(), here -1 and 1, and not from the
    // row. A name the form does not know is left in the text with its percent sign.
    QTest::newRow("directions and unknown") << 1 << QVariantMap() << "%X_DIRECTION %Y_DIRECTION %NOT_A_PARAM"
                                            << "-1 1 %NOT_A_PARAM";
}

void TestProbeMacroForms::buildScript()
{
    QFETCH(int, type);
    QFETCH(QVariantMap, values);
    QFETCH(QString, script);
    QFETCH(QString, built);
    QMap<QString, double> row;
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        row.insert(it.key(), it.value().toDouble());
    ProbeMacroParamsWidget form;
    // The spy is connected before setParams(), so a report sent while the values load would be
    // counted too. In the panel such a report would stand for an edit by the user.
    QSignalSpy reports(&form, &ProbeMacroParamsWidget::updateParams);
    form.setParams(type, row);
    QCOMPARE(form.buildScript(script, -1, 1), built);
    QCOMPARE(reports.count(), 0);
}

// The extra labels are those expected beside the common ones. The hidden labels are checked by
// name as well, which proves that they exist in the form and are merely not shown.
void TestProbeMacroForms::rowsShownPerKind_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("zeroZ");
    QTest::addColumn<bool>("rotation");
    QTest::addColumn<QStringList>("extra");
    QTest::addColumn<QStringList>("hidden");
    const QStringList sizes{"lbl_sizeX", "lbl_sizeY"};
    const QStringList zeroing{"lbl_zeroXYAfter", "lbl_zeroZAfter"};
    const QStringList twoPoints{"lbl_rotation", "lbl_searchDistance", "lbl_secondPointOffset"};
    const QStringList cornerOnly{"lbl_firstEdgeXOffset", "lbl_firstEdgeYOffset", "lbl_secondEdgeXOffset",
                                 "lbl_secondEdgeYOffset", "lbl_testMode"};
    const QStringList point{"lbl_rotationX", "lbl_rotationY", "lbl_wclbl"};
    // The kinds 1 and 2 differ here only in the edge offset: with zero Z checked it appears for an
    // inside search but not for an outside one.
    QTest::newRow("outside, zero Z: no edge offset") << 1 << true << false << sizes + zeroing
                                                     << twoPoints + cornerOnly + QStringList{"lbl_edgeOffset"};
    QTest::newRow("inside, zero Z: edge offset") << 2 << true << false << sizes + zeroing + QStringList{"lbl_edgeOffset"}
                                                 << twoPoints + cornerOnly;
    // The point of rotation belongs to both kinds that can rotate, while the choice of the
    // rotation edge is left to the corner.
    QTest::newRow("rotation, checked: the point only")
        << 3 << false << true << twoPoints + point << sizes + zeroing + cornerOnly + QStringList{"lbl_csRatateEdge"};
    QTest::newRow("corner, both") << 4 << true << true
                                  << twoPoints + cornerOnly + zeroing + point
                                         + QStringList{"lbl_edgeOffset", "lbl_csRatateEdge"}
                                  << sizes;
    // Both flags are set although this kind shows neither check box, so a stored flag alone must
    // not bring up the dependent rows.
    QTest::newRow("measure") << 5 << true << true << sizes
                             << twoPoints + cornerOnly + zeroing + point
                                    + QStringList{"lbl_edgeOffset", "lbl_csRatateEdge"};
}

void TestProbeMacroForms::rowsShownPerKind()
{
    QFETCH(int, type);
    QFETCH(bool, zeroZ);
    QFETCH(bool, rotation);
    QFETCH(QStringList, extra);
    QFETCH(QStringList, hidden);
    const QStringList common{"lbl_XYFastRate", "lbl_ZFastRate", "lbl_isMachineSafeZ", "lbl_offset", "lbl_pause",
                             "lbl_safeZ", "lbl_searchRate", "lbl_slowRate", "lbl_toolDiam"};
    ProbeMacroParamsWidget form;
    // Stored flags show their dependent rows as they load.
    form.setParams(type, {{QStringLiteral("zero_z_after"), zeroZ ? 1.0 : 0.0},
                          {QStringLiteral("cs_rotate_enable"), rotation ? 1.0 : 0.0}});
    // The whole list is compared, so a label that shows up without being expected fails the row
    // just as a missing one does.
    QStringList expected = common + extra;
    expected.sort();
    QCOMPARE(visibleLabels(form), expected);
    for (const QString &name : hidden)
        QVERIFY2(!form.findChild<QLabel *>(name)->isVisibleTo(&form), qPrintable(name));
    // Unchecking hides the dependent rows again.
    form.form()->chb_zeroZAfter->setChecked(false);
    // From here the input fields are checked and not their labels, as the two are separate widgets
    // that have to hide together.
    form.form()->chb_rotation->setChecked(false);
    QVERIFY(!form.form()->dsb_edgeOffset->isVisibleTo(&form));
    QVERIFY(!form.form()->dsb_rotationX->isVisibleTo(&form));
    QVERIFY(!form.form()->cb_csRatateEdge->isVisibleTo(&form));
    // Some kinds reuse a row under another caption, so the text has to follow the type given to
    // setParams().
    if (type == 2)
        QCOMPARE(form.form()->lbl_sizeX->text(), QStringLiteral("Hole size X, mm:"));
    if (type == 4)
        QCOMPARE(form.form()->lbl_edgeOffset->text(), QStringLiteral("Corner offset, mm:"));
}

// Counts database writes through the trigger of init(): each updated row of probe_params adds one
// line to param_log, with the values it had after the update.
void TestProbeMacroForms::loadingWritesNothingAndAnEditOneColumn()
{
    ProbeMacroses *panel = createPanel();
    // Pending events are handled first, so that a write put off to the event loop would be in the
    // log before it is counted.
    testsupport::drainPostedEvents();
    // The stored sets are shown, and loading wrote none back.
    QCOMPARE(panel->form()->w_paramsOut->form()->dsb_toolDiam->value(), 6.0);
    QCOMPARE(panel->form()->w_paramsCorner->form()->dsb_edgeOffset->value(), 20.0);
    QCOMPARE(panel->form()->w_paramsCorner->form()->cb_csRatateEdge->currentIndex(), 1);
    QCOMPARE(sql(QStringLiteral("SELECT count(*) FROM param_log")), QStringLiteral("0"));

    // One step of the inside set's search rate: one write, of its row.
    QSpinBox *rate = panel->form()->w_paramsIn->form()->sb_searchRate;
    rate->stepBy(1);
    // The log line reads id, size_x, tool_diam, search_rate. One step takes the rate from 500 to
    // 501, and the single line shows that the row was written once with its other values kept.
    QCOMPARE(sql(QStringLiteral("SELECT * FROM param_log")), QStringLiteral("2|100.0|6.0|501"));
    // In the table at once, and the other sets untouched.
    QCOMPARE(sql(QStringLiteral("SELECT group_concat(search_rate) FROM probe_params ORDER BY id")),
             QStringLiteral("500,501,500,500,500"));
    // A value set by code takes the same way to the table as a step of the spin box.
    panel->form()->w_paramsMeasure->form()->dsb_sizeX->setValue(42.5);
    QCOMPARE(sql(QStringLiteral("SELECT * FROM param_log WHERE id = 5")), QStringLiteral("5|42.5|6.0|500"));
}

// Follows the button containers through three states: closed before any status, open after it, and
// closed again for as long as a program runs.
void TestProbeMacroForms::buttonsWaitForTheFirstStatus()
{
    ProbeMacroses *panel = createPanel();
    Ui::ProbeMacroses *form = panel->form();
    const QList<QWidget *> containers{form->w_outBtns, form->w_inBtns, form->w_rotateBtns, form->w_cornerBtns,
                                      form->w_measureBtns};
    // The counts show that the panel collected the buttons of all its tabs into the two groups. A
    // button added to a tab has to be counted here.
    QCOMPARE(panel->startButtons().buttons().size(), 34);
    QCOMPARE(panel->cancelButtons().buttons().size(), 5);
    for (QWidget *container : containers)
        QVERIFY(!container->isEnabled());
    for (QAbstractButton *cancel : panel->cancelButtons().buttons())
        QVERIFY(!cancel->isEnabled());
    // The machine may take a macro: the first status change opens them.
    emit m_status->statusChanged();
    for (QWidget *container : containers)
        QVERIFY(container->isEnabled());
    // A program runs: closed again.
    m_executor->running = true;
    // The flags are set before the signal, so a slot that asks the executor during the signal
    // finds the new state.
    m_executor->programRunning = true;
    emit m_executor->eventsObject.executionStarted(nullptr);
    for (QWidget *container : containers)
        QVERIFY(!container->isEnabled());
    // The program ended.
    m_executor->set(false, false);
    for (QWidget *container : containers)
        QVERIFY(container->isEnabled());
}

// Follows one temporary macro from the click to its end: it is built and run, its button is
// marked, a second click stops it, and macroDone() restores the panel and removes the macro.
void TestProbeMacroForms::runMarksItsButtonAndCancelStops()
{
    // Saved before the panel is made, because the panel fills its result fields when it is set up.
    ScriptVarsSettings::save(QStringLiteral("probe_outside_res"), QStringLiteral("before"));
    ProbeMacroses *panel = createPanel();
    Ui::ProbeMacroses *form = panel->form();
    QCOMPARE(form->text_outLastResult->toPlainText(), QStringLiteral("before"));
    QCOMPARE(form->text_measureLastResult->toPlainText(), QString());
    emit m_status->statusChanged();

    QTest::mouseClick(form->btn_outsideLeft, Qt::LeftButton);
    QCOMPARE(m_executor->macrosRun.size(), 1);
    const QUuid id = m_executor->macrosRun.first();
    // The id on the button is how the panel later finds the button that belongs to a started
    // macro.
    QCOMPARE(form->btn_outsideLeft->property("macroId").toUuid(), id);
    Macro *temporary = m_macros->macro(id);
    QVERIFY(temporary);
    QVERIFY(temporary->isTemporary());
    // The left-face search: X direction 1, Y 0, the outside set's values.
    QVERIFY(temporary->script().contains(QStringLiteral("var X_DIRECTION = 1\n")));
    QVERIFY(temporary->script().contains(QStringLiteral("var Y_DIRECTION = 0\n")));
    QVERIFY(temporary->script().contains(QStringLiteral("var SEARCH_RATE = 500\n")));
    // No percent sign may be left, which shows that every placeholder was replaced. A macro that
    // used the sign for anything else would fail here too.
    QVERIFY(!temporary->script().contains(QLatin1Char('%')));

    m_executor->running = true;
    emit m_executor->eventsObject.macroStarted(id.toString());
    QVERIFY(hasStyleClass(form->btn_outsideLeft, QStringLiteral("danger")));
    // The running macro's own button stays enabled because it now serves to stop the macro; the
    // start buttons checked below are disabled on its own tab and on another one.
    QVERIFY(form->btn_outsideLeft->isEnabled());
    QVERIFY(!form->btn_outsideRigth->isEnabled());
    QVERIFY(!form->btn_measureInX->isEnabled());
    QVERIFY(!form->w_paramsOut->isEnabled());
    QVERIFY(!form->w_paramsMeasure->isEnabled());
    for (QAbstractButton *cancel : panel->cancelButtons().buttons())
        QVERIFY(cancel->isEnabled());

    // Its own button and a cancel button of another tab stop it; nothing new runs.
    m_executor->calls.clear();
    QTest::mouseClick(form->btn_outsideLeft, Qt::LeftButton);
    QTest::mouseClick(form->btn_cancelMeasure, Qt::LeftButton);
    // Two clicks give two stop calls, and the count of macros run stays at 1, so the marked button
    // did not start its macro again.
    QCOMPARE(m_executor->calls, (QStringList{"stopMacro", "stopMacro"}));
    QCOMPARE(m_executor->macrosRun.size(), 1);

    // The macro saved its result and ended.
    ScriptVarsSettings::save(QStringLiteral("probe_outside_res"), QStringLiteral("machine coordinate X: 13.000."));
    // The result is saved and the flag cleared before macroDone(), as the panel reads the result
    // when that signal arrives.
    m_executor->running = false;
    emit m_executor->eventsObject.macroDone(id.toString());
    QVERIFY(!hasStyleClass(form->btn_outsideLeft, QStringLiteral("danger")));
    QVERIFY(form->btn_outsideRigth->isEnabled());
    QVERIFY(form->w_paramsOut->isEnabled());
    for (QAbstractButton *cancel : panel->cancelButtons().buttons())
        QVERIFY(!cancel->isEnabled());
    // The temporary macro has left the manager, so the pointer taken from it above must not be
    // used from here on.
    QVERIFY(!m_macros->contains(id));
    QCOMPARE(form->text_outLastResult->toPlainText(), QStringLiteral("machine coordinate X: 13.000."));

    // A macro started elsewhere: no button is its, all are disabled until its end.
    const QString other = QUuid::createUuid().toString();
    emit m_executor->eventsObject.macroStarted(other);
    // The id matches no button, so none gets the danger mark.
    for (QAbstractButton *button : panel->startButtons().buttons())
        QVERIFY(!button->isEnabled() && !hasStyleClass(button, QStringLiteral("danger")));
    emit m_executor->eventsObject.macroDone(other);
    for (QAbstractButton *button : panel->startButtons().buttons())
        QVERIFY(button->isEnabled());
}

// Each form gets a number of its own, from 11 to 55, so the number in the script tells which form
// filled it. Shipped names share words: measure_outside_length contains "outside", and
// corner_outside and search_wpiece_corner both contain "corner". A choice by such words depends on
// the order in which they are tested.
void TestProbeMacroForms::formIsChosenByTheMacroName_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("size");
    QTest::newRow("measure outside uses the measure form") << "btn_measureOutX" << "var SIZE_X = 55\n";
    QTest::newRow("corner outside uses the outside form") << "btn_outsideTopLeft" << "var SIZE_X = 11\n";
    QTest::newRow("corner inside uses the inside form") << "btn_insideTopLeft" << "var SIZE_X = 22\n";
    QTest::newRow("vertex uses the corner form") << "btn_cornerLeftUp" << "var SEARCH_DIST = 44\n";
    QTest::newRow("rotation uses the rotation form") << "btn_rotateLeftUp" << "var SEARCH_DIST = 33\n";
}

void TestProbeMacroForms::formIsChosenByTheMacroName()
{
    QFETCH(QString, button);
    QFETCH(QString, size);
    ProbeMacroses *panel = createPanel();
    Ui::ProbeMacroses *form = panel->form();
    form->w_paramsOut->form()->dsb_sizeX->setValue(11);
    form->w_paramsIn->form()->dsb_sizeX->setValue(22);
    form->w_paramsRotate->form()->dsb_searchDistance->setValue(33);
    form->w_paramsCorner->form()->dsb_searchDistance->setValue(44);
    form->w_paramsMeasure->form()->dsb_sizeX->setValue(55);
    // Opens the start buttons; without it the click below would reach a disabled button.
    emit m_status->statusChanged();
    QTest::mouseClick(panel->findChild<QToolButton *>(button), Qt::LeftButton);
    QCOMPARE(m_executor->macrosRun.size(), 1);
    const QString script = m_macros->macro(m_executor->macrosRun.first())->script();
    QVERIFY2(script.contains(size), qPrintable(script.left(600)));
}

void TestProbeMacroForms::unknownMacroRunsNothingAndTells()
{
    ProbeMacroses *panel = createPanel();
    emit m_status->statusChanged();
    // The operator renamed the macro.
    m_macros->macroByName(QStringLiteral("hole_center_inside"))->setName(QStringLiteral("renamed"));
    // The button still carries the old name, which the manager can no longer find.
    QTest::mouseClick(panel->form()->btn_insideCenter, Qt::LeftButton);
    testsupport::drainPostedEvents();
    QVERIFY(m_executor->macrosRun.isEmpty());
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            boxes << box;
    }
    // A box may be a top-level widget, a child of the panel or both, so the second pass adds only
    // those not yet in the list.
    for (QMessageBox *box : panel->findChildren<QMessageBox *>()) {
        if (box->isVisible() && !boxes.contains(box))
            boxes << box;
    }
    QCOMPARE(boxes.size(), 1);
    QVERIFY(boxes.first()->text().contains(QStringLiteral("hole_center_inside")));

    // A macro the manager holds whose name chooses no form runs empty.
    QToolButton *measure = panel->form()->btn_measureInX;
    measure->setProperty("name", QStringLiteral("probe_lib"));
    QTest::mouseClick(measure, Qt::LeftButton);
    // The count is 1 and not 2, since the click on the renamed macro ran nothing.
    QCOMPARE(m_executor->macrosRun.size(), 1);
    QCOMPARE(m_macros->macro(m_executor->macrosRun.first())->script(), QString());
}

// Saves a picture of each tab in a folder beside the test program. The only failures are a window
// that does not appear, a wrong count of tabs, a picture that cannot be saved or a button without
// an icon; the pictures themselves are not compared.
void TestProbeMacroForms::screenshotsOfTheTabs()
{
    ProbeMacroses *panel = createPanel();
    emit m_status->statusChanged();
    m_host->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_host.get()));
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    QTabWidget *tabs = panel->form()->tabWidget;
    QCOMPARE(tabs->count(), 5);
    for (int i = 0; i < tabs->count(); ++i) {
        tabs->setCurrentIndex(i);
        // The tab change is worked off first, so that the picture shows the new page.
        testsupport::drainPostedEvents();
        QVERIFY(m_host->grab().save(folder + QStringLiteral("/probe_macros_%1.png").arg(tabs->widget(i)->objectName())));
    }
    // Every picture is there.
    for (QAbstractButton *button : panel->startButtons().buttons())
        QVERIFY2(!button->icon().isNull() && !button->icon().pixmap(80, 80).isNull(), qPrintable(button->objectName()));
}

// The class is declared in a source file, so its generated moc code has to be included at the end.
QCNC_TEST(TestProbeMacroForms)
#include "TestProbeMacroForms.moc"
