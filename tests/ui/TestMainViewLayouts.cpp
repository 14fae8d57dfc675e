#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include "ui/MainViewHorizontal.h"
#include "ui/MainViewVertical.h"
#include "ui_MainViewHorizontal.h"
#include "ui_MainViewVertical.h"
#include "widgets/DynamicOrientation.h"

#include <QDir>
#include <QFrame>
#include <QSplitter>
#include <QTabWidget>

using uitest::WindowRig;

// The central view's splitters on a first start, when no state of theirs is
// saved yet (or what is saved cannot be read): they split by their stretch
// factors, in the landscape and in the portrait layout. On a screen that has
// room for the window's first size (the X server's 1280 x 1024): a smaller
// one starts the window smaller.
class TestMainViewLayouts : public QObject
{
    Q_OBJECT
private slots:
    void landscapeFirstStart();
    void portraitFirstStart();
    void unreadableStateSplitsAsTheFirstStart_data();
    void unreadableStateSplitsAsTheFirstStart();
};

namespace {

// A folder the screenshots stay in after the test, beside the test program.
QString screenshotFolder()
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    return folder;
}

QString text(const QList<int> &sizes)
{
    QStringList parts;
    for (int size : sizes)
        parts << QString::number(size);
    return parts.join(QLatin1Char(':'));
}

// The split a splitter of stretching panes gives by their stretch factors:
// the room in the proportion of the weights, except that a pane whose share
// is below its minimum height (or width) gets that minimum and the others
// share the rest the same way.
QList<int> expectedSplit(const QSplitter *splitter, const QList<int> &weights)
{
    const bool horizontal = splitter->orientation() == Qt::Horizontal;
    QList<int> minimums;
    int total = 0;
    for (int i = 0; i < splitter->count(); ++i) {
        const QWidget *pane = splitter->widget(i);
        const QSize minimum = pane->minimumSizeHint().expandedTo(pane->minimumSize());
        minimums << (horizontal ? minimum.width() : minimum.height());
        total += splitter->sizes().at(i);
    }
    QList<bool> held;
    for (int i = 0; i < weights.size(); ++i)
        held << false;
    QList<int> split = minimums;
    for (bool again = true; again;) {
        again = false;
        int room = total;
        int weightTotal = 0;
        for (int i = 0; i < weights.size(); ++i) {
            if (held.at(i))
                room -= minimums.at(i);
            else
                weightTotal += weights.at(i);
        }
        for (int i = 0; i < weights.size(); ++i) {
            if (held.at(i))
                continue;
            split[i] = room * weights.at(i) / weightTotal;
            if (split.at(i) < minimums.at(i)) {
                split[i] = minimums.at(i);
                held[i] = true;
                again = true;
            }
        }
    }
    return split;
}

// Within two pixels of rounding in each pane.
bool splitsAsItsFactors(const QSplitter *splitter, const QList<int> &weights)
{
    const QList<int> sizes = splitter->sizes();
    const QList<int> expected = expectedSplit(splitter, weights);
    if (sizes.size() != expected.size())
        return false;
    for (int i = 0; i < sizes.size(); ++i) {
        if (std::abs(sizes.at(i) - expected.at(i)) > 2)
            return false;
    }
    return true;
}

QByteArray why(const QSplitter *splitter, const QList<int> &weights)
{
    return (QStringLiteral("sizes ") + text(splitter->sizes()) + QStringLiteral(", expected ")
            + text(expectedSplit(splitter, weights)))
        .toUtf8();
}

frmMain *showWindow(WindowRig &rig)
{
    frmMain *w = rig.create();
    w->show();
    if (!QTest::qWaitForWindowExposed(w))
        return nullptr;
    rig.drain();
    return w;
}

// The portrait layout as a portrait screen starts it: the window 768 by 1024.
MainViewVertical *turnToPortrait(WindowRig &rig, frmMain *w)
{
    DynamicOrientation *orientation = DynamicOrientation::find(w);
    if (!orientation)
        return nullptr;
    orientation->setOrientation(Qt::PortraitOrientation);
    w->resize(768, 1024);
    rig.drain();
    return qobject_cast<MainViewVertical *>(w->centralView());
}

} // namespace

