/*
 * Drives the executive node page through its real form against a fake board and checks what it
 * shows, what it asks and what it stores. The Page fixture holds a NodeRig with board, settings
 * and database, builds the widget once a session exists, and puts a handler behind the page's
 * questions that records them and answers from a queue. A test opens a head in the table, edits
 * fields, then clicks a button or calls saveNodes. It then compares the recorded questions, the
 * table and the raw database rows. The session has to be open before the widget is built, and
 * answers have to be queued before the action that asks.
 */
#include "controller/CncInfo.h"
#include "nodes/ExecutiveNodeManager.h"
#include "tests/nodes/NodeRig.h"
#include "tests/support/TestRegistry.h"
#include "macros/ui/EditMacros.h"
#include "nodes/ui/ExecutiveNodeWidget.h"
#include "widgets/FileDialog.h"
#include "ui_ExecutiveNodeWidget.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

#include <memory>

using controller::Tool;
using executivenode::ExecutiveNode;
using testsupport::NodeRig;

namespace {

// One question as the page asked it, kept by value so that a test can compare it after the call
// has returned.
struct Question
{
    QMessageBox::Icon icon;
    QString title;
    QString text;
};

// The connected board, its heads, and the page on its own, shown; the
// questions are answered from a list and recorded.
struct Page
{
    // Declared before the widget, so it also outlives the widget when the members are destroyed in
    // reverse order.
    std::unique_ptr<NodeRig> rig = std::make_unique<NodeRig>();
    std::unique_ptr<ExecutiveNodeWidget> widget;
    QList<Question> questions;
    // Used up from the front, one for each question. Once the list is empty every further question
    // gets Ok, so a test queues just the answers that matter.
    QList<QMessageBox::StandardButton> answers;

    Page()
    {
        // The handler captures this page, so it may not stay installed longer than the page lives;
        // the destructor takes it out again.
        FileDialog::setAskFunction([this](QWidget *, QMessageBox::Icon icon, const QString &title,
                                          const QString &text, QMessageBox::StandardButtons) {
            questions << Question{icon, title, text};
            return answers.isEmpty() ? QMessageBox::Ok : answers.takeFirst();
        });
    }
    ~Page()
    {
        // The widget goes first, while the rig and the handler still exist. A question asked
        // during its destruction would still find the lists it is written to.
        widget.reset();
        FileDialog::setAskFunction({});
    }

    // A board of the advanced models, with the setting on.
    void advanced()
    {
        // Sets both the model and the setting. The tests call this before the board is opened, so
        // the session starts with the advanced model.
        rig->board.fake.setModelId(controller::CncInfoState::SERA_4E);
        rig->settings->advancedMode.setValue(true);
    }

    // Returns false without building the widget if the board or the session fails, so a caller
    // must stop there: form() goes through the widget pointer. The wait for exposure matters
    // because isVisible() on a field is true only when its window is shown too.
    bool open()
    {
        if (!rig->open() || !rig->session())
            return false;
        widget = std::make_unique<ExecutiveNodeWidget>();
        widget->resize(800, 900);
        widget->show();
        return QTest::qWaitForWindowExposed(widget.get());
    }

    Ui::ExecutiveNodeWidget *form() const { return widget->form(); }

    // Looks for the name in column 1 and gives the first match, or -1 if no row has it. Tests use
    // the -1 to show that a head is gone.
    int rowOf(const QString &name) const
    {
        for (int row = 0; row < form()->tw_nodeList->rowCount(); ++row) {
            if (form()->tw_nodeList->item(row, 1)->text() == name)
                return row;
        }
        return -1;
    }
    // Opens the head of the row as a click on it does.
    void openRow(int row)
    {
        // Selecting a row from code emits no itemClicked, so the slot is invoked by its name with
        // the item of the name column.
        form()->tw_nodeList->selectRow(row);
        QMetaObject::invokeMethod(widget.get(), "on_tw_nodeList_itemClicked",
                                  Q_ARG(QTableWidgetItem *, form()->tw_nodeList->item(row, 1)));
    }
    // The name has to be in the table. For an unknown one rowOf gives -1, and the slot would be
    // handed a null item.
    void openNode(const QString &name) { openRow(rowOf(name)); }

    QStringList texts() const
    {
        QStringList list;
        for (const Question &q : questions)
            list << q.text;
        return list;
    }

