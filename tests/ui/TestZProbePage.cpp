/*
 * Tests the Z-probe settings page on its own, without a main window or a board. Values go from
 * MainSettings into the form with loadAll() and back with saveAll(), and the tests step in between
 * to change fields or stored values. The generated macro is checked twice: as text against
 * defaultMacro(), and by its effect, when runMacro() executes it with a recording `$` object.
 * Questions to the user are caught by a function installed in init(), which notes them in m_asked
 * and replies with m_answer.
 */
#include "core/Format.h"
#include "macros/ui/ScriptEditorForm.h"
#include "settings/MainSettings.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"
#include "ui/FileDialog.h"
#include "ui/settings/ZProbeSettingsPage.h"
#include "ui_ZProbeSettingsPage.h"

#include <QDoubleSpinBox>
#include <QPushButton>
#include <QTextEdit>
#include <QScriptEngine>
#include <QSpinBox>
#include <QTest>
#include <QWheelEvent>

#include <memory>

namespace {

// The macro Generate writes with the default values, line by line.
QString defaultMacro()
{
    const QStringList lines{
        "{",
        QString::fromUtf8("// Все переменные автоматически генерируются по настройкам меню!"),
        "\tvar PROBE_HEIGHT = 19.35",
        "\tvar SEARCH_RATE = 150",
        "\tvar SLOW_RATE = 10",
        "\tvar SEARCH_DIST = 50",
        "\tvar OFFSET = 0.7",
        "\tvar USE_FIXED_PROBE_POS = 0",
        "\tvar PROBE_X_MPOS = 0",
        "\tvar PROBE_Y_MPOS = 0",
        "\tvar PROBE_Z_MPOS = 0",
        QString::fromUtf8("// Конец автоматически генерируемого кода"),
        "}",
        "",
        "{",
        "\tvar WORK_P = [\"G54\", \"G55\", \"G56\", \"G57\", \"G58\", \"G59\"].indexOf(String($.gc.cs)) + 1",
        "\tif (WORK_P < 1) {",
        "\t\t$.message(\"The work coordinate system (\" + String($.gc.cs) + \") is none of G54 to G59: no work zero can be set in it.\")",
        "\t\t$.exit()",
        "\t}",
        "\t$.send(\"G4P0.1\")",
        "\t$.send(\"G21\")",
        "\tvar start_z_mpos = $.mc.z",
        "",
        "\tif (USE_FIXED_PROBE_POS == 1) {",
        "\t\t$.send(\"G90\")",
        "\t\t$.send(\"G53G0Z0\")",
        "\t\t$.send(\"G53G0 X\" + $.num(PROBE_X_MPOS) + \" Y\" + $.num(PROBE_Y_MPOS))",
        "\t\t$.send(\"G53G0 Z\" + $.num(PROBE_Z_MPOS))",
        "\t\t$.send(\"G4P0.1\")",
        "\t}",
        "",
        "\t$.send(\"G91\")",
        "\t$.send(\"G21G17\")",
        "\t$.send(\"G4P0.1\")",
        "\t$.send(\"G38.2 Z\" + $.num(-SEARCH_DIST) +  \" F\" + $.num(SEARCH_RATE))",
        "\t$.send(\"G0Z\" + $.num(OFFSET))",
        "\t$.send(\"G38.2 Z\" + $.num(-OFFSET*2) + \" F\" + $.num(SLOW_RATE))",
        "\t$.send(\"G4P0.1\")",
        "\tvar edge_mpos = $.prb.z",
        "\t$.send(\"G53G0G90Z\" + $.num(edge_mpos))",
        "\t$.send(\"G4P0.1\")",
        "\t$.send(\"G10L20P\" + $.num(WORK_P) + \"Z\" + $.num(PROBE_HEIGHT))",
        "",
        "\t$.send(\"G90G53G0Z\" + $.num(start_z_mpos))",
        "}",
    };
    // Joining puts line breaks between the lines and none after the last, as generatedMacro() also
    // checks on the page's text.
    return lines.join(QLatin1Char('\n'));
}

// Runs a macro in the script engine with a `$` that records what is sent
// (and, as "message: ...", what it tells); the board reports the system.
// $.exit ends the script as the macro run does.
QStringList runMacro(const QString &script, double machineZ, double probedZ, QString *error,
                     const QString &system = QStringLiteral("G54"))
{
    // A fresh engine for each run, so no variable of an earlier macro is left over. The native
    // functions below are plain function pointers and cannot capture, which is why `sent` reaches
    // them through the data argument.
    QScriptEngine engine;
    QStringList sent;
    QScriptValue dollar = engine.newObject();
    QScriptValue gc = engine.newObject();
    gc.setProperty(QStringLiteral("cs"), system);
    dollar.setProperty(QStringLiteral("gc"), gc);
    dollar.setProperty(QStringLiteral("message"),
                       engine.newFunction(
                           [](QScriptContext *context, QScriptEngine *, void *data) -> QScriptValue {
                               // Messages go into the same list as the sent lines, so a test also
                               // sees where among them a message came, or that nothing was sent at
                               // all.
                               static_cast<QStringList *>(data)->append(QStringLiteral("message: ")
                                                                        + context->argument(0).toString());
                               return QScriptValue();
                           },
                           &sent));
    dollar.setProperty(QStringLiteral("exit"),
                       engine.newFunction([](QScriptContext *context, QScriptEngine *) -> QScriptValue {
                           // Throwing is what stops the script at this point; a plain return would
                           // let the macro run on to its first move. The text is recognised again
                           // after evaluate(), so both places must agree on it.
                           return context->throwError(QStringLiteral("exit"));
                       }));
    QScriptValue mc = engine.newObject();
    // The machine position is fixed for the whole run and does not follow the moves sent. The
    // macro reads it once at the start and returns to it at the end.
    mc.setProperty(QStringLiteral("z"), machineZ);
    dollar.setProperty(QStringLiteral("mc"), mc);
    QScriptValue prb = engine.newObject();
    prb.setProperty(QStringLiteral("z"), probedZ);
    dollar.setProperty(QStringLiteral("prb"), prb);
    QScriptValue send = engine.newFunction(
        [](QScriptContext *context, QScriptEngine *, void *data) -> QScriptValue {
            static_cast<QStringList *>(data)->append(context->argument(0).toString());
            return QScriptValue(true);
        },
        &sent);
    dollar.setProperty(QStringLiteral("send"), send);
    // As the program's $.num writes a number into a line.
    dollar.setProperty(QStringLiteral("num"),
                       engine.newFunction([](QScriptContext *context, QScriptEngine *) -> QScriptValue {
                           // Rounding happens here and shows in the expected lines: a probed
                           // -37.12549 is sent as -37.125.
                           return formatGcodeNumber(context->argument(0).toNumber());
                       }));
    engine.globalObject().setProperty(QStringLiteral("$"), dollar);
    engine.evaluate(script);
    // The exception thrown by $.exit is a normal end and is not reported. Another one is written
    // to *error, which is otherwise left untouched, so the caller passes in an empty string.
    if (engine.hasUncaughtException() && engine.uncaughtException().toString() != QLatin1String("Error: exit"))
        *error = engine.uncaughtException().toString();
    // After an error or an exit this holds what was recorded up to that point.
    return sent;
}

} // namespace

