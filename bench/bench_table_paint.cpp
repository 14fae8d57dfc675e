// A paint of a program table as a run at 1,000 lines a second has it: every
// tenth of a second the table has moved on by a hundred lines, so each paint
// shows rows it has not shown before (a number, a line, its state and its
// answer in each). Measured with the style's own delegate and with the
// delegate that keeps each text laid out, the table of 20 rows painted into
// an image, so that the raster engine's work is all in it. Run with any
// platform:
//   QT_QPA_PLATFORM=offscreen build/bench/bench_table_paint
#include "widgets/KeptTextDelegate.h"

#include <benchmark/benchmark.h>

#include <QAbstractTableModel>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTableView>

#include <memory>

namespace {

constexpr int programLines = 1000000;

// A program's table: the texts made as they are asked for, as the table
// model makes them from the program's lines.
class ProgramRows : public QAbstractTableModel
{
public:
    int rowCount(const QModelIndex & = QModelIndex()) const override { return programLines; }
    int columnCount(const QModelIndex & = QModelIndex()) const override { return 4; }
    QVariant data(const QModelIndex &index, int role) const override
    {
        const int row = index.row();
        if (role == Qt::TextAlignmentRole)
            return index.column() == 0 ? int(Qt::AlignCenter) : int(Qt::AlignVCenter);
        if (role != Qt::DisplayRole)
            return QVariant();
        switch (index.column()) {
        case 0:
            return QString::number(row + 1);
        case 1:
            return QStringLiteral("G1 X%1.%2 Y%3.25 F1200").arg(row % 300).arg(row % 10).arg(row % 211);
        case 2:
            return row % 3 ? QStringLiteral("Completed") : QStringLiteral("Processed");
        default:
            return QStringLiteral("ok");
        }
    }
};

void paintRun(benchmark::State &state, bool kept)
{
    ProgramRows rows;
    QTableView view;
    view.setModel(&rows);
    if (kept)
        view.setItemDelegate(new KeptTextDelegate(&view));
    view.setSelectionBehavior(QAbstractItemView::SelectRows);
    view.setGridStyle(Qt::DashLine);
    view.verticalHeader()->hide();
    view.horizontalHeader()->setStretchLastSection(true);
    view.setColumnWidth(0, 70);
    view.setColumnWidth(1, 260);
    view.setColumnWidth(2, 100);
    view.resize(520, 20 * view.verticalHeader()->defaultSectionSize() + view.horizontalHeader()->sizeHint().height());
    view.show();
    QApplication::processEvents();
    QImage image(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    int line = 0;
    for (auto _ : state) {
        line = (line + 100) % (programLines - 100);
        view.scrollTo(rows.index(line + 1, 0));
        view.setCurrentIndex(rows.index(line, 1));
        QPainter painter(&image);
        view.viewport()->render(&painter);
    }
    state.counters["paints/s"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void styledDelegate(benchmark::State &state) { paintRun(state, false); }
void keptTextDelegate(benchmark::State &state) { paintRun(state, true); }

} // namespace

BENCHMARK(styledDelegate)->Unit(benchmark::kMicrosecond);
BENCHMARK(keptTextDelegate)->Unit(benchmark::kMicrosecond);

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
