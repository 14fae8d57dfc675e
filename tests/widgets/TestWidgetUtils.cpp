/*
 * Checks the helper functions for style classes, table rows, check-box cells, grid layouts,
 * colours and icons, calling them on small widgets built inside each test. No state is shared
 * between the tests, so they can run in any order. The helpers at the top supply what several
 * checks rely on: a style that counts polishing, tables whose texts record where a row began, and
 * an icon with known opaque and transparent pixels. Two tests are table-driven, with a _data
 * method supplying the rows that the method of the same name fetches.
 */
#include "tests/support/TestRegistry.h"
#include "widgets/WidgetUtils.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QPainter>
#include <QProxyStyle>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <memory>

namespace {
// Counts how often widgets are polished, to see re-polishes.
class CountingStyle : public QProxyStyle
{
public:
    // Runs on from construction; a test sets it to zero once its setup is done and reads it after
    // each step.
    int polishes = 0;
    // Overriding this overload hides the ones for QPalette and QApplication, so the
    // using-declaration below brings them back into view.
    void polish(QWidget *widget) override
    {
        ++polishes;
        QProxyStyle::polish(widget);
    }
    using QProxyStyle::polish;
};

// A cell that never got an item has a null item pointer; it reads as an empty string here.
QString itemText(const QTableWidget &table, int row, int column)
{
    const QTableWidgetItem *item = table.item(row, column);
    return item ? item->text() : QString();
}

// A table of rows "r0", "r1", ... with a second column "c<row>".
void fillTable(QTableWidget &table, int rows)
{
    table.setColumnCount(2);
    for (int r = 0; r < rows; ++r) {
        // The texts are numbered from the row index handed to the callback, so they record the
        // position at creation. After a move, "r2" in row 1 shows that the third row went up by
        // one.
        addTableRow(&table, [](QTableWidget *t, int row) {
            t->setItem(row, 0, new QTableWidgetItem(QStringLiteral("r%1").arg(row)));
            t->setItem(row, 1, new QTableWidgetItem(QStringLiteral("c%1").arg(row)));
        });
    }
}

QStringList firstColumn(const QTableWidget &table)
{
    QStringList texts;
    for (int r = 0; r < table.rowCount(); ++r)
        texts << itemText(table, r, 0);
    return texts;
}

// A black disc on a transparent ground.
QIcon discIcon()
{
    QPixmap pixmap(64, 64);
    pixmap.fill(Qt::transparent);
    // Antialiasing is off by default, so pixels are either fully opaque or fully transparent. The
    // disc fills the square from 8 to 55, which makes (32, 32) opaque and (2, 2) transparent.
    QPainter painter(&pixmap);
    painter.setBrush(Qt::black);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(8, 8, 48, 48));
    // Painting has to be finished before the pixmap is handed to the icon.
    painter.end();
    return QIcon(pixmap);
}
} // namespace

class TestWidgetUtils : public QObject
{
    Q_OBJECT
private slots:
    void styleClassEdits_data();
    void styleClassEdits();
    void addingAPresentClassDoesNotRepolish();
    void styleClassesSplitAtWhiteSpace();
    void moveRowUpAndDown_data();
    void moveRowUpAndDown();
    void removeSelectedRowsRemovesEachOnce();
    void checkBoxCells();
    void stackGridPutsWidgetsInReadingOrder();
    void clearGridCellDeletesItsWidgetLater();
    void colorToVectorDropsAlpha();
    void tintKeepsTheShapeAndTakesTheColour();
    void invertTurnsBlackToWhiteKeepingAlpha();
};

