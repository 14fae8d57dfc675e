/*
 * Checks the run marks kept for the lines of a program and the table model that shows and edits
 * them. ProgramData holds the text, its child TableProgramData a state and a response per line,
 * and GCodeTableModel presents both in four columns with one more, empty row at the end for typing
 * a new line. Changes are made from both sides, through the model and through the program data,
 * and the checks look at what the other side then shows and which signals were sent.
 */
#include "program/GCodeTableModel.h"
#include "program/ProgramData.h"
#include "program/TableProgramData.h"
#include "tests/support/TestRegistry.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The X value is the line's index from 0, so a line can be recognised after rows have moved. There
// is no line break at the end, so the number of lines is exact.
QString numberedProgram(int lines)
{
    QStringList text;
    for (int i = 0; i < lines; ++i)
        text << QStringLiteral("G1 X%1").arg(i);
    return text.join('\n');
}

// A program with its table data and the model over it, with Qt's model
// checker watching every change.
struct Table
{
    // checked: Qt's model checker watches; it cannot where rows move, since
    // the number column follows the position, not the line.
    explicit Table(int lines, bool checked = true)
    {
        table = data.ensureChild<TableProgramData>();
        // The model gets its table before the text is set, so the load itself already happens
        // under the eyes of the checker.
        model.setTableData(table);
        if (checked)
            tester = std::make_unique<QAbstractItemModelTester>(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        if (lines > 0)
            data.setText(numberedProgram(lines));
    }

    QString cell(int row, int column) const { return model.index(row, column).data().toString(); }
    // "state/response" of every line.
    QStringList marks() const
    {
        QStringList all;
        // Counts the lines of the table, not the rows of the model, which leaves out the empty
        // last row.
        for (int i = 0; i < table->lineCount(); ++i)
            all << cell(i, 2) + '/' + cell(i, 3);
        return all;
    }

    // The order matters: members are destroyed from the last to the first, so the checker goes
    // before the model it watches, and the model before the data it shows.
    ProgramData data;
    TableProgramData *table = nullptr;
    GCodeTableModel model;
    std::unique_ptr<QAbstractItemModelTester> tester;
};

QStringList repeated(const QString &mark, int n)
{
    QStringList all;
    for (int i = 0; i < n; ++i)
        all << mark;
    return all;
}

} // namespace

// The program table: the per-line run marks and the item model that shows
// and edits them.
class TestLineTable : public QObject
{
    Q_OBJECT
private slots:
    void loadedProgramIsInQueue();
    void reset_data();
    void reset();
    void answersDoNotUndoLaterStates();
    void stateTexts_data();
    void stateTexts();
    void typingIntoTheLastRow();
    void editingACommand();
    void marksMoveWithTheirLines();
    void parentResetRebuildsTheTable();
    void identicalAnswersAreStoredOnce();
    void headersFlagsAndAlignment();
    void dataGoneLeavesAnEmptyModel();
};

void TestLineTable::loadedProgramIsInQueue()
{
    Table t(3);
    QVERIFY(t.table->isLoaded());
    QCOMPARE(t.table->lineCount(), 3);
    // Three lines and the empty row for typing.
    QCOMPARE(t.model.rowCount(), 4);
    QCOMPARE(t.model.columnCount(), 4);
    QCOMPARE(t.cell(0, 0), QString("1"));
    QCOMPARE(t.cell(2, 1), QString("G1 X2"));
    QCOMPARE(t.marks(), repeated("In queue/", 3));
    // The empty row has no number and no state either; its cells hold an empty string, not an
    // invalid value.
    for (int column = 0; column < 4; ++column)
        QCOMPARE(t.model.index(3, column).data(), QVariant(QString()));
    QVERIFY(t.table->memUsage() > 16777216); // the state table is reserved at once
}

void TestLineTable::reset_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("start");
    QTest::addColumn<bool>("resumed");
    QTest::addColumn<QStringList>("marks");
    const QStringList queued = repeated("In queue/", 7);
    // The lines before the start get the mark, here 0 to 2, and the seven from 3 on are queued.
    // Whether the run is resumed decides only between skipped and completed.
    QTest::newRow("from 3") << 10 << 3 << false << repeated("Skipped/skipped", 3) + queued;
    QTest::newRow("resumed from 3") << 10 << 3 << true << repeated("Completed/ok", 3) + queued;
    QTest::newRow("from 0") << 10 << 0 << false << repeated("In queue/", 10);
    // A negative start marks the whole program as skipped, just like a start at its end; it is not
    // taken as 0.
    QTest::newRow("negative") << 10 << -1 << false << repeated("Skipped/skipped", 10);
    QTest::newRow("beyond the end") << 10 << 12 << true << repeated("Completed/ok", 10);
    QTest::newRow("at the end") << 10 << 10 << false << repeated("Skipped/skipped", 10);
    QTest::newRow("one line") << 1 << 0 << false << QStringList{"In queue/"};
    QTest::newRow("one line, after it") << 1 << 1 << false << QStringList{"Skipped/skipped"};
}