// The Z-probe page with its adapter as the root, over a real MainSettings:
// the defaults and enabled states, the macro Generate writes, byte for byte
// and run in the script engine, and the question before overwriting.
class TestZProbePage : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void defaultsAndEnabledStates();
    void storedFlagsFollowOnLoad();
    void generatedMacro();
    void generatedMacroRuns_data();
    void generatedMacroRuns();
    void overwriteAsksFirst_data();
    void overwriteAsksFirst();
    void valuesRoundTrip();
    void storedValuesWithinTheFieldsRanges_data();
    void storedValuesWithinTheFieldsRanges();
    void macroCellEditsInTheScriptEditor();

private:
    // Declared before the page, which works on a raw pointer to it; members are destroyed in
    // reverse order, so the page goes first here as well as in cleanup().
    std::unique_ptr<MainSettings> m_settings;
    std::unique_ptr<ZProbeSettingsPage> m_page;
    // The questions asked since init(), each as "title|text".
    QStringList m_asked;
    // Read at the moment a question is asked, so a test can change it after init() has installed
    // the function.
    QMessageBox::StandardButton m_answer = QMessageBox::Yes;
};

// Qt Test calls this before every test function and again for every data row, so no row sees the
// values or questions of another.
void TestZProbePage::init()
{
    m_settings = std::make_unique<MainSettings>();
    m_page = std::make_unique<ZProbeSettingsPage>();
    // The page needs its settings before loadAll() can fill the form from them.
    m_page->setup(m_settings.get());
    m_page->loadAll();
    m_asked.clear();
    m_answer = QMessageBox::Yes;
    // Takes the place of a real message box, which would wait for a user. It captures `this`, so
    // it must not stay installed longer than the test object lives.
    FileDialog::setAskFunction([this](QWidget *, QMessageBox::Icon, const QString &title, const QString &text,
                                      QMessageBox::StandardButtons) {
        m_asked << title + QLatin1Char('|') + text;
        return m_answer;
    });
}