void TestWidgetUtils::styleClassEdits_data()
{
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("result");

    QTest::newRow("add appends with one space") << "big" << "add" << "text-danger" << "big text-danger";
    QTest::newRow("add to empty is trimmed") << "" << "add" << "btn" << "btn";
    // Adding treats a name found inside another as present, while hasStyleClass compares whole
    // names and reports "danger" as absent from "text-danger".
    QTest::newRow("add of a substring does nothing") << "text-danger" << "add" << "danger" << "text-danger";
    QTest::newRow("remove the last class") << "big text-danger" << "remove" << "text-danger" << "big";
    // Only the name itself is cut out, so the space on either side of it stays. That does no harm
    // to styleClasses, which splits at runs of white space.
    QTest::newRow("remove from the middle keeps both spaces") << "a text-danger b" << "remove" << "text-danger"
                                                              << "a  b";
    QTest::newRow("remove an absent class") << "a b" << "remove" << "c" << "a b";
    QTest::newRow("set replaces everything") << "a b" << "set" << "btn success" << "btn success";
    QTest::newRow("clear") << "a b" << "clear" << "" << "";
}

void TestWidgetUtils::styleClassEdits()
{
    QFETCH(QString, initial);
    QFETCH(QString, operation);
    QFETCH(QString, name);
    QFETCH(QString, result);

    QWidget widget;
    widget.setProperty("class", initial);
    if (operation == QLatin1String("add"))
        addStyleClass(&widget, name, true);
    else if (operation == QLatin1String("remove"))
        removeStyleClass(&widget, name, true);
    else if (operation == QLatin1String("set"))
        setStyleClass(&widget, name, true);
    else
        clearStyleClass(&widget, true);
    QCOMPARE(widget.property("class").toString(), result);
}

void TestWidgetUtils::addingAPresentClassDoesNotRepolish()
{
    // setStyle does not take ownership. Declared before the widget, the style is destroyed after
    // it.
    CountingStyle style;
    QWidget widget;
    widget.setStyle(&style);
    widget.setProperty("class", QStringLiteral("big"));
    // Discards whatever polishing the setup caused, so the counts below come from the class edits
    // alone.
    style.polishes = 0;

    addStyleClass(&widget, QStringLiteral("text-danger"), false);
    QCOMPARE(style.polishes, 1);
    addStyleClass(&widget, QStringLiteral("text-danger"), false);
    QCOMPARE(style.polishes, 1);
    QCOMPARE(widget.property("class").toString(), QStringLiteral("big text-danger"));
    // Removing always re-polishes, even a class that is not there.
    removeStyleClass(&widget, QStringLiteral("absent"), false);
    QCOMPARE(style.polishes, 2);
}

void TestWidgetUtils::styleClassesSplitAtWhiteSpace()
{
    QWidget widget;
    // Leading, trailing and repeated white space, tabs included, must not produce empty names.
    widget.setProperty("class", QStringLiteral("  a \t  b  "));
    QCOMPARE(styleClasses(&widget), QStringList({QStringLiteral("a"), QStringLiteral("b")}));
    widget.setProperty("class", QStringLiteral("text-danger"));
    QVERIFY(hasStyleClass(&widget, QStringLiteral("text-danger")));
    QVERIFY(!hasStyleClass(&widget, QStringLiteral("danger")));
    // A widget whose "class" property was never set gives an empty list.
    QWidget bare;
    QVERIFY(styleClasses(&bare).isEmpty());
}

void TestWidgetUtils::moveRowUpAndDown_data()
{
    QTest::addColumn<bool>("up");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<int>("currentRow");

    // Moving past either end changes neither the order nor the current row.
    const QStringList unchanged{"r0", "r1", "r2", "r3"};
    QTest::newRow("first row up") << true << 0 << unchanged << 0;
    QTest::newRow("last row down") << false << 3 << unchanged << 3;
    // Row 2 moves above row 1, giving r0, r2, r1, r3, and the current row follows the moved one to
    // 1.
    QTest::newRow("middle row up") << true << 2 << QStringList{"r0", "r2", "r1", "r3"} << 1;
    QTest::newRow("middle row down") << false << 1 << QStringList{"r0", "r2", "r1", "r3"} << 2;
    QTest::newRow("second last row down") << false << 2 << QStringList{"r0", "r1", "r3", "r2"} << 3;
}