    // Gives the texts in the order of the list, so a comparison checks the order of the entries as
    // well.
    static QStringList items(const QComboBox *combo)
    {
        QStringList list;
        for (int i = 0; i < combo->count(); ++i)
            list << combo->itemText(i);
        return list;
    }
};

// Answers the next macro editor with the text (Save) or Cancel.
void answerEditor(const QString &text, bool save)
{
    // Call this before the click that opens the editor. The click blocks in the dialog's own event
    // loop, and the timer fires inside that loop. Text and choice are captured by value because
    // this function has returned by then.
    QTimer::singleShot(0, [text, save]() {
        auto *dialog = qobject_cast<EditMacros *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // The text is written before either choice, so Cancel is tested with an editor whose
        // content was really changed.
        dialog->table()->item(0, 0)->setText(text);
        save ? dialog->accept() : dialog->reject();
    });
}

} // namespace

// The page of the executive nodes against the fake board: its lists, the
// default activation scripts, deletion, and the checks and storage of a save.
class TestExecutiveNodeWidget : public QObject
{
    Q_OBJECT
private slots:
    void listsFromTheBoard();
    // A slot ending in _data fills the table for the test of the same name, which then runs once
    // for each row with a fresh Page.
    void withoutAdvancedModeLittleIsEditable_data();
    void withoutAdvancedModeLittleIsEditable();
    void controllerWithoutTravelKeepsTheFormsRanges();
    void defaultMacroText_data();
    void defaultMacroText();
    void createOverAnExistingScript_data();
    void createOverAnExistingScript();
    void commandWordChecks_data();
    void commandWordChecks();
    void deleteAsksAndKeepsTheActiveHead();
    void deleteAllKeepsTheActiveHead();
    void saveChecks_data();
    void saveChecks();
    void newStepperHeadIsStoredAndListed();
    void pneumaticHeadStoresItsMacrosAndBindings();
    void screenshot();
};

// Checks the combo boxes and the table against the fake board, then opens the laser head and
// checks which fields appear.
void TestExecutiveNodeWidget::listsFromTheBoard()
{
    Page page;
    QVERIFY(page.open());
    Ui::ExecutiveNodeWidget *form = page.form();
    // A gantry offers milling, laser and the tangential blade.
    QCOMPARE(Page::items(form->cb_toolTypes), (QStringList{"Select type...", "Milling", "Laser", "Tang. blade"}));
    // The fake board has four outputs, and axis A is rotary.
    QCOMPARE(Page::items(form->cb_controlPin), (QStringList{"O1", "O2", "O3", "O4"}));
    // The item data is the output's bit, not its number: index 2 is O3 with 1 << 2 = 4, and index
    // 3 is O4 with 1 << 3 = 8. The scripts use this value as their P word.
    QCOMPARE(form->cb_controlPin->itemData(2).toInt(), 4);
    QCOMPARE(form->cb_controlPin->itemData(3).toInt(), 8);
    QCOMPARE(Page::items(form->cb_xAxis), (QStringList{"X", "Y", "Z"}));
    QCOMPARE(Page::items(form->cb_yAxis), (QStringList{"X", "Y", "Z"}));
    QCOMPARE(Page::items(form->cb_verticalAxis), QStringList{"Z"});
    QCOMPARE(Page::items(form->cb_rotaryAxis), QStringList{"A"});
    QCOMPARE(Page::items(form->cb_workProfile), QStringList{"Basic"});
    // The data of a profile entry is the profile's id, so a head's stored id can be matched
    // whatever the position in the list.
    QCOMPARE(form->cb_workProfile->itemData(0).toInt(), page.rig->profiles.baseProfile()->id());

    // The available heads: the lathe is not offered by a gantry.
    QCOMPARE(form->tw_nodeList->rowCount(), 2);
    // The head is changed in memory and not saved. That the table shows the new offset after
    // setExecutiveNodeList proves that it is filled from the manager's nodes.
    ExecutiveNode *laser = page.rig->nodes.nodeById(page.rig->nodes.nodes().value(1)->id());
    laser->zeroOffset().setX(10);
    laser->setWorkProfileId(999);
    page.widget->setExecutiveNodeList();
    QCOMPARE(form->tw_nodeList->item(1, 0)->text(), QStringLiteral("2"));
    // Columns 1 to 4 are name, tool type, zero offset and driver. Name and type have the same text
    // for this head.
    QCOMPARE(form->tw_nodeList->item(1, 1)->text(), QStringLiteral("Laser"));
    QCOMPARE(form->tw_nodeList->item(1, 2)->text(), QStringLiteral("Laser"));
    QCOMPARE(form->tw_nodeList->item(1, 3)->text(), QStringLiteral("X: 10, Y: 0, Z: 0"));
    QCOMPARE(form->tw_nodeList->item(1, 4)->text(), QStringLiteral("Stepper"));
    // The settings part stays hidden until a head is opened.
    QVERIFY(!form->w_nodeSettings->isVisible());
    page.openRow(1);
    QVERIFY(form->w_nodeSettings->isVisible());
    QCOMPARE(form->cb_toolTypes->currentText(), QStringLiteral("Laser"));
    // A profile id no profile has selects the first.
    QCOMPARE(form->cb_workProfile->currentIndex(), 0);
    // The limits on show follow the tool type: laser power for a laser, with the spindle speed
    // hidden.
    QVERIFY(form->spbMaxLaserPwr->isVisible());
    QVERIFY(!form->spbMaxSpindleRpm->isVisible());
    // Filling the form does not count as an edit, not even here, where profile id 999 was replaced
    // by the first entry.
    QVERIFY(!page.widget->isNodeChanged());
}