void TestMainViewLayouts::landscapeFirstStart()
{
    WindowRig rig;
    rig.settings->panelConsoleVisible.setValue(true);
    frmMain *w = showWindow(rig);
    QVERIFY(w);
    auto *view = qobject_cast<MainViewHorizontal *>(w->centralView());
    QVERIFY(view);
    QSplitter *program = view->form()->splitProgram;
    QSplitter *console = view->form()->splitConsole;
    w->grab().save(screenshotFolder() + QStringLiteral("/main-view-landscape-first-start.png"));

    // The 3D view and the program table share their column evenly.
    QVERIFY2(splitsAsItsFactors(program, {1, 1}), why(program, {1, 1}));
    // The console keeps its natural width once the window has room for it;
    // more room goes to the program frame. (At 1024 pixels the panels
    // squeeze the console below it.)
    QVERIFY(view->panels()->console->isVisible());
    w->resize(w->width() + 300, w->height() + 100);
    rig.drain();
    const QList<int> before = console->sizes();
    QVERIFY(before.at(1) > 0);
    w->resize(w->width() + 200, w->height());
    rig.drain();
    const QList<int> after = console->sizes();
    QCOMPARE(after.at(1), before.at(1));
    QCOMPARE(after.at(0), before.at(0) + 200);
    QVERIFY2(splitsAsItsFactors(program, {1, 1}), why(program, {1, 1}));
    // At points: the console stands at the right of the program frame, the
    // 3D view above the program table.
    const auto origin = [w](const QWidget *widget) { return widget->mapTo(w, QPoint()); };
    QVERIFY(origin(view->panels()->console).x() >= origin(view->form()->f_program).x() + view->form()->f_program->width());
    QVERIFY(origin(view->form()->tblProgram).y() >= origin(view->panels()->viewWidget).y() + view->panels()->viewWidget->height());
}

void TestMainViewLayouts::portraitFirstStart()
{
    WindowRig rig;
    frmMain *w = showWindow(rig);
    QVERIFY(w);
    MainViewVertical *view = turnToPortrait(rig, w);
    QVERIFY(view);
    QSplitter *rows = view->form()->splitter;
    w->grab().save(screenshotFolder() + QStringLiteral("/main-view-portrait-first-start.png"));

    // Three rows: the 3D view with the control panel three parts, the
    // program table one, the tabs one; a row never below its minimum.
    QVERIFY2(splitsAsItsFactors(rows, {3, 1, 1}), why(rows, {3, 1, 1}));
    // At points: the control panel stands at the right of the 3D view, the
    // state panel at the right of the program table, the tabs below both.
    // In the view's own frame: where the screen is shorter than the view's
    // minimum, the view scrolls in the window.
    const auto area = [view](const QWidget *widget) { return QRect(widget->mapTo(view, QPoint()), widget->size()); };
    const QRect viewArea = area(view->panels()->viewWidget);
    const QRect controlArea = area(view->panels()->controlWidget);
    const QRect tableArea = area(view->form()->tblProgram);
    const QRect stateArea = area(view->panels()->stateWidget);
    const QRect tabsArea = area(view->form()->tabBottomWidget);
    QVERIFY(controlArea.left() > viewArea.right());
    QVERIFY(controlArea.top() < viewArea.bottom());
    QVERIFY(stateArea.left() > tableArea.right());
    QVERIFY(tableArea.top() > viewArea.bottom());
    QVERIFY(tabsArea.top() > tableArea.bottom());
    QVERIFY(tabsArea.bottom() < view->height());

    // More room: the rows above their minimum share it three to one to one.
    const QList<int> before = rows->sizes();
    w->resize(w->width(), w->height() + 600);
    rig.drain();
    QVERIFY2(splitsAsItsFactors(rows, {3, 1, 1}), why(rows, {3, 1, 1}));
    QVERIFY(rows->sizes().at(0) > before.at(0) + 300);
    w->grab().save(screenshotFolder() + QStringLiteral("/main-view-portrait-taller.png"));
}

void TestMainViewLayouts::unreadableStateSplitsAsTheFirstStart_data()
{
    QTest::addColumn<QByteArray>("state");
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("not a splitter's state") << QByteArray("\x01\x02\x03\x04garbage", 11);
}

void TestMainViewLayouts::unreadableStateSplitsAsTheFirstStart()
{
    QFETCH(QByteArray, state);
    WindowRig rig;
    rig.settings->splitProgram.setValue(state);
    rig.settings->splitVertical.setValue(state);
    frmMain *w = showWindow(rig);
    QVERIFY(w);
    auto *horizontal = qobject_cast<MainViewHorizontal *>(w->centralView());
    QVERIFY(horizontal);
    QVERIFY2(splitsAsItsFactors(horizontal->form()->splitProgram, {1, 1}),
             why(horizontal->form()->splitProgram, {1, 1}));
    MainViewVertical *vertical = turnToPortrait(rig, w);
    QVERIFY(vertical);
    w->resize(w->width(), w->height() + 600);
    rig.drain();
    QVERIFY2(splitsAsItsFactors(vertical->form()->splitter, {3, 1, 1}), why(vertical->form()->splitter, {3, 1, 1}));
}

QCNC_TEST(TestMainViewLayouts)
#include "TestMainViewLayouts.moc"