void TestWidgetUtils::moveRowUpAndDown()
{
    QFETCH(bool, up);
    QFETCH(int, row);
    QFETCH(QStringList, rows);
    QFETCH(int, currentRow);

    QTableWidget table;
    fillTable(table, 4);
    // Column 1 is chosen because a fresh selection would more likely land in column 0; the column
    // must survive the move.
    table.setCurrentCell(row, 1);
    up ? moveTableRowUp(&table) : moveTableRowDown(&table);
    QCOMPARE(firstColumn(table), rows);
    QCOMPARE(table.rowCount(), 4);
    QCOMPARE(table.currentRow(), currentRow);
    QCOMPARE(table.currentColumn(), 1);
    // The whole row moved, not only the current cell.
    QCOMPARE(itemText(table, currentRow, 1), QStringLiteral("c") + itemText(table, currentRow, 0).mid(1));
}

void TestWidgetUtils::removeSelectedRowsRemovesEachOnce()
{
    QTableWidget table;
    fillTable(table, 7);
    // In this mode the ranges add up instead of replacing one another.
    table.setSelectionMode(QAbstractItemView::MultiSelection);
    // The lower row is selected before the upper one. Removing row 1 first would shift r5 to row
    // 4, so the result must not depend on the order of selection.
    table.setRangeSelected(QTableWidgetSelectionRange(5, 0, 5, 1), true);
    table.setRangeSelected(QTableWidgetSelectionRange(1, 0, 1, 1), true);
    // An overlapping range must not remove row 5 twice.
    table.setRangeSelected(QTableWidgetSelectionRange(5, 0, 5, 0), true);
    removeSelectedTableRows(&table);
    QCOMPARE(firstColumn(table), QStringList({"r0", "r2", "r3", "r4", "r6"}));
}

void TestWidgetUtils::checkBoxCells()
{
    QTableWidget table(2, 2);
    table.setCellWidget(0, 0, createCheckBoxCell(true));
    table.setCellWidget(1, 0, createCheckBoxCell(false));
    // Three kinds of cell are needed: check-box cells, a cell with some other widget, and (1, 1)
    // with no widget at all.
    table.setCellWidget(0, 1, new QPushButton());
    QVERIFY(isCellChecked(&table, 0, 0));
    QVERIFY(!isCellChecked(&table, 1, 0));
    // Cells without a check-box cell read as unchecked.
    QVERIFY(!isCellChecked(&table, 0, 1));
    QVERIFY(!isCellChecked(&table, 1, 1));

    QWidget *cell = table.cellWidget(0, 0);
    QCOMPARE(cell->layout()->contentsMargins(), QMargins());
    QCOMPARE(cell->layout()->alignment(), Qt::AlignCenter);
    // The check box is the first item in the cell's layout. Unticking it directly shows that
    // isCellChecked reads the current state and not the value given at creation.
    qobject_cast<QCheckBox *>(cell->layout()->itemAt(0)->widget())->setChecked(false);
    QVERIFY(!isCellChecked(&table, 0, 0));
}

void TestWidgetUtils::stackGridPutsWidgetsInReadingOrder()
{
    QWidget host;
    auto *grid = new QGridLayout(&host);
    QList<QPushButton *> buttons;
    for (int r = 0; r < 2; ++r) {
        for (int c = 0; c < 3; ++c) {
            buttons << new QPushButton(QStringLiteral("%1%2").arg(r).arg(c));
            grid->addWidget(buttons.last(), r, c);
        }
    }
    // Button (r, c) must end up in row r * 3 + c of column 0: the one labelled "11" goes to row 4,
    // which is also its index in the list.
    stackGridWidgets(grid);
    for (int i = 0; i < buttons.size(); ++i) {
        QLayoutItem *item = grid->itemAtPosition(i, 0);
        QVERIFY(item);
        QCOMPARE(item->widget(), buttons.at(i));
        QVERIFY(!grid->itemAtPosition(i, 1));
    }
    // A null grid must be accepted without effect.
    stackGridWidgets(nullptr);
}