void TestExecutiveNodeWidget::withoutAdvancedModeLittleIsEditable_data()
{
    QTest::addColumn<QString>("head");
    QTest::addColumn<bool>("offsets");
    QTest::addColumn<bool>("apply");
    QTest::newRow("milling") << "Milling" << false << true;
    QTest::newRow("laser") << "Laser" << true << true;
}

// Runs without advanced(), so the page is in its basic mode. The X offset can be edited for the
// laser but not for the milling head, while the apply part is visible for both.
void TestExecutiveNodeWidget::withoutAdvancedModeLittleIsEditable()
{
    QFETCH(QString, head);
    QFETCH(bool, offsets);
    QFETCH(bool, apply);
    Page page;
    QVERIFY(page.open());
    page.openNode(head);
    Ui::ExecutiveNodeWidget *form = page.form();
    // Each part is checked with its object name as the message, so a failure tells which of them
    // was visible.
    for (QWidget *part : {form->w_addDelete, form->w_axes, form->w_driveType, form->w_toolBindSettings,
                          form->w_workProfile})
        QVERIFY2(!part->isVisible(), qPrintable(part->objectName()));
    QVERIFY(!form->line_name->isEnabled());
    QVERIFY(!form->cb_toolTypes->isEnabled());
    QCOMPARE(form->dsb_offsetX->isEnabled(), offsets);
    QCOMPARE(form->w_apply->isVisible(), apply);
}

void TestExecutiveNodeWidget::controllerWithoutTravelKeepsTheFormsRanges()
{
    Page page;
    QVERIFY(page.rig->open());
    QVERIFY(page.rig->session());
    // The keys have to be removed after the session has opened and before the widget is built,
    // because the first check looks at the ranges right after construction.
    for (int key : {130, 131, 132})
        page.rig->config()->remove(key);
    // Declared after the page, so it is destroyed before the rig it works on.
    ExecutiveNodeWidget widget;
    QCOMPARE(widget.form()->dsb_offsetX->maximum(), 99.99);
    // Filling the list is a second chance to set the ranges. Without the keys it must leave the
    // form's own limits alone as well.
    widget.setExecutiveNodeList();
    QCOMPARE(widget.form()->dsb_offsetZ->minimum(), 0.0);
    // With the keys the ranges are the machine's travel.
    Page full;
    QVERIFY(full.open());
    // The range reaches the same distance to both sides of zero, so negative offsets become
    // possible, unlike the form's own minimum of 0.
    QCOMPARE(full.form()->dsb_offsetX->minimum(), -200.0);
    QCOMPARE(full.form()->dsb_offsetX->maximum(), 200.0);
}

// The mask is written into the P word as it is: O3 has the mask 4 and gives P4.
void TestExecutiveNodeWidget::defaultMacroText_data()
{
    QTest::addColumn<bool>("on");
    QTest::addColumn<double>("before");
    QTest::addColumn<double>("after");
    QTest::addColumn<int>("mask");
    QTest::addColumn<QString>("text");
    QTest::newRow("O3 on") << true << 0.5 << 1.0 << 4 << "G4 P0.5\nM64 P4\nG4 P1";
    // Delays are rounded to three decimals, so 12.3456789 becomes 12.346. Trailing zeros are
    // dropped, as in the row above, where 1.0 becomes 1.
    QTest::newRow("three decimals") << false << 12.3456789 << 0.001 << 1 << "G4 P12.346\nM65 P1\nG4 P0.001";
    // A mask of 0 still gives all three lines, with P0 in the middle one.
    QTest::newRow("no output") << true << 0.0 << 0.25 << 0 << "G4 P0\nM64 P0\nG4 P0.25";
}