void TestLineTable::reset()
{
    QFETCH(int, lines);
    QFETCH(int, start);
    QFETCH(bool, resumed);
    QFETCH(QStringList, marks);
    Table t(lines);
    // Marks of an earlier run are all replaced.
    for (int i = 0; i < lines; ++i) {
        t.model.setLineState(TableProgramData::Sent, i);
        t.model.setLineResponse(QStringLiteral("error:%1").arg(i), i);
    }
    QSignalSpy changed(&t.model, &QAbstractItemModel::dataChanged);
    t.model.resetStates(start, resumed);
    QCOMPARE(t.marks(), marks);
    // One signal for the whole table, from the first cell to the last row, the empty one included.
    // Ten lines must not send ten signals.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), t.model.index(0, 0));
    QCOMPARE(changed.at(0).at(1).toModelIndex(), t.model.index(lines, 3));
}

void TestLineTable::answersDoNotUndoLaterStates()
{
    Table t(4);
    t.model.setLineState(TableProgramData::Sent, 0);
    t.model.setLineState(TableProgramData::Running, 1);
    t.model.setLineState(TableProgramData::Completed, 2);
    t.model.setLineState(TableProgramData::Replaced, 3);
    for (int i = 0; i < 4; ++i)
        t.model.setLineResponse("ok", i);
    // An answer moves a line on to Processed from Sent and from Replaced. Running and Completed
    // are further along and stay, but their response is stored all the same.
    QCOMPARE(t.marks(), QStringList({"Processed/ok", "Running/ok", "Completed/ok", "Processed/ok"}));
    // Later states replace Processed.
    t.model.setLineState(TableProgramData::Running, 0);
    QCOMPARE(t.cell(0, 2), QString("Running"));
}

void TestLineTable::stateTexts_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    // The position in the list is the number of the state, so the order here must follow the
    // values.
    const char *const texts[] = {"In queue", "Sent", "Processed", "Running", "Completed", "Skipped", "Replaced"};
    for (int s = 0; s < 7; ++s)
        QTest::newRow(texts[s]) << s << texts[s];
    // Numbers outside 0 to 6 get a text too, up to 255, the largest a quint8 can hold.
    QTest::newRow("9") << 9 << "Unknown";
    QTest::newRow("255") << 255 << "Unknown";
}

void TestLineTable::stateTexts()
{
    QFETCH(int, state);
    QFETCH(QString, text);
    Table t(2);
    // Column 2 takes the state as a number and shows it as text. The row above is read afterwards
    // to see that it kept its own.
    QVERIFY(t.model.setData(t.model.index(1, 2), state));
    QCOMPARE(t.cell(1, 2), text);
    QCOMPARE(t.cell(0, 2), QString("In queue"));
}

void TestLineTable::typingIntoTheLastRow()
{
    Table t(2);
    // The last row refuses blank text, a column other than the command and a role other than
    // editing. None of these may leave a new line behind.
    QVERIFY(!t.model.setData(t.model.index(2, 1), "   "));
    QVERIFY(!t.model.setData(t.model.index(2, 2), "G0 X1"));
    QVERIFY(!t.model.setData(t.model.index(2, 1), "G0 X1", Qt::DisplayRole));
    QCOMPARE(t.model.rowCount(), 3);
    QCOMPARE(t.data.lineCount(), 2);

    QSignalSpy inserted(&t.model, &QAbstractItemModel::rowsInserted);
    QVERIFY(t.model.setData(t.model.index(2, 1), "  G0 Z5 "));
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(t.data.lineCount(), 3);
    QCOMPARE(t.data.line(2)->toString(), QString("G0 Z5"));
    QCOMPARE(t.model.rowCount(), 4);
    QCOMPARE(t.cell(2, 1), QString("G0 Z5"));
    QCOMPARE(t.cell(2, 2), QString("In queue"));
    QCOMPARE(t.cell(3, 1), QString());
}

void TestLineTable::editingACommand()
{
    Table t(3);
    QSignalSpy changed(&t.model, &QAbstractItemModel::dataChanged);
    QVERIFY(!t.model.setData(t.model.index(1, 0), "7"));
    QVERIFY(t.model.setData(t.model.index(1, 1), "G1 X99"));
    QCOMPARE(t.data.line(1)->toString(), QString("G1 X99"));
    // One signal, for the edited cell; the refused edit of the number column before it sends none.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(changed.at(0).at(0).toModelIndex(), t.model.index(1, 1));
    QVERIFY(!t.data.contentSaved());
}

