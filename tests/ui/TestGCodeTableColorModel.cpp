/*
 * Checks that a colour model laid over the G-code table marks a row by its line's run state, first
 * through the model's roles and then in the pixels a QTableView paints. Both tests stack the same
 * chain: text in ProgramData, its TableProgramData child, a GCodeTableModel over that, and
 * GCodeTableColorModel on top. States are set on the lower model and read back through the upper
 * one.
 */
#include "program/GCodeTableModel.h"
#include "program/ProgramData.h"
#include "program/TableProgramData.h"
#include "tests/support/TestRegistry.h"
#include "ui/GCodeTableColorModel.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QTableView>
#include <QTest>

// The program table's rows coloured by the run state of their lines.
class TestGCodeTableColorModel : public QObject
{
    Q_OBJECT
private slots:
    void colorsFollowTheState_data();
    void colorsFollowTheState();
    void viewPaintsTheRunningLine();
};

void TestGCodeTableColorModel::colorsFollowTheState_data()
{
    QTest::addColumn<int>("state");
    QTest::addColumn<bool>("background");
    QTest::addColumn<bool>("foreground");
    QTest::newRow("in queue") << int(TableProgramData::InQueue) << false << false;
    QTest::newRow("sent") << int(TableProgramData::Sent) << true << false;
    QTest::newRow("processed") << int(TableProgramData::Processed) << true << false;
    QTest::newRow("running") << int(TableProgramData::Running) << true << false;
    QTest::newRow("completed") << int(TableProgramData::Completed) << true << false;
    QTest::newRow("skipped") << int(TableProgramData::Skipped) << false << true;
    QTest::newRow("replaced") << int(TableProgramData::Replaced) << true << false;
    // A number outside the named states must leave the row uncoloured; this is why the column
    // holds an int.
    QTest::newRow("unknown") << 9 << false << false;
}

void TestGCodeTableColorModel::colorsFollowTheState()
{
    QFETCH(int, state);
    QFETCH(bool, background);
    QFETCH(bool, foreground);
    ProgramData data;
    QVERIFY(data.setText("G0 X1\nG1 X2\nG1 X3").isNull());
    GCodeTableModel table;
    table.setTableData(data.ensureChild<TableProgramData>());
    GCodeTableColorModel colors;
    // Attached before the source model is set, so that the signals sent while the table is
    // connected and the state changes are checked too.
    QAbstractItemModelTester tester(&colors, QAbstractItemModelTester::FailureReportingMode::QtTest);
    colors.setTableModel(&table);
    table.setLineState(quint8(state), 1);

    // The colour belongs to the whole row, so the four columns must agree.
    for (int column = 0; column < 4; ++column) {
        const QModelIndex cell = colors.index(1, column);
        QCOMPARE(cell.data(Qt::BackgroundRole).isValid(), background);
        QCOMPARE(cell.data(Qt::ForegroundRole).isValid(), foreground);
        // The exact shade is compared for backgrounds; for a foreground its presence is enough.
        if (background)
            QCOMPARE(cell.data(Qt::BackgroundRole).value<QColor>(), GCodeTableColorModel::stateBackground(state));
    }
    // The other lines and the empty last row keep the view's colours.
    QVERIFY(!colors.index(0, 1).data(Qt::BackgroundRole).isValid());
    // Three program lines fill rows 0 to 2, which makes row 3 the empty one.
    QVERIFY(!colors.index(3, 1).data(Qt::BackgroundRole).isValid());
    QCOMPARE(colors.index(1, 1).data().toString(), QString("G1 X2"));
    QCOMPARE(colors.index(1, 2).data().toString(), GCodeTableModel::stateText(state));
}

void TestGCodeTableColorModel::viewPaintsTheRunningLine()
{
    ProgramData data;
    QVERIFY(data.setText("G0 X1\nG1 X2\nG1 X3").isNull());
    GCodeTableModel table;
    table.setTableData(data.ensureChild<TableProgramData>());
    GCodeTableColorModel colors;
    colors.setTableModel(&table);
    QTableView view;
    view.setModel(&colors);
    view.resize(400, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    // Starting at row 1 leaves row 0 as Skipped, which the last check reads.
    table.resetStates(1, false);
    table.setLineState(TableProgramData::Running, 1);

    // visualRect answers in viewport coordinates; a grab of the whole view would shift the pixels
    // by the headers.
    const QImage image = view.viewport()->grab().toImage();
    // Saved ahead of the pixel checks, so the picture is there when one fails.
    image.save(QDir(QCoreApplication::applicationDirPath()).filePath("program_table_running.png"));
    const QRect running = view.visualRect(colors.index(1, 3)); // an empty response cell: only the background
    QCOMPARE(QColor(image.pixel(running.center())), GCodeTableColorModel::stateBackground(TableProgramData::Running));
    const QRect queued = view.visualRect(colors.index(2, 3));
    // The queued row takes its colour from the view's own style, so it is only required to differ.
    QVERIFY(QColor(image.pixel(queued.center())) != GCodeTableColorModel::stateBackground(TableProgramData::Running));
    QCOMPARE(colors.index(0, 2).data().toString(), QString("Skipped"));
}

QCNC_TEST(TestGCodeTableColorModel)
#include "TestGCodeTableColorModel.moc"