void TestZProbePage::cleanup()
{
    // The function goes first because it refers to this object, then the page, and the settings
    // last because the page points to them.
    FileDialog::setAskFunction({});
    m_page.reset();
    m_settings.reset();
}

void TestZProbePage::defaultsAndEnabledStates()
{
    Ui::ZProbeSettingsPage *form = m_page->form();
    QCOMPARE(form->txtProbeSearchRate->value(), 150);
    // text() is compared and not value(), so the number of decimals shown is checked too: one for
    // the distances, two for the plate thickness, three for the positions.
    QCOMPARE(form->txtProbeSearchDistance->text(), QStringLiteral("50.0"));
    QCOMPARE(form->txtProbePulloffDistance->text(), QStringLiteral("0.7"));
    QCOMPARE(form->txtProbeLocateRate->value(), 10);
    QCOMPARE(form->txtProbePlateThickness->text(), QStringLiteral("19.35"));
    QCOMPARE(form->machineProbePosX->text(), QStringLiteral("0.000"));
    // The stored "not fixed" unchecked the form's box and disabled the fields.
    QVERIFY(!form->fixedProbePositionCheckBox->isChecked());
    // The casts give the list a single element type; without them the compiler could not deduce
    // one from the mix of fields and labels.
    for (QWidget *w : {static_cast<QWidget *>(form->machineProbePosX), static_cast<QWidget *>(form->machineProbePosYLabel),
                       static_cast<QWidget *>(form->machineProbePosZ)})
        QVERIFY(!w->isEnabled());
    QVERIFY(!form->chb_userMacro->isChecked());
    QVERIFY(!form->tw_macro->isEnabled());
    QVERIFY(!form->btn_generate->isEnabled());
    // An empty macro still has a table item in its cell, which the other tests rely on when they
    // call item(0, 0).
    QCOMPARE(form->tw_macro->item(0, 0)->text(), QString());

    // From here the boxes are ticked by hand, so the widgets must follow the tick itself and not
    // just loadAll().
    form->chb_userMacro->setChecked(true);
    QVERIFY(form->tw_macro->isEnabled() && form->btn_generate->isEnabled());
    form->fixedProbePositionCheckBox->setChecked(true);
    QVERIFY(form->machineProbePosY->isEnabled() && form->machineProbePosZLabel->isEnabled());

    // The wheel changes no field.
    QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    // The event stands for one wheel notch upwards, which a plain QSpinBox would take as a step.
    // It is delivered directly, so the value can be compared straight away.
    QApplication::sendEvent(form->txtProbeSearchRate, &wheel);
    QCOMPARE(form->txtProbeSearchRate->value(), 150);
}

void TestZProbePage::storedFlagsFollowOnLoad()
{
    // init() has already loaded the page with the defaults, so these values reach the form with
    // the second loadAll().
    m_settings->useProbeMacro.setValue(true);
    m_settings->probeFixedPositionXY.setValue(true);
    m_settings->probeMacro.setValue(QStringLiteral("{\n$.send(\"G0\")\n}"));
    m_page->loadAll();
    Ui::ZProbeSettingsPage *form = m_page->form();
    QVERIFY(form->tw_macro->isEnabled() && form->btn_generate->isEnabled());
    QVERIFY(form->machineProbePosX->isEnabled());
    QCOMPARE(form->tw_macro->item(0, 0)->text(), QStringLiteral("{\n$.send(\"G0\")\n}"));

    // Unticking keeps the macro, which is stored again unchanged.
    form->chb_userMacro->setChecked(false);
    QVERIFY(!form->tw_macro->isEnabled());
    m_page->saveAll();
    QVERIFY(!m_settings->useProbeMacro.value());
    QCOMPARE(m_settings->probeMacro.value(), QStringLiteral("{\n$.send(\"G0\")\n}"));
}