void TestLineTable::marksMoveWithTheirLines()
{
    Table t(8, false);
    for (int i = 0; i < 8; ++i) {
        // Neighbouring lines get different states, so a mark that slips by one row is noticed.
        t.model.setLineState(quint8(i % 7), i);
        // Set on the table itself: through the model an answer would turn Sent and Replaced into
        // Processed.
        t.table->setResponse(i, QStringLiteral("r%1").arg(i));
    }
    const QStringList before = t.marks();
    QVERIFY(t.model.removeRows(2, 3));
    QCOMPARE(t.marks(), QStringList() << before.mid(0, 2) << before.mid(5));
    QCOMPARE(t.cell(2, 1), QString("G1 X5"));

    // Lines added through the program data come in queued.
    t.data.insertLines(1, 2);
    QCOMPARE(t.table->lineCount(), 7);
    QCOMPARE(t.marks(), QStringList() << before.at(0) << "In queue/" << "In queue/" << before.at(1) << before.mid(5));
}

void TestLineTable::parentResetRebuildsTheTable()
{
    Table t(5);
    t.model.setLineState(TableProgramData::Completed, 4);
    QSignalSpy reset(&t.model, &QAbstractItemModel::modelReset);
    t.data.clear();
    QVERIFY(t.table->isLoaded());
    // A cleared program counts as loaded with no lines, unlike after unload() below. The row for
    // typing is there in both cases.
    QCOMPARE(t.table->lineCount(), 0);
    QCOMPARE(t.model.rowCount(), 1);
    QVERIFY(reset.count() >= 1);

    // A new text: unloaded and loaded with the parent.
    t.data.unload();
    QVERIFY(t.table->isUnloaded());
    QCOMPARE(t.model.rowCount(), 1);
    QVERIFY(t.data.setText(numberedProgram(4)).isNull());
    QCOMPARE(t.model.rowCount(), 5);
    QCOMPARE(t.marks(), repeated("In queue/", 4));
}

void TestLineTable::identicalAnswersAreStoredOnce()
{
    Table t(1000);
    for (int i = 0; i < 1000; ++i)
        t.table->setResponse(i, i == 500 ? QStringLiteral("error:20") : QStringLiteral("ok"));
    QCOMPARE(t.table->response(0).data(), t.table->response(999).data());
    QCOMPARE(t.table->response(500), QStringView(u"error:20"));
    QCOMPARE(t.table->response(0), QStringView(u"ok"));
    t.table->setResponse(1, QString());
    QVERIFY(t.table->response(1).isEmpty());
    // A reset drops the stored answers; the lines still read theirs.
    t.table->reset(2, true);
    QCOMPARE(t.table->response(1), QStringView(u"ok"));
    QVERIFY(t.table->response(500).isEmpty());
}

void TestLineTable::headersFlagsAndAlignment()
{
    Table t(2);
    QCOMPARE(t.model.headerData(0, Qt::Horizontal).toString(), QString("#"));
    QCOMPARE(t.model.headerData(1, Qt::Horizontal).toString(), QString("Command"));
    QCOMPARE(t.model.headerData(2, Qt::Horizontal).toString(), QString("State"));
    QCOMPARE(t.model.headerData(3, Qt::Horizontal).toString(), QString("Response"));
    // Past the last column the header falls back to the plain number, counted from 1.
    QCOMPARE(t.model.headerData(4, Qt::Horizontal).toString(), QString("5"));
    QCOMPARE(t.model.headerData(0, Qt::Vertical).toString(), QString("1"));
    QVERIFY(!t.model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

    // The flag tells a view what to offer for editing. It does not bar setData(), through which
    // stateTexts() writes column 2.
    for (int column = 0; column < 4; ++column)
        QCOMPARE(bool(t.model.flags(t.model.index(0, column)) & Qt::ItemIsEditable), column == 1);
    QCOMPARE(t.model.flags(QModelIndex()), Qt::NoItemFlags);
    // 132 is Qt's AlignVCenter (128) plus AlignHCenter (4); the response column has the vertical
    // part alone.
    QCOMPARE(t.model.index(0, 0).data(Qt::TextAlignmentRole).toInt(), 132);
    QCOMPARE(t.model.index(0, 3).data(Qt::TextAlignmentRole).toInt(), 128);
    QVERIFY(!t.model.index(0, 1).data(Qt::ToolTipRole).isValid());
}

void TestLineTable::dataGoneLeavesAnEmptyModel()
{
    GCodeTableModel model;
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(model.rowCount(), 0);
    // Without table data there is not even the row for typing, inserting is refused, and a reset
    // has to pass without effect.
    QVERIFY(!model.insertRows(0, 1));
    model.resetStates(0, false);
    {
        // The program data lives in this block only and is destroyed while the model and its
        // checker still exist. The model must then let go of the table and drop from 3 rows to 0.
        ProgramData data;
        QVERIFY(data.setText("G0 X1\nG0 X2").isNull());
        model.setTableData(data.ensureChild<TableProgramData>());
        QCOMPARE(model.rowCount(), 3);
    }
    QCOMPARE(model.rowCount(), 0);
    QVERIFY(!model.tableData());
}

QCNC_TEST(TestLineTable)
#include "TestLineTable.moc"
