/*
 * Drives the real hot-keys dialog through its tables, editors and buttons, with key events made by
 * QTest. Settings pass through three places: the file fills the live registry, the dialog edits a
 * working copy, and OK carries the copy back to the live registry and the file, while Cancel drops
 * it. DialogRig builds this chain in order and offers lookups by the visible row name. The tests
 * then compare the editor, the copy, the live registry and the file to see how far a change has
 * got.
 */
#include "input/Actions.h"
#include "input/ui/KeySequenceEdit.h"
#include "input/ui/frmHotKeys.h"
#include "macros/MacroManager.h"
#include "tests/support/EventDrain.h"
#include "tests/support/FilesBesideProgram.h"
#include "tests/support/TestRegistry.h"

#include "ui_frmHotKeys.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>
#include <QTableWidget>
#include <QTest>

#include <memory>

using namespace hotkey;

namespace {

// The order of the members matters: the files exist before the registry reads them and are
// released last. The dialog works on a raw pointer to the live registry, so it is deleted in the
// destructor's body, before the members go.
struct DialogRig
{
    testsupport::FilesBesideProgram files{"hotkeys.ini"};
    std::unique_ptr<Actions> live;
    // Turns null by itself when the dialog is deleted on closing. Tests use that to see that it
    // has closed, and the destructor's delete then does nothing.
    QPointer<frmHotKeys> dialog;
    bool exposed = false;

    // With an empty argument no file is written, and the tests count on the defaults, such as F2
    // for Console.
    explicit DialogRig(const QByteArray &stored = QByteArray())
    {
        // Has to come before install(), which takes the stored values into the registry.
        if (!stored.isEmpty())
            files.write(QStringLiteral("hotkeys.ini"), stored);
        live = std::make_unique<Actions>();
        live->install();
        dialog = new frmHotKeys(live.get());
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        exposed = QTest::qWaitForWindowExposed(dialog);
    }
    ~DialogRig()
    {
        delete dialog;
    }