void TestZProbePage::generatedMacro()
{
    Ui::ZProbeSettingsPage *form = m_page->form();
    form->chb_userMacro->setChecked(true);
    // The cell is still empty, so there is nothing to lose and no question may be asked. The
    // second click below finds a macro there and goes on because init() set the answer to Yes.
    form->btn_generate->click();
    QCOMPARE(m_asked, QStringList());
    const QString macro = form->tw_macro->item(0, 0)->text();
    QCOMPARE(macro, defaultMacro());
    // 45 line breaks make 46 lines, the last of them without a break.
    QCOMPARE(macro.count(QLatin1Char('\n')), 45);
    QVERIFY(!macro.endsWith(QLatin1Char('\n')));
    // Only a save takes it into the settings.
    QCOMPARE(m_settings->probeMacro.value(), QString());

    // The fixed position goes in even when unticked; values not yet stored count.
    form->machineProbePosX->setValue(-1234.567);
    form->txtProbeSearchRate->setValue(200);
    form->btn_generate->click();
    const QStringList lines = form->tw_macro->item(0, 0)->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.at(3), QStringLiteral("\tvar SEARCH_RATE = 200"));
    QCOMPARE(lines.at(7), QStringLiteral("\tvar USE_FIXED_PROBE_POS = 0"));
    QCOMPARE(lines.at(8), QStringLiteral("\tvar PROBE_X_MPOS = -1234.567"));
    // A later change of a value leaves the generated text alone.
    form->txtProbeSearchRate->setValue(300);
    // The text is a snapshot of the fields at the click: it still says 200 although the field now
    // holds 300.
    QCOMPARE(form->tw_macro->item(0, 0)->text().split(QLatin1Char('\n')).at(3), QStringLiteral("\tvar SEARCH_RATE = 200"));
}

void TestZProbePage::generatedMacroRuns_data()
{
    QTest::addColumn<bool>("fixed");
    QTest::addColumn<QString>("system");
    QTest::addColumn<QStringList>("expected");
    // The part common to the rows that probe. The first search goes 50 down at 150, then the tool
    // lifts by 0.7 and searches again over twice that, 1.4, at 10. It then stands on the probed
    // height, sets the work zero with the plate's 19.35 and returns to the starting height of
    // -5.5.
    const QStringList probe{"G91", "G21G17", "G4P0.1", "G38.2 Z-50 F150", "G0Z0.7", "G38.2 Z-1.4 F10", "G4P0.1",
                            "G53G0G90Z-37.125", "G4P0.1", "G10L20P1Z19.35", "G90G53G0Z-5.5"};
    // Millimetres before the first move; the work zero names the system.
    QTest::newRow("from where it stands") << false << "G54" << QStringList{"G4P0.1", "G21"} + probe;
    // Before moving sideways the tool goes up to machine Z 0, and it comes down to the probe's
    // height of -10 only once it is above the position. The order of these lines is what keeps the
    // tool clear on the way.
    QTest::newRow("at the fixed position")
        << true << "G54"
        << QStringList{"G4P0.1", "G21", "G90", "G53G0Z0", "G53G0 X-1234.567 Y20.5", "G53G0 Z-10", "G4P0.1"} + probe;
    QStringList inG59 = QStringList{"G4P0.1", "G21"} + probe;
    // G59 is the sixth name in the macro's list, hence P6. This works on a copy, so the common
    // sequence in `probe` stays as it is.
    inG59.replaceInStrings(QStringLiteral("G10L20P1Z"), QStringLiteral("G10L20P6Z"));
    QTest::newRow("in G59") << false << "G59" << inG59;
    // P0 would set the zero of whatever system the board has active: an
    // unknown system stops the macro before anything moves.
    QTest::newRow("system unknown") << false << ""
                                    << QStringList{"message: The work coordinate system () is none of G54 to G59: no "
                                                   "work zero can be set in it."};
    // The name must match an entry of the list in full. G59.1 begins like G59 but is not found, so
    // WORK_P is 0 and the message is all that gets recorded.
    QTest::newRow("G59.1") << false << "G59.1"
                           << QStringList{"message: The work coordinate system (G59.1) is none of G54 to G59: no "
                                          "work zero can be set in it."};
}

