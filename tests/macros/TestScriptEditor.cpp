/*
 * Tests the script editing widgets from the inside out: colours set by ScriptHighlighter on a
 * plain document, then ScriptEditorForm opened by ScriptItemDelegate in a table cell, and last the
 * EditMacros dialog around such a table. Text typed in a cell reaches the model when the edit is
 * committed, and the dialog's text reaches the caller when the dialog is accepted. Steps that open
 * or close an editor are followed by a drain of posted events, because part of that work runs
 * through the event loop.
 */
#include "macros/ui/EditMacros.h"
#include "macros/ui/ScriptEditorForm.h"
#include "macros/ui/ScriptHighlighter.h"
#include "macros/ui/ScriptItemDelegate.h"
#include "tests/support/EventDrain.h"
#include "tests/support/TestRegistry.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QDir>
#include <QFontInfo>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QVBoxLayout>

// The script highlighter on a real document, the script editor as the cell
// editor of a real table view, and the macro edit dialog.
class TestScriptEditor : public QObject
{
    Q_OBJECT
private slots:
    void colours_data();
    void colours();
    void blockCommentSpansLines();
    void editInCell_data();
    void editInCell();
    void editorLook();
    void pastedRichTextArrivesPlain();
    void freeStandingSignals();
    void editMacrosDialog_data();
    void editMacrosDialog();

private:
    // A one-cell table in a visible window, with a button outside the table to receive focus. The
    // model is declared before the window and so outlives the view, which is a child of the
    // window.
    struct Cell
    {
        QStandardItemModel model{1, 1};
        QWidget window;
        QTableView *view = new QTableView(&window);
        ScriptItemDelegate *delegate = new ScriptItemDelegate(view);
        QPushButton *elsewhere = new QPushButton(QStringLiteral("elsewhere"), &window);
        Cell()
        {
            auto *layout = new QVBoxLayout(&window);
            layout->addWidget(view);
            layout->addWidget(elsewhere);
            view->setModel(&model);
            // The view does not take ownership through this call; the delegate is freed as the
            // view's child.
            view->setItemDelegate(delegate);
            model.setData(model.index(0, 0), QStringLiteral("old\ntext"));
            window.resize(500, 400);
            window.show();
            QVERIFY2(QTest::qWaitForWindowExposed(&window), "window");
            // Focus moves only inside the active window: a click elsewhere
            // ends the edit through the editor's focus leaving it.
            window.activateWindow();
            QVERIFY2(QTest::qWaitForWindowActive(&window), "active window");
        }
        ScriptEditorForm *open()
        {
            // Draining lets the new editor finish its posted work, such as taking focus, before a
            // test types into it. The result is null when no editor opened, so callers check it
            // first.
            view->setFocus();
            view->edit(model.index(0, 0));
            testsupport::drainPostedEvents();
            return view->findChild<ScriptEditorForm *>();
        }
        // Reads the model and not the editor, so text that is typed but not committed does not
        // show.
        QString text() const { return model.index(0, 0).data().toString(); }
    };
};

namespace {

// Colour and weight at one position of the first block that holds it.
QPair<QString, int> formatAt(QTextDocument &document, int position)
{
    // A document position is turned into an offset within its block, since the format ranges count
    // from the block's start.
    const QTextBlock block = document.findBlock(position);
    const int offset = position - block.position();
    // QSyntaxHighlighter keeps its formats in the block's layout and leaves the document's own
    // character formats alone. Without a range at the position the result is an empty colour and
    // weight 0, which the data rows use for uncoloured text.
    for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
        if (offset >= range.start && offset < range.start + range.length)
            return {range.format.foreground().color().name(QColor::HexRgb).toUpper(), range.format.fontWeight()};
    }
    return {QString(), 0};
}

QString hex(const QString &name)
{
    return name.toUpper();
}

} // namespace