    QList<QTableWidget *> tables() const { return dialog->findChildren<QTableWidget *>(); }
    // The table of the group and the row of the name.
    int rowOf(QTableWidget *table, const QString &name) const
    {
        for (int row = 0; row < table->rowCount(); ++row) {
            if (table->item(row, 1)->text() == name)
                return row;
        }
        // No such row; tableWith() takes this as the sign to try the next table.
        return -1;
    }
    // Asks each table in turn for the row, so a test names an action and needn't know its group.
    // Null if no table has it.
    QTableWidget *tableWith(const QString &name) const
    {
        for (QTableWidget *table : tables()) {
            if (rowOf(table, name) >= 0)
                return table;
        }
        return nullptr;
    }
    // Null if the name is unknown or the cell in column 2 holds a widget of another class.
    KeySequenceEdit *editorOf(const QString &name) const
    {
        QTableWidget *table = tableWith(name);
        return table ? qobject_cast<KeySequenceEdit *>(table->cellWidget(rowOf(table, name), 2)) : nullptr;
    }
    // Keys typed into the editor, then the end of editing as its own timer
    // would signal it.
    static void type(KeySequenceEdit *editor, const QList<int> &keys)
    {
        // Sends bare keys only; a combination with a modifier needs its own keyClick(), as in
        // keyOfAUserMacroIsRefused().
        editor->setFocus();
        for (const int key : keys)
            QTest::keyClick(editor, Qt::Key(key));
        emit editor->editingFinished();
        testsupport::drainPostedEvents();
    }
    void press(QDialogButtonBox::StandardButton which)
    {
        // Closing the dialog only schedules its deletion. Draining the events lets that happen, so
        // after OK or Cancel the caller can test the pointer at once.
        dialog->form()->buttonBox->button(which)->click();
        testsupport::drainPostedEvents();
    }
    // A missing entry gives an empty string, which differs from the "active_1 | " of an action
    // without keys.
    QString stored(const QString &key) const
    {
        return QSettings(files.path(QStringLiteral("hotkeys.ini")), QSettings::IniFormat).value(key).toString();
    }
    QByteArray fileContent() const
    {
        QFile file(files.path(QStringLiteral("hotkeys.ini")));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

// The portable form keeps the expected strings independent of the language and platform.
QString text(const QKeySequence &keys)
{
    return keys.toString(QKeySequence::PortableText);
}

} // namespace

// The hot-keys dialog on the screen: its groups and rows, the refused key
// and the merged one, the removal of an action's keys, the defaults, and
// what reaches "hotkeys.ini" on OK and on Cancel.
class TestHotKeysDialog : public QObject
{
    Q_OBJECT
private slots:
    void groupsAndRows();
    void keyInUseIsRefused();
    void keyOfAUserMacroIsRefused();
    void repeatedKeyIsMerged();
    void removeHotKeyThenOk();
    void restoreDefaultsThenCancel();
    void sendOrPauseIsFixed();
};

void TestHotKeysDialog::groupsAndRows()
{
    DialogRig rig;
    QVERIFY(rig.exposed);
    QCOMPARE(rig.dialog->windowTitle(), QStringLiteral("Hot keys"));
    QCOMPARE(rig.dialog->objectName(), QStringLiteral("frmHotKeys"));
    QStringList titles;
    QVBoxLayout *layout = rig.dialog->form()->verticalLayout;
    for (int i = 0; i < layout->count(); ++i) {
        // Layout items that hold no widget, and widgets that are no labels, give null here and are
        // passed over.
        if (auto *label = qobject_cast<QLabel *>(layout->itemAt(i)->widget())) {
            titles << label->text();
            QVERIFY(label->font().bold());
        }
    }
    QCOMPARE(titles, (QStringList{"Common", "Jogging", "Spindle", "G code"}));

    QTableWidget *jogging = rig.tableWith(QStringLiteral("Move X left"));
    QVERIFY(jogging);
    QCOMPARE(jogging->rowCount(), 22);
    QCOMPARE(jogging->item(0, 1)->text(), QStringLiteral("Feed XY next"));
    // Rows 0 to 19 are followed by the two modifier rows, 20 and 21, which makes 22, as many as
    // the entries saved under JOGGING.
    QCOMPARE(jogging->item(19, 1)->text(), QStringLiteral("Move to machine origin XYZ"));
    QCOMPARE(jogging->item(20, 1)->text(), QStringLiteral("Fast jogging with max rate"));
    QCOMPARE(jogging->item(21, 1)->text(), QStringLiteral("Jogging by 1mm"));
    // The modifier rows show a fixed text; their entries in the file hold no keys.
    QCOMPARE(jogging->cellWidget(20, 2)->findChild<QLabel *>()->text(), QStringLiteral("Alt + Key "));
    QCOMPARE(jogging->cellWidget(21, 2)->findChild<QLabel *>()->text(), QStringLiteral("Ctrl + Key "));
    QCOMPARE(text(rig.editorOf(QStringLiteral("Move A ahead"))->keySequence()), QStringLiteral("\\"));
    // Every table shows all its rows without scrolling.
    for (QTableWidget *table : rig.tables())
        QCOMPARE(table->minimumHeight(), table->maximumHeight());
}

void TestHotKeysDialog::keyInUseIsRefused()
{
    DialogRig rig;
    KeySequenceEdit *console = rig.editorOf(QStringLiteral("Console"));
    // F4 is the default key of Visualization.
    DialogRig::type(console, {Qt::Key_F4});
    QVERIFY(!console->isValid());
    // The box may appear some time after the refusal, hence the retry; the first half of the
    // condition guards the second while there is no box yet.
    QTRY_VERIFY(console->conflictBox() && console->conflictBox()->isVisible());
    auto *box = qobject_cast<QMessageBox *>(console->conflictBox());
    QCOMPARE(box->windowTitle(), QStringLiteral("Already exists"));
    QCOMPARE(box->text(), QStringLiteral("Key combination \"F4\" already exists and assigned to \"Visualization\"."));
    QCOMPARE(box->icon(), QMessageBox::Critical);
    box->button(QMessageBox::Ok)->click();
    // The refused key is gone from the editor, which shows the old one again, and the working copy
    // never took it.
    QCOMPARE(text(console->keySequence()), QStringLiteral("F2"));
    QCOMPARE(text(rig.dialog->workingCopy()->action(HotKeys::CONSOLE)->keySequence()), QStringLiteral("F2"));

    // A key of the edited copy counts, not the file's: once Visualization
    // is moved to F9, F4 is free.
    DialogRig::type(rig.editorOf(QStringLiteral("Visualization")), {Qt::Key_F9});
    DialogRig::type(console, {Qt::Key_F4});
    QVERIFY(console->isValid());
    QCOMPARE(text(rig.dialog->workingCopy()->action(HotKeys::CONSOLE)->keySequence()), QStringLiteral("F4"));
    // The live registry is untouched until OK.
    QCOMPARE(text(rig.live->action(HotKeys::CONSOLE)->keySequence()), QStringLiteral("F2"));
}

void TestHotKeysDialog::keyOfAUserMacroIsRefused()
{
    // A user macro holding Ctrl+M (among other keys) owns it: the registry
    // has no such key, the macro's is found.
    MacroManager macros;
    // The macro holds two combinations and only the second is typed, so each has to be compared,
    // not just the whole sequence. The rig is given no pointer to the manager: it is enough that
    // the manager exists.
    auto *probe = new MacroAction(QUuid::createUuid(), 1, 0, QStringLiteral("Probe corner"), QString(), QString(),
                                  QKeySequence(QStringLiteral("Ctrl+K, Ctrl+M")));
    macros.addUserMacro(probe);
    DialogRig rig;
    KeySequenceEdit *console = rig.editorOf(QStringLiteral("Console"));
    console->setFocus();
    QTest::keyClick(console, Qt::Key_M, Qt::ControlModifier);
    emit console->editingFinished();
    testsupport::drainPostedEvents();
    QVERIFY(!console->isValid());
    QTRY_VERIFY(console->conflictBox() && console->conflictBox()->isVisible());
    auto *box = qobject_cast<QMessageBox *>(console->conflictBox());
    QCOMPARE(box->text(), QStringLiteral("Key combination \"Ctrl+M\" already exists and assigned to \"Probe corner\"."));
    box->button(QMessageBox::Ok)->click();
    QCOMPARE(text(console->keySequence()), QStringLiteral("F2"));
}

void TestHotKeysDialog::repeatedKeyIsMerged()
{
    DialogRig rig;
    KeySequenceEdit *console = rig.editorOf(QStringLiteral("Console"));
    // The same key twice within one input is no conflict: it shrinks to a single F5 and no box is
    // made.
    DialogRig::type(console, {Qt::Key_F5, Qt::Key_F5});
    QVERIFY(console->isValid());
    QVERIFY(!console->conflictBox());
    QCOMPARE(text(console->keySequence()), QStringLiteral("F5"));
    QCOMPARE(text(rig.dialog->workingCopy()->action(HotKeys::CONSOLE)->keySequence()), QStringLiteral("F5"));
    // Its own keys never conflict with themselves.
    DialogRig::type(console, {Qt::Key_F5, Qt::Key_F6});
    QVERIFY(console->isValid());
    QCOMPARE(console->acceptedKeys(), (QStringList{"F5", "F6"}));
}

void TestHotKeysDialog::removeHotKeyThenOk()
{
    DialogRig rig;
    KeySequenceEdit *console = rig.editorOf(QStringLiteral("Console"));
    QLineEdit *line = console->findChild<QLineEdit *>();
    // Emitted directly in place of a right click; the menu then turns up as a child of the editor.
    emit line->customContextMenuRequested(QPoint(2, 2));
    QMenu *menu = console->findChild<QMenu *>();
    QVERIFY(menu);
    QAction *remove = nullptr;
    for (QAction *action : menu->actions()) {
        if (action->text() == QLatin1String("Remove hot key"))
            remove = action;
    }
    QVERIFY(remove);
    // trigger() doesn't close a menu, so the popup is hidden by hand first.
    menu->hide();
    remove->trigger();
    QVERIFY(console->keySequence().isEmpty());
    rig.press(QDialogButtonBox::Ok);
    QVERIFY(!rig.dialog);
    // Removing the keys leaves the flag alone, and the entry stays in the file.
    QCOMPARE(rig.stored(QStringLiteral("COMMON/CONSOLE")), QStringLiteral("active_1 | "));
    QVERIFY(rig.live->action(HotKeys::CONSOLE)->hotKeys().isEmpty());
    // The rest is written as it was.
    QCOMPARE(rig.stored(QStringLiteral("COMMON/VISUALIZATION")), QStringLiteral("active_1 | F4"));
}

void TestHotKeysDialog::restoreDefaultsThenCancel()
{
    // Flag and key both differ from the defaults, so restoring has to change both to pass.
    const QByteArray stored("[COMMON]\nCONSOLE=active_0 | F6\n");
    DialogRig rig(stored);
    KeySequenceEdit *console = rig.editorOf(QStringLiteral("Console"));
    QCOMPARE(text(console->keySequence()), QStringLiteral("F6"));
    QTableWidget *common = rig.tableWith(QStringLiteral("Console"));
    // This index and the editor pointer are used again after the restore, which therefore has to
    // update the row in place; rebuilding the table would leave them stale.
    const QModelIndex check = common->model()->index(rig.rowOf(common, QStringLiteral("Console")), 0);
    QCOMPARE(check.data(Qt::CheckStateRole).toBool(), false);

    // Restoring reaches the editor, the check box and the working copy, and leaves the dialog
    // open.
    rig.press(QDialogButtonBox::RestoreDefaults);
    QCOMPARE(text(console->keySequence()), QStringLiteral("F2"));
    QCOMPARE(check.data(Qt::CheckStateRole).toBool(), true);
    Action *copy = rig.dialog->workingCopy()->action(HotKeys::CONSOLE);
    QVERIFY(copy->isActive());
    QCOMPARE(text(copy->keySequence()), QStringLiteral("F2"));

    rig.press(QDialogButtonBox::Cancel);
    QVERIFY(!rig.dialog);
    // Compared byte for byte, so a save that kept F6 but added the other entries would fail too.
    QCOMPARE(rig.fileContent(), stored);
    QCOMPARE(text(rig.live->action(HotKeys::CONSOLE)->keySequence()), QStringLiteral("F6"));
    QVERIFY(!rig.live->action(HotKeys::CONSOLE)->isActive());
}

void TestHotKeysDialog::sendOrPauseIsFixed()
{
    // Stored as switched off, to show that the restore and OK below turn active_0 into active_1.
    DialogRig rig("[GCODE]\nGCODE_SEND_PAUSE=active_0 | Space\n");
    QTableWidget *gcode = rig.tableWith(QStringLiteral("Send G code or pause"));
    const int row = rig.rowOf(gcode, QStringLiteral("Send G code or pause"));
    // This row has neither a check box to click nor an editor that takes keys.
    QVERIFY(!(gcode->item(row, 0)->flags() & Qt::ItemIsUserCheckable));
    QVERIFY(!gcode->cellWidget(row, 2)->isEnabled());
    // An ordinary row can be switched off with its check box.
    const int pause = rig.rowOf(gcode, QStringLiteral("Pause"));
    QVERIFY(gcode->item(pause, 0)->flags() & Qt::ItemIsUserCheckable);
    // Goes through the model, as a click on the check box would; the working copy has to follow at
    // once, without OK.
    gcode->model()->setData(gcode->model()->index(pause, 0), false, Qt::CheckStateRole);
    QVERIFY(!rig.dialog->workingCopy()->action(HotKeys::GCODE_PAUSE)->isActive());

    rig.press(QDialogButtonBox::RestoreDefaults);
    QVERIFY(rig.dialog->workingCopy()->action(HotKeys::GCODE_SEND_PAUSE)->isActive());
    rig.press(QDialogButtonBox::Ok);
    QCOMPARE(rig.stored(QStringLiteral("GCODE/GCODE_SEND_PAUSE")), QStringLiteral("active_1 | Space"));
}

QCNC_TEST(TestHotKeysDialog)
#include "TestHotKeysDialog.moc"