void TestExecutiveNodeWidget::defaultMacroText()
{
    QFETCH(bool, on);
    QFETCH(double, before);
    QFETCH(double, after);
    QFETCH(int, mask);
    QFETCH(QString, text);
    // German writes a decimal comma. The script must keep the point whatever the default locale
    // is, since "G4 P0,5" would not be the same G-code.
    QLocale::setDefault(QLocale(QLocale::German));
    QCOMPARE(ExecutiveNodeWidget::defaultMacroText(on, before, after, mask), text);
    QLocale::setDefault(QLocale::c());
}

// Each row gives the answer to the "Exists" question and the script the head must have afterwards.
// The script before the question is M7.
void TestExecutiveNodeWidget::createOverAnExistingScript_data()
{
    QTest::addColumn<int>("answer");
    QTest::addColumn<QString>("script");
    QTest::newRow("Abort keeps it") << int(QMessageBox::Abort) << "M7";
    QTest::newRow("Open edits it") << int(QMessageBox::Open) << "M8";
    QTest::newRow("Yes replaces it") << int(QMessageBox::Yes) << "G4 P0.5\nM64 P4\nG4 P0.5";
}

// Follows one script through its life: made by default, edited to M7, an edit cancelled, and then
// made again over the existing one.
void TestExecutiveNodeWidget::createOverAnExistingScript()
{
    QFETCH(int, answer);
    QFETCH(QString, script);
    Page page;
    QVERIFY(page.open());
    page.openNode(QStringLiteral("Milling"));
    Ui::ExecutiveNodeWidget *form = page.form();
    // Index 1 is the pneumatic drive, the one that works with an output and scripts.
    form->cb_driveType->setCurrentIndex(1);
    form->line_activationMacros->setText(QStringLiteral("M100"));
    // Index 2 is O3 with the mask 4, hence the M64 P4 in the scripts below.
    form->cb_controlPin->setCurrentIndex(2);
    // The first script is made without a question.
    form->btn_createActivMacro->click();
    QVERIFY(page.questions.isEmpty());
    QCOMPARE(page.widget->activationScript(), QStringLiteral("G4 P0.5\nM64 P4\nG4 P0.5"));
    // Has to come before the click, which returns only after the editor is closed.
    answerEditor(QStringLiteral("M7"), true);
    form->btn_editActivMacro->click();
    QCOMPARE(page.widget->activationScript(), QStringLiteral("M7"));
    // Cancel in the editor keeps the script.
    answerEditor(QStringLiteral("M99"), false);
    form->btn_editActivMacro->click();
    QCOMPARE(page.widget->activationScript(), QStringLiteral("M7"));

    page.answers = {QMessageBox::StandardButton(answer)};
    // Only Open leads on to the editor, so only then is an answer for it prepared.
    if (answer == QMessageBox::Open)
        answerEditor(QStringLiteral("M8"), true);
    form->btn_createActivMacro->click();
    // The count covers the whole test: of all the steps so far only the second creation has asked.
    QCOMPARE(page.questions.size(), 1);
    QCOMPARE(page.questions.first().title, QStringLiteral("Exists"));
    QCOMPARE(page.widget->activationScript(), script);
}

// The word is typed into the activation or the deactivation field. An empty error means that the
// word is accepted and the script is made.
void TestExecutiveNodeWidget::commandWordChecks_data()
{
    QTest::addColumn<QString>("word");
    QTest::addColumn<bool>("deactivation");
    QTest::addColumn<QString>("error");
    QTest::newRow("empty") << "" << false << "Activation macrocommand is not defined!";
    // A single blank counts as empty.
    QTest::newRow("empty, deactivation") << " " << true << "Dectivation macrocommand is not defined!";
    // M6 is taken by the binding that the test stores before the board is opened.
    QTest::newRow("bound elsewhere") << "M6" << false
                                     << "Macrocommand \"M6\" is already in use. Please change the value!";
    QTest::newRow("not a word") << "X" << false << "Macrocommand \"X\" is not a G-code word";
    QTest::newRow("two words") << "M100 M101" << false << "Macrocommand \"M100 M101\" is not a G-code word";
    QTest::newRow("a pattern") << "M.*" << true << "Macrocommand \"M.*\" is not a G-code word";
    QTest::newRow("a free word") << "M120" << false << "";
    // M101 is bound as well, but by this very head and for this very field, so it is not reported
    // as in use.
    QTest::newRow("the head's own word") << "M101" << true << "";
}