void TestZProbePage::generatedMacroRuns()
{
    QFETCH(bool, fixed);
    QFETCH(QString, system);
    QFETCH(QStringList, expected);
    Ui::ZProbeSettingsPage *form = m_page->form();
    form->fixedProbePositionCheckBox->setChecked(fixed);
    // The position is filled in for the rows without a fixed position too; there it must not lead
    // to any move.
    form->machineProbePosX->setValue(-1234.567);
    form->machineProbePosY->setValue(20.5);
    form->machineProbePosZ->setValue(-10);
    QString error;
    // Takes the text straight from generateMacro(), without the button or the table cell, so the
    // user macro box need not be ticked.
    const QStringList sent = runMacro(m_page->generateMacro(), -5.5, -37.12549, &error, system);
    // Compared first, because a script error would also shorten the list and would then be harder
    // to recognise from the lines alone.
    QCOMPARE(error, QString());
    QCOMPARE(sent, expected);
}

void TestZProbePage::overwriteAsksFirst_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<bool>("overwritten");
    // The answer is kept as an int and cast back in the test, so the column needs no meta type for
    // the enum.
    QTest::newRow("Yes") << int(QMessageBox::Yes) << true;
    QTest::newRow("No") << int(QMessageBox::No) << false;
    // A dialog closed without a choice must count as a refusal: nothing but Yes overwrites.
    QTest::newRow("closed") << int(QMessageBox::NoButton) << false;
}

void TestZProbePage::overwriteAsksFirst()
{
    QFETCH(int, answer);
    QFETCH(bool, overwritten);
    Ui::ZProbeSettingsPage *form = m_page->form();
    form->chb_userMacro->setChecked(true);
    // Text in the cell is what brings up the question; generatedMacro() covers the empty cell.
    form->tw_macro->item(0, 0)->setText(QStringLiteral("mine"));
    m_answer = QMessageBox::StandardButton(answer);
    form->btn_generate->click();
    QCOMPARE(m_asked, QStringList{"Macro generate|You are going to overwrite the macro, continue?"});
    // The fields still hold their defaults, so an overwritten cell must contain exactly the
    // default macro.
    QCOMPARE(form->tw_macro->item(0, 0)->text(), overwritten ? defaultMacro() : QStringLiteral("mine"));
}

void TestZProbePage::valuesRoundTrip()
{
    Ui::ZProbeSettingsPage *form = m_page->form();
    form->txtProbeSearchRate->setValue(320);
    form->txtProbePlateThickness->setValue(-7.25);
    form->fixedProbePositionCheckBox->setChecked(true);
    form->machineProbePosZ->setValue(-12.345);
    form->tw_macro->item(0, 0)->setText(QStringLiteral("{}"));
    m_page->saveAll();
    QCOMPARE(m_settings->probeSearchRate.value(), 320);
    QCOMPARE(m_settings->probePlateThickness.value(), -7.25);
    QVERIFY(m_settings->probeFixedPositionXY.value());
    QCOMPARE(m_settings->probeStartPositionZ.value(), -12.345);
    QCOMPARE(m_settings->probeMacro.value(), QStringLiteral("{}"));
    // A value the field cannot show is clamped on screen but kept as stored.
    m_settings->probeSearchRate.setValue(900);
    m_page->loadAll();
    QCOMPARE(form->txtProbeSearchRate->value(), 500);
    // The field shows 500 while 900 is stored. Saving must not copy the 500 back, or opening and
    // saving the page would change a setting the user never touched.
    m_page->saveAll();
    QCOMPARE(m_settings->probeSearchRate.value(), 900);
}