void TestScriptEditor::colours_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("colour");
    QTest::addColumn<int>("weight");
    const QString noColour;
    // On this weight scale 75 is bold and 50 is normal. The position counts from 0, so 3 is the
    // point in G38.2 and shows that the decimal part belongs to the word.
    QTest::newRow("G38.2 bold gold") << "G38.2 X10" << 3 << hex("#FFC66D") << 75;
    QTest::newRow("axis word with decimals") << "G0 X10.5" << 6 << hex("#FFC66D") << 75;
    // Position 9 is the 3 of G38.2 within the quotes: the string colour has to win over the G-code
    // colour.
    QTest::newRow("G-code inside double quotes is a string") << "$.send(\"G38.2 Z-5\");" << 9 << hex("#6A8759")
                                                             << 50;
    QTest::newRow("work position member") << "var x = $.wc.x;" << 11 << hex("#9876AA") << 50;
    QTest::newRow("its last letter") << "var x = $.wc.x;" << 13 << hex("#9876AA") << 50;
    QTest::newRow("Status value") << "if (s == Status.IDLE)" << 16 << hex("#008000") << 50;
    QTest::newRow("parseInt keyword") << "var n = parseInt(t);" << 10 << hex("#CC7832") << 75;
    // "variable" starts with "var", so keywords must match as whole words.
    QTest::newRow("word that merely begins with a keyword") << "variable" << 1 << noColour << 0;
    QTest::newRow("number") << "n = 42;" << 4 << hex("#5897BB") << 75;
    // In this line the comment starts at 2 and the quotes stand at 13 and 23. The include colour
    // runs from 2 through 23, and position 26, inside "more", is back to comment grey.
    QTest::newRow("include line to its quote") << "  // include \"probe_lib\" more" << 2 << hex("#F96F57") << 50;
    QTest::newRow("include line's closing quote") << "  // include \"probe_lib\" more" << 23 << hex("#F96F57")
                                                  << 50;
    QTest::newRow("after the include stays comment grey") << "  // include \"probe_lib\" more" << 26
                                                          << hex("#7D7F82") << 50;
    QTest::newRow("line comment") << "x = 1; // note" << 10 << hex("#7D7F82") << 50;
    QTest::newRow("bare slashes stay uncoloured") << "//" << 0 << noColour << 0;
    QTest::newRow("method after a point") << "$.file.open(p)" << 8 << hex("#9876AA") << 50;
}

void TestScriptEditor::colours()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(QString, colour);
    QFETCH(int, weight);
    QTextDocument document;
    document.setPlainText(text);
    // The document is the highlighter's parent and deletes it. The explicit rehighlight() applies
    // the colours at once, where the constructor would leave the first pass to the event loop.
    auto *highlighter = new ScriptHighlighter(&document);
    highlighter->rehighlight();
    const QPair<QString, int> found = formatAt(document, position);
    QCOMPARE(found.first, colour);
    QCOMPARE(found.second, weight);
}

void TestScriptEditor::blockCommentSpansLines()
{
    QTextDocument document;
    const QString grey = hex("#7D7F82");
    // An unclosed comment greys the next lines, an empty one included, up to its end.
    document.setPlainText(QStringLiteral("a = 1; /* open\nG0 X1\n\nstill */ G1 X2\n/* a */ b /* c"));
    auto *highlighter = new ScriptHighlighter(&document);
    highlighter->rehighlight();
    // Takes a block number and a column, so that the checks below can be read against the lines of
    // the text.
    auto at = [&document](int block, int column) {
        return formatAt(document, document.findBlockByNumber(block).position() + column);
    };
    QCOMPARE(at(0, 0).first, QString());
    QCOMPARE(at(0, 7).first, grey);
    QCOMPARE(at(1, 0).first, grey);
    QCOMPARE(at(1, 3).first, grey); // the G-code word is painted over
    // State 1 means that the block ends inside a comment. The next block starts from it, so an
    // empty line must pass it on or the comment would break off there.
    QCOMPARE(document.findBlockByNumber(2).userState(), 1);
    // Column 7 is the closing slash, still grey. G1 at column 9 gets its G-code colour again, and
    // the state falls back to 0.
    QCOMPARE(at(3, 7).first, grey);
    QCOMPARE(at(3, 9).first, hex("#FFC66D"));
    QCOMPARE(document.findBlockByNumber(3).userState(), 0);
    // A closed comment, code, an unclosed one: two grey spans, the block ends inside.
    QCOMPARE(at(4, 2).first, grey);
    QCOMPARE(at(4, 8).first, QString());
    QCOMPARE(at(4, 12).first, grey);
    QCOMPARE(document.findBlockByNumber(4).userState(), 1);
}