// Opens the page by hand and not with open(), because the Drill head has to be stored between the
// start of the session and the building of the widget.
void TestExecutiveNodeWidget::commandWordChecks()
{
    QFETCH(QString, word);
    QFETCH(bool, deactivation);
    QFETCH(QString, error);
    Page page;
    // Stored before the session starts, so the binding already exists when the session loads its
    // data.
    page.rig->storeBinding(QStringLiteral("M6"), QStringLiteral("M0"));
    QVERIFY(page.rig->open());
    QVERIFY(page.rig->session());
    // A pneumatic head whose words are M100 and M101.
    page.rig->storeNode(QStringLiteral("Drill"), Tool::Milling, QStringLiteral("M64 P1"), QStringLiteral("M65 P1"));
    // The row was stored behind the manager's back, so the nodes are loaded again. Otherwise the
    // widget would be built from a list without the Drill head.
    page.rig->nodes.loadNodes();
    page.widget = std::make_unique<ExecutiveNodeWidget>();
    page.widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.widget.get()));
    page.openNode(QStringLiteral("Drill"));
    Ui::ExecutiveNodeWidget *form = page.form();
    QCOMPARE(form->line_activationMacros->text(), QStringLiteral("M100"));
    QCOMPARE(form->line_deactivationMacros->text(), QStringLiteral("M101"));
    (deactivation ? form->line_deactivationMacros : form->line_activationMacros)->setText(word);
    // Yes is for the "Exists" question, which comes first because the head already has scripts. An
    // error box after it gets the default Ok.
    page.answers = {QMessageBox::Yes};
    (deactivation ? form->btn_createDeactivMacro : form->btn_createActivMacro)->click();
    // value(0) gives an empty question when nothing was asked, so the comparison fails instead of
    // reading past the end.
    QCOMPARE(page.questions.value(0).title, QStringLiteral("Exists"));
    // Leaves out the "Exists" question; what remains are the complaints about the word.
    const QStringList shown = page.texts().mid(1);
    if (error.isEmpty()) {
        QCOMPARE(shown, QStringList());
        // The common start "G4 P0\nM6" fits M64 and M65 alike. The stored scripts begin with M64
        // or M65 directly, so this start also shows that the old script was replaced.
        QVERIFY((deactivation ? page.widget->deactivationScript() : page.widget->activationScript())
                    .startsWith(QStringLiteral("G4 P0\nM6")));
    } else {
        QCOMPARE(shown, QStringList{error});
        QCOMPARE(page.questions.last().title, QStringLiteral("Macrocommand error"));
    }
}

// Goes through three deletions: declined, refused for the active Milling head, and carried out for
// Laser.
void TestExecutiveNodeWidget::deleteAsksAndKeepsTheActiveHead()
{
    Page page;
    QVERIFY(page.open());
    Ui::ExecutiveNodeWidget *form = page.form();
    const int rows = form->tw_nodeList->rowCount();
    // No: nothing. The active head: only after Yes, refused.
    form->tw_nodeList->selectRow(page.rowOf(QStringLiteral("Milling")));
    page.answers = {QMessageBox::No};
    // The slot is invoked by its name, which works whether or not the button can be seen in the
    // basic mode.
    QMetaObject::invokeMethod(page.widget.get(), "on_btn_deleteNode_clicked");
    QCOMPARE(page.texts(), QStringList{"Do you really want to detele execution node Milling?"});
    page.answers = {QMessageBox::Yes};
    QMetaObject::invokeMethod(page.widget.get(), "on_btn_deleteNode_clicked");
    // The first text belongs to the declined attempt. The second attempt gives two more: the
    // question, answered with Yes, and the refusal, which gets the default Ok.
    QCOMPARE(page.texts().mid(1),
             (QStringList{"Do you really want to detele execution node Milling?", "You cannot remove active executor!"}));
    QCOMPARE(page.questions.last().title, QStringLiteral("Active executor"));
    QCOMPARE(form->tw_nodeList->rowCount(), rows);

    form->tw_nodeList->selectRow(page.rowOf(QStringLiteral("Laser")));
    page.answers = {QMessageBox::Yes};
    QMetaObject::invokeMethod(page.widget.get(), "on_btn_deleteNode_clicked");
    QCOMPARE(form->tw_nodeList->rowCount(), rows - 1);
    QCOMPARE(page.rowOf(QStringLiteral("Laser")), -1);
    // The row is gone from the database right after the deletion, without a save.
    QCOMPARE(page.rig->rows(QStringLiteral("executive_node"), "name = 'Laser'").size(), 0);
}

