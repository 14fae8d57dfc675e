#include "tests/support/TestRegistry.h"
#include "widgets/KeptTextDelegate.h"

#include <QCoreApplication>
#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>

#include <memory>

// The kept-text delegate paints a table's cells as the style does (the same
// pixels, the style's own painting being the reference), also after a cell's
// text, colour or selection changes, and keeps each text it laid out.
class TestKeptTextDelegate : public QObject
{
    Q_OBJECT
private slots:
    void paintsAsTheStyle_data();
    void paintsAsTheStyle();
    void changedCellsShowTheirNewState();
    void textsAreKeptOnceEach();
};

namespace {

// A table of a program's kind: a centred number, texts left and right.
struct Table
{
    QStandardItemModel model{0, 3};
    QTableView view;

    explicit Table(QAbstractItemDelegate *delegate = nullptr)
    {
        for (int row = 0; row < 8; ++row) {
            auto *number = new QStandardItem(QString::number(row + 1));
            number->setTextAlignment(Qt::AlignCenter);
            auto *state = new QStandardItem(row % 2 ? QStringLiteral("Sent") : QStringLiteral("Processed"));
            state->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            model.appendRow({number, new QStandardItem(QStringLiteral("G1 X%1.25 Y-%2 F1000").arg(row).arg(row * 3)),
                             state});
        }
        view.setModel(&model);
        if (delegate)
            view.setItemDelegate(delegate);
        view.setSelectionBehavior(QAbstractItemView::SelectRows);
        view.setGridStyle(Qt::DashLine);
        view.verticalHeader()->hide();
        view.horizontalHeader()->setStretchLastSection(true);
        view.setColumnWidth(0, 60);
        view.setColumnWidth(1, 200);
        view.resize(400, 260);
    }

    QImage picture() { return view.grab().toImage(); }
};

// Where two pictures of the same size differ; empty when they do not.
QString difference(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return QStringLiteral("sizes differ");
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("first difference at %1,%2").arg(x).arg(y);
    return QString();
}

} // namespace

void TestKeptTextDelegate::paintsAsTheStyle_data()
{
    QTest::addColumn<int>("selectedRow");
    QTest::addColumn<QString>("longText");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("rowHeight");
    QTest::addColumn<QString>("styleSheet");
    QTest::addColumn<bool>("rightToLeft");
    const QString none;
    // As the program's themes style their tables.
    const QString themed = QStringLiteral("* { font-size: 11pt } QTableView { background-color: #1c262b; color: #cfd8dc; "
                                          "selection-background-color: #00897b; }");
    QTest::newRow("plain") << -1 << none << true << 0 << none << false;
    QTest::newRow("a row selected") << 3 << none << true << 0 << none << false;
    QTest::newRow("a text wider than its cell")
        << -1 << QStringLiteral("G1 X1 (a comment far too long for its cell here)") << true << 0 << none << false;
    QTest::newRow("disabled, a row selected") << 2 << none << false << 0 << none << false;
    QTest::newRow("rows lower than their text") << 1 << none << true << 9 << none << false;
    QTest::newRow("themed, a row selected") << 3 << none << true << 0 << themed << false;
    QTest::newRow("spaces and a tab") << 1 << QStringLiteral("  G1\tX1 ") << true << 0 << none << false;
    QTest::newRow("right to left") << 1 << none << true << 0 << none << true;
}

void TestKeptTextDelegate::paintsAsTheStyle()
{
    QFETCH(int, selectedRow);
    QFETCH(QString, longText);
    QFETCH(bool, enabled);
    QFETCH(int, rowHeight);
    QFETCH(QString, styleSheet);
    QFETCH(bool, rightToLeft);
    Table styled;
    Table kept(new KeptTextDelegate);
    for (Table *table : {&styled, &kept}) {
        if (!longText.isEmpty())
            table->model.item(4, 1)->setText(longText);
        if (selectedRow >= 0)
            table->view.selectRow(selectedRow);
        table->view.setEnabled(enabled);
        if (rowHeight > 0)
            table->view.verticalHeader()->setDefaultSectionSize(rowHeight);
        table->view.setStyleSheet(styleSheet);
        table->view.setLayoutDirection(rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
    }
    const QImage picture = kept.picture();
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    QString name = QStringLiteral("kept-text-%1.png").arg(QString::fromLatin1(QTest::currentDataTag()));
    picture.save(folder + QLatin1Char('/') + name.replace(QLatin1Char(' '), QLatin1Char('-')).remove(QLatin1Char(',')));
    const QString where = difference(styled.picture(), picture);
    QVERIFY2(where.isEmpty(), qPrintable(where));
}

void TestKeptTextDelegate::changedCellsShowTheirNewState()
{
    Table styled;
    auto *delegate = new KeptTextDelegate;
    Table kept(delegate);
    // Painted once: every text laid out and kept.
    kept.picture();
    for (Table *table : {&styled, &kept}) {
        table->model.item(2, 1)->setText(QStringLiteral("G0 Z5"));
        table->model.item(2, 2)->setText(QStringLiteral("Completed"));
        table->model.item(5, 2)->setForeground(QColor(0x8c, 0x8c, 0x8c));
        table->model.item(6, 1)->setBackground(QColor(0xb9, 0xec, 0xb9));
        table->view.selectRow(5);
    }
    QVERIFY(delegate->keptTexts() > 0);
    QString where = difference(styled.picture(), kept.picture());
    QVERIFY2(where.isEmpty(), qPrintable(where));
    // Another font: the texts kept in the first are laid out again.
    for (Table *table : {&styled, &kept}) {
        QFont font = table->view.font();
        font.setPointSize(font.pointSize() + 3);
        table->view.setFont(font);
    }
    where = difference(styled.picture(), kept.picture());
    QVERIFY2(where.isEmpty(), qPrintable(where));
}

void TestKeptTextDelegate::textsAreKeptOnceEach()
{
    auto *delegate = new KeptTextDelegate;
    Table kept(delegate);
    kept.picture();
    // Eight numbers, eight lines, two states.
    QCOMPARE(delegate->keptTexts(), 18);
    kept.picture();
    QCOMPARE(delegate->keptTexts(), 18);
    // Beyond the limit the oldest go, and the cells still show their texts;
    // even a limit of none keeps the one text being drawn.
    delegate->setTextLimit(0);
    QVERIFY(delegate->keptTexts() <= 1);
    Table styled;
    const QString where = difference(styled.picture(), kept.picture());
    QVERIFY2(where.isEmpty(), qPrintable(where));
    QCOMPARE(delegate->keptTexts(), 1);
}

QCNC_TEST(TestKeptTextDelegate)

#include "TestKeptTextDelegate.moc"