void TestWidgetUtils::clearGridCellDeletesItsWidgetLater()
{
    QWidget host;
    auto *grid = new QGridLayout(&host);
    QPointer<QPushButton> a = new QPushButton();
    QPointer<QPushButton> b = new QPushButton();
    grid->addWidget(a, 0, 0);
    grid->addWidget(b, 0, 1);
    // An item without a widget, so clearing has to cope with there being nothing to delete but the
    // item.
    grid->addItem(new QSpacerItem(5, 5), 1, 0);

    clearGridCell(grid, 1, 0);
    QVERIFY(!grid->itemAtPosition(1, 0));
    // A position outside the grid is ignored.
    clearGridCell(grid, 3, 3);
    clearGridRow(grid, 0);
    QVERIFY(!grid->itemAtPosition(0, 0));
    QVERIFY(!grid->itemAtPosition(0, 1));
    // The buttons have left the layout but still exist, since their deletion is only posted.
    QVERIFY(a && b);
    // Delivers the posted deletions here, without returning to an event loop. The host is still
    // alive, so the pointers become null through the clearing and not through their parent.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(!a && !b);
}

void TestWidgetUtils::colorToVectorDropsAlpha()
{
    const QVector3D v = colorToVector(QColor(255, 128, 0, 10));
    QCOMPARE(v.x(), 1.0f);
    // 128 / 255 is about 0.50196, hence the small tolerance. The alpha of 10 must not influence
    // any component.
    QVERIFY(qAbs(v.y() - 0.502f) < 0.001f);
    QCOMPARE(v.z(), 0.0f);
}

void TestWidgetUtils::tintKeepsTheShapeAndTakesTheColour()
{
    QVERIFY(tintIcon(QIcon(), Qt::red).isNull());

    const QIcon original = discIcon();
    // This format stores colour and alpha separately, not premultiplied, so pixels can be compared
    // directly.
    const QImage before = original.pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32);
    const QImage after = tintIcon(original, Qt::red).pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32);
    QCOMPARE(after.size(), before.size());
    // Centre, corner, left edge of the disc and the first column beyond its right edge, so both
    // inside and outside are sampled.
    for (const QPoint p : {QPoint(32, 32), QPoint(2, 2), QPoint(8, 32), QPoint(56, 32)}) {
        QCOMPARE(qAlpha(after.pixel(p)), qAlpha(before.pixel(p)));
        // The colour is compared only where the pixel is opaque; a transparent one has no colour
        // worth checking.
        if (qAlpha(after.pixel(p)) == 255)
            QCOMPARE(QColor(after.pixel(p)), QColor(Qt::red));
    }
    QPushButton button;
    button.setIcon(original);
    tintButtonIcon(&button, Qt::blue);
    QCOMPARE(QColor(button.icon().pixmap(64, 64).toImage().pixel(32, 32)), QColor(Qt::blue));
}

void TestWidgetUtils::invertTurnsBlackToWhiteKeepingAlpha()
{
    QPushButton button;
    button.setIcon(discIcon());
    invertButtonIcon(&button);
    const QImage image = button.icon().pixmap(64, 64).toImage().convertToFormat(QImage::Format_ARGB32);
    // Each colour channel goes from 0 to 255, while the alpha stays 255 in the centre and 0 in the
    // corner.
    QCOMPARE(QColor(image.pixel(32, 32)), QColor(Qt::white));
    QCOMPARE(qAlpha(image.pixel(32, 32)), 255);
    QCOMPARE(qAlpha(image.pixel(2, 2)), 0);
}

QCNC_TEST(TestWidgetUtils)
#include "TestWidgetUtils.moc"