void TestExecutiveNodeWidget::deleteAllKeepsTheActiveHead()
{
    Page page;
    page.advanced();
    QVERIFY(page.rig->open());
    QVERIFY(page.rig->session());
    // Written to the database after the session has started, so loadNodes has to follow before the
    // widget is built.
    page.rig->storeNode(QStringLiteral("Engraver"), Tool::Milling);
    page.rig->nodes.loadNodes();
    page.widget = std::make_unique<ExecutiveNodeWidget>();
    page.widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(page.widget.get()));
    // Milling, Laser and the new Engraver. The lathe head is stored too but not listed, which
    // makes four rows in the database, of which two are left at the end.
    QCOMPARE(page.form()->tw_nodeList->rowCount(), 3);
    page.answers = {QMessageBox::Yes};
    page.form()->btn_deleteAllNode->click();
    QCOMPARE(page.texts(), QStringList{"Do you really want to clear the list of execution nodes?"});
    // Lets posted events run before the table is read, so the check sees its final state.
    testsupport::drainPostedEvents();
    QCOMPARE(page.form()->tw_nodeList->rowCount(), 1);
    QCOMPARE(page.form()->tw_nodeList->item(0, 1)->text(), QStringLiteral("Milling"));
    // The lathe head, which the gantry does not list, and the active one stay.
    QCOMPARE(page.rig->rows(QStringLiteral("executive_node")).size(), 2);
}

// The first column names an edit that the test translates into steps on the form; the other two
// are the title and the exact text of the one box expected.
void TestExecutiveNodeWidget::saveChecks_data()
{
    QTest::addColumn<QString>("edit");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // Both complaints are collected into one text, each ending with a line break.
    QTest::newRow("name and type in one box")
        << "new" << "Save data error" << "Name of executor is not defined!\nTool type is not defined!\n";
    QTest::newRow("two axes alike") << "same axes" << "Same axis" << "Rotary, vertical, x, y axis cannot be the same!";
    QTest::newRow("one word twice, before the other checks")
        << "same words" << "Macrocommand error" << "Activation and deactivation macrocommands should be different!";
    // Here too two complaints share one box: "G0 X1" is not a single word, and the deactivation
    // field is left empty.
    QTest::newRow("not a word")
        << "bad word" << "Save data error"
        << "Macrocommand \"G0 X1\" is not a G-code word\nDeactivation macrocommand is not defined!\n";
    // Equal limits are refused as well: 500 is not less than 500.
    QTest::newRow("laser limits, also for a milling head")
        << "laser 500" << "Error" << "Minimum laser power must be less than maximum one!";
    QTest::newRow("spindle limits") << "spindle 500" << "Error" << "Minimum spindle speed must be less the maximum one!";
    QTest::newRow("a blade without rotary axis")
        << "blade" << "Save data error"
        << "Rotation axis not selected. Please specify rotation axis list via Machine - Properties - Maximum travel "
           "menu.\n";
}