void TestZProbePage::storedValuesWithinTheFieldsRanges_data()
{
    QTest::addColumn<QString>("field");
    // One type for all rows, although the two rates are whole numbers in the settings; the test
    // converts them.
    QTest::addColumn<double>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("search rate above 500") << "txtProbeSearchRate" << 600.0 << "500";
    QTest::newRow("locate rate above 50") << "txtProbeLocateRate" << 60.0 << "50";
    // The field rounds to its two decimals, so 0.123 appears as 0.12. The next row shows that a
    // negative thickness is within the range and is not clamped.
    QTest::newRow("plate thickness, two decimals") << "txtProbePlateThickness" << 0.123 << "0.12";
    QTest::newRow("plate thickness below zero") << "txtProbePlateThickness" << -0.5 << "-0.50";
    QTest::newRow("pull-off above 5") << "txtProbePulloffDistance" << 7.0 << "5.0";
    QTest::newRow("start Z below -1000") << "machineProbePosZ" << -1500.0 << "-1000.000";
    // No field offers 0: a probe at F0 or to where the probe stands means
    // nothing to a board.
    QTest::newRow("search rate 0") << "txtProbeSearchRate" << 0.0 << "1";
    QTest::newRow("locate rate 0") << "txtProbeLocateRate" << 0.0 << "1";
    QTest::newRow("search distance 0") << "txtProbeSearchDistance" << 0.0 << "0.1";
    QTest::newRow("pull-off 0") << "txtProbePulloffDistance" << 0.0 << "0.1";
}

void TestZProbePage::storedValuesWithinTheFieldsRanges()
{
    QFETCH(QString, field);
    QFETCH(double, stored);
    QFETCH(QString, shown);
    // The rates are written in every row, with the default when the row is about another field.
    // The other settings are written just for their own row and otherwise keep what init()
    // created.
    m_settings->probeSearchRate.setValue(field == QLatin1String("txtProbeSearchRate") ? int(stored) : 150);
    m_settings->probeLocateRate.setValue(field == QLatin1String("txtProbeLocateRate") ? int(stored) : 10);
    if (field == QLatin1String("txtProbePlateThickness"))
        m_settings->probePlateThickness.setValue(stored);
    if (field == QLatin1String("txtProbePulloffDistance"))
        m_settings->probePulloffDistance.setValue(stored);
    if (field == QLatin1String("txtProbeSearchDistance"))
        m_settings->probeSearchDistance.setValue(stored);
    if (field == QLatin1String("machineProbePosZ"))
        m_settings->probeStartPositionZ.setValue(stored);
    m_page->loadAll();
    // The common base class finds the whole-number and the decimal fields alike, and its text()
    // gives the number as shown, decimals included.
    auto *box = m_page->findChild<QAbstractSpinBox *>(field);
    QVERIFY(box);
    QCOMPARE(box->text(), shown);
}

void TestZProbePage::macroCellEditsInTheScriptEditor()
{
    Ui::ZProbeSettingsPage *form = m_page->form();
    form->chb_userMacro->setChecked(true);
    form->tw_macro->item(0, 0)->setText(QStringLiteral("G4 P0"));
    m_page->resize(700, 600);
    // The page is put on the screen because the cell's editor is then opened, typed into and
    // clicked like a user would.
    m_page->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_page.get()));
    // Starts editing through the view, so the editor comes from the table's own delegate and
    // appears as a child of the table, where findChild() looks for it.
    form->tw_macro->edit(form->tw_macro->model()->index(0, 0));
    testsupport::drainPostedEvents();
    auto *editor = form->tw_macro->findChild<ScriptEditorForm *>();
    QVERIFY(editor);
    QCOMPARE(editor->script(), QStringLiteral("G4 P0"));
    // Typing begins at the cursor. Without this move the new line could land before the existing
    // "G4 P0".
    editor->editor()->moveCursor(QTextCursor::End);
    QTest::keyClick(editor->editor(), Qt::Key_Return);
    QTest::keyClicks(editor->editor(), QStringLiteral("G0 X1"));
    QTest::mouseClick(editor->findChild<QPushButton *>(QStringLiteral("cmdOk")), Qt::LeftButton);
    // A view gets rid of a finished editor with a deferred delete, so the events must be drained
    // before the next line can expect it to be gone.
    testsupport::drainPostedEvents();
    QVERIFY(!form->tw_macro->findChild<ScriptEditorForm *>());
    QCOMPARE(form->tw_macro->item(0, 0)->text(), QStringLiteral("G4 P0\nG0 X1"));
    m_page->saveAll();
    // The line break typed in the editor has to survive both the cell and the save into the
    // settings.
    QCOMPARE(m_settings->probeMacro.value(), QStringLiteral("G4 P0\nG0 X1"));
}

QCNC_TEST(TestZProbePage)
#include "TestZProbePage.moc"