void TestScriptEditor::editInCell_data()
{
    QTest::addColumn<QString>("ending");
    QTest::addColumn<QString>("expected");
    QTest::newRow("OK commits") << "ok" << "old\ntext added";
    QTest::newRow("Cancel keeps the old text") << "cancel" << "old\ntext";
    QTest::newRow("a click elsewhere commits") << "elsewhere" << "old\ntext added";
    QTest::newRow("Escape in the text drops") << "escape" << "old\ntext";
}

void TestScriptEditor::editInCell()
{
    QFETCH(QString, ending);
    QFETCH(QString, expected);
    Cell cell;
    // Both spies have to exist before open(), which already triggers the first signal.
    QSignalSpy created(cell.delegate, &ScriptItemDelegate::editorCreated);
    QSignalSpy destroyed(cell.delegate, &ScriptItemDelegate::editorDestroyed);
    ScriptEditorForm *form = cell.open();
    QVERIFY(form);
    QCOMPARE(created.count(), 1);
    // The cursor stands at the end: typing appends.
    QTest::keyClicks(form->editor(), QStringLiteral(" added"));
    QCOMPARE(form->script(), QStringLiteral("old\ntext added"));
    // Focus moving to the editor's own buttons keeps the edit open.
    auto *ok = form->findChild<QPushButton *>(QStringLiteral("cmdOk"));
    auto *cancel = form->findChild<QPushButton *>(QStringLiteral("cmdCancel"));
    // The buttons belong to the form, so focus moving to them must not count as leaving the
    // editor. Otherwise the edit would be committed before a click on Cancel could drop it.
    ok->setFocus(Qt::TabFocusReason);
    testsupport::drainPostedEvents();
    QVERIFY(cell.view->findChild<ScriptEditorForm *>());
    // Puts focus back in the text, so each ending starts from the same state.
    form->editor()->setFocus(Qt::TabFocusReason);
    if (ending == QLatin1String("ok"))
        QTest::mouseClick(ok, Qt::LeftButton);
    else if (ending == QLatin1String("cancel"))
        QTest::mouseClick(cancel, Qt::LeftButton);
    else if (ending == QLatin1String("escape"))
        QTest::keyClick(form->editor(), Qt::Key_Escape);
    else
        QTest::mouseClick(cell.elsewhere, Qt::LeftButton);
    // A closed editor may be deleted only when posted events run, so the checks for its absence
    // have to wait for that.
    testsupport::drainPostedEvents();
    QCOMPARE(cell.text(), expected);
    QVERIFY(!cell.view->findChild<ScriptEditorForm *>());
    QCOMPARE(destroyed.count(), 1);
}

void TestScriptEditor::editorLook()
{
    Cell cell;
    ScriptEditorForm *form = cell.open();
    QVERIFY(form);
    QTextEdit *editor = form->editor();
    QCOMPARE(editor->lineWrapMode(), QTextEdit::NoWrap);
    QCOMPARE(editor->tabStopDistance(), 20.0);
    QVERIFY(!editor->acceptRichText());
    // For "old\ntext" both are 8, since the line break counts as one character in the position and
    // in the text.
    QCOMPARE(editor->textCursor().position(), editor->toPlainText().size());
    // A fixed-pitch face as the font database resolves it, not as asked for.
    const QFontInfo font(editor->font());
    QVERIFY2(font.fixedPitch(), qPrintable(font.family()));
    // The editor covers the table's visible height.
    QCOMPARE(form->geometry().top(), 0);
    // Being taller than its row shows that the form is not confined to the cell's rectangle.
    QVERIFY(form->height() > cell.view->rowHeight(0));
    // Ends the edit before the table and its window are destroyed.
    QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    testsupport::drainPostedEvents();
}