// Makes one wrong edit for each row and checks that the save returns false, asks exactly once and
// leaves the table as it was.
void TestExecutiveNodeWidget::saveChecks()
{
    QFETCH(QString, edit);
    QFETCH(QString, title);
    QFETCH(QString, text);
    Page page;
    page.advanced();
    // With this setting at 0 the page finds no rotary axis. It has to be set before the page opens
    // and fills its axis lists.
    if (edit == QLatin1String("blade"))
        page.rig->board.fake.setSetting(376, QStringLiteral("0"));
    QVERIFY(page.open());
    // Checks the precondition first: in the basic mode the parts edited below would be hidden or
    // disabled.
    QVERIFY(page.rig->advancedMode->isEnabled());
    Ui::ExecutiveNodeWidget *form = page.form();
    // A copy of all rows and columns, compared at the end, so that a refused save may not have
    // written even a part of its changes.
    const QList<QVariantMap> before = page.rig->rows(QStringLiteral("executive_node"));
    if (edit == QLatin1String("new")) {
        // Nothing is filled in after this, so both the name and the tool type are missing.
        form->btn_addNode->click();
    } else {
        page.openNode(QStringLiteral("Milling"));
        if (edit == QLatin1String("same axes")) {
            // One change is enough, since the head's x axis is X already.
            form->cb_yAxis->setCurrentText(QStringLiteral("X"));
        } else if (edit == QLatin1String("same words") || edit == QLatin1String("bad word")) {
            form->cb_driveType->setCurrentIndex(1);
            form->line_activationMacros->setText(edit == QLatin1String("bad word") ? QStringLiteral("G0 X1")
                                                                                 : QStringLiteral("M100"));
            form->line_deactivationMacros->setText(edit == QLatin1String("bad word") ? QString()
                                                                                   : QStringLiteral("M100"));
        } else if (edit == QLatin1String("laser 500")) {
            form->spbMinLaserPwr->setValue(500);
            form->spbMaxLaserPwr->setValue(500);
        } else if (edit == QLatin1String("spindle 500")) {
            form->spbMinSpindleRpm->setValue(500);
            form->spbMaxSpindleRpm->setValue(500);
        } else if (edit == QLatin1String("blade")) {
            form->cb_toolTypes->setCurrentText(QStringLiteral("Tang. blade"));
        }
    }
    QVERIFY(!page.widget->saveNodes());
    // One box for each save: the checks stop at the first group that fails, even where a later one
    // would fail too.
    QCOMPARE(page.questions.size(), 1);
    QCOMPARE(page.questions.first().title, title);
    QCOMPARE(page.questions.first().text, text);
    QCOMPARE(page.rig->rows(QStringLiteral("executive_node")), before);
}

// Adds a head through the form, applies it, and compares the table and the stored row with what
// was entered.
void TestExecutiveNodeWidget::newStepperHeadIsStoredAndListed()
{
    Page page;
    page.advanced();
    QVERIFY(page.open());
    Ui::ExecutiveNodeWidget *form = page.form();
    form->btn_addNode->click();
    QVERIFY(form->w_nodeSettings->isVisible());
    // Index 0 is the "Select type..." entry, so a new head starts without a tool type.
    QCOMPARE(form->cb_toolTypes->currentIndex(), 0);
    form->line_name->setText(QStringLiteral("Engraver"));
    form->cb_toolTypes->setCurrentText(QStringLiteral("Milling"));
    form->spbMaxSpindleRpm->setValue(18000);
    // A negative offset is possible because the range comes from the machine's travel, -200 to 200
    // on this board for X.
    form->dsb_offsetY->setValue(-12.5);
    QVERIFY(page.widget->isNodeChanged());
    form->btn_apply->click();
    QVERIFY(page.questions.isEmpty());
    // Apply stores the head, clears the changed state and closes the settings part.
    QVERIFY(!page.widget->isNodeChanged());
    QVERIFY(!form->w_nodeSettings->isVisible());
    const int row = page.rowOf(QStringLiteral("Engraver"));
    QVERIFY(row >= 0);
    QCOMPARE(form->tw_nodeList->item(row, 3)->text(), QStringLiteral("X: 0, Y: -12.5, Z: 0"));
    const QList<QVariantMap> stored = page.rig->rows(QStringLiteral("executive_node"), "name = 'Engraver'");
    QCOMPARE(stored.size(), 1);
    // The stored type is not the index in the box: Milling is entry 1 there and 0 in the table.
    QCOMPARE(stored.first().value("tool_type").toInt(), 0);
    // 2 is the stepper, which a new head gets without any choice of drive.
    QCOMPARE(stored.first().value("driver_type").toInt(), 2);
    QCOMPARE(stored.first().value("max_spindle_rpm").toInt(), 18000);
    QCOMPARE(stored.first().value("controller_id").toInt(), page.rig->info()->controllerId());
}

// Takes the Milling head from stepper to pneumatic, saves it twice and switches it back, checking
// the macro and binding rows at every stage.
void TestExecutiveNodeWidget::pneumaticHeadStoresItsMacrosAndBindings()
{
    Page page;
    page.advanced();
    QVERIFY(page.open());
    Ui::ExecutiveNodeWidget *form = page.form();
    page.openNode(QStringLiteral("Milling"));
    form->cb_driveType->setCurrentIndex(1);
    QVERIFY(form->w_relaySettings->isVisible());
    // A pneumatic head hides the vertical axis, but its value is kept: the row below still holds
    // Z.
    QVERIFY(!form->cb_verticalAxis->isVisible());
    form->line_activationMacros->setText(QStringLiteral("M100"));
    form->line_deactivationMacros->setText(QStringLiteral("M101"));
    // Index 1 is O2 with the mask 2. The scripts therefore use P2, while the node's row keeps the
    // name O2.
    form->cb_controlPin->setCurrentIndex(1);
    // No scripts yet: Yes makes both from the output and the actions.
    page.answers = {QMessageBox::Yes};
    QVERIFY(page.widget->saveNodes());
    // Both missing scripts are reported in one question, so a single Yes makes both.
    QCOMPARE(page.texts(), QStringList{"Activation macrocommand is not defined!\nDeactivation macrocommand is not "
                                       "defined!\nCreate default macroses?"});

    const QList<QVariantMap> on = page.rig->rows(QStringLiteral("macros"), "name = 'M100'");
    const QList<QVariantMap> off = page.rig->rows(QStringLiteral("macros"), "name = 'M101'");
    QCOMPARE(on.size(), 1);
    QCOMPARE(off.size(), 1);
    QCOMPARE(on.first().value("script").toString(), QStringLiteral("G4 P0.5\nM64 P2\nG4 P0.5"));
    QCOMPARE(off.first().value("script").toString(), QStringLiteral("G4 P0.5\nM65 P2\nG4 P0.5"));
    // The macros of a head are stored as hidden ones.
    QCOMPARE(on.first().value("hidden").toInt(), 1);
    QCOMPARE(on.first().value("controller_id").toInt(), page.rig->info()->controllerId());
    const QList<QVariantMap> bindings = page.rig->rows(QStringLiteral("macrocalls"));
    QCOMPARE(bindings.size(), 2);
    const QList<QVariantMap> node = page.rig->rows(QStringLiteral("executive_node"), "name = 'Milling'");
    QCOMPARE(node.first().value("driver_type").toInt(), 1);
    QCOMPARE(node.first().value("pin").toString(), QStringLiteral("O2"));
    QCOMPARE(node.first().value("vertical_axis").toString(), QStringLiteral("Z"));
    // The node refers to its binding by row id, so the binding has to be stored before the node's
    // row can hold the reference.
    QVERIFY(node.first().value("activation_macro_bindings_id").toInt() > 0);

    // Listed as pneumatic after the reload, and open again with its words.
    QCOMPARE(form->tw_nodeList->item(page.rowOf(QStringLiteral("Milling")), 4)->text(), QStringLiteral("Pneumatic"));
    page.openNode(QStringLiteral("Milling"));
    QCOMPARE(form->line_activationMacros->text(), QStringLiteral("M100"));
    QCOMPARE(page.widget->deactivationScript(), QStringLiteral("G4 P0.5\nM65 P2\nG4 P0.5"));
    // Saved again with its own words: accepted, nothing added.
    page.questions.clear();
    // The head's own words do not count as already in use, and its bindings are reused: the count
    // stays at two.
    QVERIFY(page.widget->saveNodes());
    QVERIFY(page.questions.isEmpty());
    QCOMPARE(page.rig->rows(QStringLiteral("macrocalls")).size(), 2);

    // Switched to the stepper: the macros and bindings are gone.
    page.openNode(QStringLiteral("Milling"));
    // Index 0 is the stepper, stored as driver type 2. The index and the stored number differ, so
    // neither can stand for the other.
    form->cb_driveType->setCurrentIndex(0);
    QVERIFY(page.widget->saveNodes());
    QCOMPARE(page.rig->rows(QStringLiteral("macros"), "name IN ('M100', 'M101')").size(), 0);
    QCOMPARE(page.rig->rows(QStringLiteral("macrocalls")).size(), 0);
    QCOMPARE(page.rig->rows(QStringLiteral("executive_node"), "name = 'Milling'").first().value("driver_type").toInt(),
             2);
}

// Writes a picture of the page with a pneumatic laser head. It is compared with nothing; the test
// fails only if the page does not open or the file cannot be saved.
void TestExecutiveNodeWidget::screenshot()
{
    Page page;
    page.advanced();
    QVERIFY(page.open());
    page.openNode(QStringLiteral("Laser"));
    page.form()->cb_driveType->setCurrentIndex(1);
    // Changing the drive shows and hides parts of the form, so pending events are run before the
    // page is grabbed.
    testsupport::drainPostedEvents();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    // mkpath also returns true when the folder is already there, so the test can be repeated.
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(page.widget->grab().save(folder + QStringLiteral("/executive-nodes-page.png")));
}

// The moc file is included after it because a class with Q_OBJECT is defined in this source file
// and not in a header.
QCNC_TEST(TestExecutiveNodeWidget)
#include "TestExecutiveNodeWidget.moc"