void TestScriptEditor::pastedRichTextArrivesPlain()
{
    ScriptEditorForm form;
    form.show();
    auto *mime = new QMimeData;
    // The clipboard offers the same content as HTML and as plain text, so the editor has a rich
    // form to choose and must still take the plain one.
    mime->setHtml(QStringLiteral("<b>G0</b> <i>X1</i>"));
    mime->setText(QStringLiteral("G0 X1"));
    // The clipboard takes ownership of the mime data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(mime);
    form.editor()->paste();
    QCOMPARE(form.script(), QStringLiteral("G0 X1"));
    // Qt writes bold text to HTML with font weight 600. The plain text alone would not reveal
    // formatting that came along.
    QVERIFY(!form.editor()->toHtml().contains(QLatin1String("font-weight:600")));
}

void TestScriptEditor::freeStandingSignals()
{
    // Without a table and delegate the form reports its end through its own signals, and OK hides
    // it.
    ScriptEditorForm form;
    form.setScript(QStringLiteral("$.send('G0 X1');"));
    QSignalSpy accepted(&form, &ScriptEditorForm::accepted);
    QSignalSpy rejected(&form, &ScriptEditorForm::rejected);
    form.show();
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("cmdOk")), Qt::LeftButton);
    QCOMPARE(accepted.count(), 1);
    // The script travels as the signal's argument, so a receiver does not have to ask the form for
    // it.
    QCOMPARE(accepted.first().first().toString(), QStringLiteral("$.send('G0 X1');"));
    QVERIFY(!form.isVisible());
    form.show();
    QTest::mouseClick(form.findChild<QPushButton *>(QStringLiteral("cmdCancel")), Qt::LeftButton);
    QCOMPARE(rejected.count(), 1);
    // The same form is shown a second time. Cancel adds a rejected signal and leaves the accepted
    // count at 1.
    QCOMPARE(accepted.count(), 1);
}

void TestScriptEditor::editMacrosDialog_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("save");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Save without editing") << "G0 X1\nG0 Y2" << true << "G0 X1\nG0 Y2";
    QTest::newRow("edit, then Cancel") << "G0 X1" << false << "G0 X1";
    QTest::newRow("empty script") << "" << true << "";
}

void TestScriptEditor::editMacrosDialog()
{
    QFETCH(QString, script);
    QFETCH(bool, save);
    QFETCH(QString, expected);
    EditMacros dialog(script);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.script(), script);
    if (!save) {
        // An edit committed in the cell, then Cancel: the caller keeps its own text.
        dialog.table()->edit(dialog.table()->model()->index(0, 0));
        testsupport::drainPostedEvents();
        auto *form = dialog.table()->findChild<ScriptEditorForm *>();
        QVERIFY(form);
        QTest::keyClicks(form->editor(), QStringLiteral(" changed"));
        QTest::mouseClick(form->findChild<QPushButton *>(QStringLiteral("cmdOk")), Qt::LeftButton);
        testsupport::drainPostedEvents();
        // OK in the cell closes that editor alone and changes the dialog's text. The dialog stays
        // open, and the local script is unchanged.
        QCOMPARE(dialog.script(), script + QStringLiteral(" changed"));
    }
    auto *buttons = dialog.findChild<QDialogButtonBox *>();
    QTest::mouseClick(buttons->button(save ? QDialogButtonBox::Save : QDialogButtonBox::Cancel), Qt::LeftButton);
    QCOMPARE(dialog.result(), save ? int(QDialog::Accepted) : int(QDialog::Rejected));
    // Follows the rule for a caller: take the text only after Accepted. In the Cancel row the
    // dialog holds "G0 X1 changed", yet the result is still "G0 X1".
    const QString taken = dialog.result() == QDialog::Accepted ? dialog.script() : script;
    QCOMPARE(taken, expected);
}

QCNC_TEST(TestScriptEditor)
#include "TestScriptEditor.moc"
