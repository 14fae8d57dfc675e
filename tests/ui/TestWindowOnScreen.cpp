#include "tests/support/TempDir.h"
#include "tests/support/TestRegistry.h"
#include "tests/ui/WindowRig.h"

#include "program/GCodeTableModel.h"
#include "ui/MainView.h"
#include "ui/ProgramControlPanel.h"
#include "ui/StatusWidget.h"
#include "ui/settings/frmSettings.h"
#include "ui_ProgramControlPanel.h"
#include "ui_frmMain.h"
#include "ui_frmSettings.h"
#include "visualizer/Renderer.h"
#include "visualizer/TextOverlay.h"
#include "visualizer/VisualizerWidget.h"
#include "widgets/ComboBoxKey.h"
#include "widgets/ScreenFit.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

using uitest::WindowRig;

// The main window and its dialogs on the screen the test runs on (each run
// of the class has a screen of its own: 1024 x 768, 1920 x 1080, and that
// one with the desktop scaled 1.5 and 2 times): no window larger than the
// screen's free area, the Start, Pause and Abort row on the screen, no
// field or label squeezed below its text (the console opened too), the
// settings pages without a sideways scroll bar, the program table's command
// the widest column, and the 3D view fitted to a loaded program clear of its
// texts, which overlap neither each other nor the view's buttons. The
// screenshots ("window-on-screen-<screen>-...") stay in the test's folder for
// a person to look at.
class TestWindowOnScreen : public QObject
{
    Q_OBJECT
private slots:
    void windowAndItsControlsFitTheScreen();
    void dialogsFitTheScreen();
    void programTableGivesTheCommandTheRoom();
    void viewIsFittedClearOfItsTexts();
};

namespace {

// "1920x1080@1.5": the screen in device pixels and its scale.
QString screenName(const QScreen *screen)
{
    const qreal ratio = screen->devicePixelRatio();
    const QSize pixels = screen->geometry().size() * ratio;
    return QStringLiteral("%1x%2@%3").arg(pixels.width()).arg(pixels.height()).arg(ratio);
}

// Keeps the whole screen as it shows now.
void saveScreen(const QWidget *window, const QString &what)
{
    const QString folder = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(folder);
    QScreen *screen = window->screen();
    screen->grabWindow(0).save(folder + QStringLiteral("/window-on-screen-%1-%2.png").arg(screenName(screen), what));
}

QString rectText(const QRect &r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// The window's frame lies on the screen's free area.
bool onScreen(const QWidget *window, QString *why)
{
    const QRect free = screen_fit::freeArea(window);
    const QRect frame = window->frameGeometry();
    *why = window->metaObject()->className() + QStringLiteral(" ") + rectText(frame) + QStringLiteral(" on ")
        + rectText(free);
    return free.contains(frame);
}

// The widget on the screen and not scrolled out of its window's view.
bool shown(const QWidget *widget, QString *why)
{
    const QRect global(widget->mapToGlobal(QPoint()), widget->size());
    QRect seen = screen_fit::freeArea(widget);
    if (auto *area = widget->window()->findChild<ScreenFitArea *>())
        seen &= QRect(area->viewport()->mapToGlobal(QPoint()), area->viewport()->size());
    *why = widget->objectName() + QStringLiteral(" at ") + rectText(global) + QStringLiteral(" in ") + rectText(seen);
    return widget->isVisible() && seen.contains(global);
}

// The widgets of the tree that show a text narrower than it needs: labels,
// buttons, check boxes, choosers and the state field below their minimum.
QStringList squeezed(const QWidget *root)
{
    QStringList list;
    for (QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(root->window()))
            continue;
        const bool texted = qobject_cast<QLabel *>(widget) || qobject_cast<QAbstractButton *>(widget)
            || qobject_cast<ComboBoxKey *>(widget) || qobject_cast<StatusWidget *>(widget);
        if (!texted)
            continue;
        // A label that wraps, or whose text is a picture, has no single width.
        if (auto *label = qobject_cast<QLabel *>(widget); label && (label->wordWrap() || label->text().isEmpty()))
            continue;
        const int need = widget->minimumSizeHint().width();
        if (widget->width() < need)
            list << QStringLiteral("%1 %2 (%3 < %4)")
                        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName())
                        .arg(widget->width())
                        .arg(need);
    }
    return list;
}

} // namespace

void TestWindowOnScreen::windowAndItsControlsFitTheScreen()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"), "G21 G90\nG0 X0 Y0\nG1 X50 Y0 F500\nG1 X50 Y30\nM30\n"));
    WindowRig rig;
    frmMain *w = rig.create();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    rig.drain();
    QString why;
    // The first size is 1024 x 768 where the screen has room for it.
    const QRect free = screen_fit::freeArea(w);
    QCOMPARE(w->width(), std::max(std::min(1024, free.width()), w->minimumWidth()));
    QCOMPARE(w->height(), std::min(768, free.height()));
    QVERIFY2(onScreen(w, &why), qPrintable(why));
    // Without a board: the state field says so whole.
    QVERIFY2(squeezed(w->centralView()).isEmpty(), qPrintable(squeezed(w->centralView()).join(QStringLiteral("; "))));
    for (StatusWidget *field : w->centralView()->findChildren<StatusWidget *>()) {
        if (field->isVisible())
            QVERIFY2(QFontMetrics(field->font()).horizontalAdvance(field->text()) < field->contentsRect().width(),
                     qPrintable(field->text()));
    }
    saveScreen(w, QStringLiteral("disconnected"));

    QVERIFY(rig.open());
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("part.nc"))));
    rig.drain();
    ProgramControlPanel *panel = w->centralView()->programControlPanel();
    for (bool console : {false, true}) {
        w->form()->actionConsole->setChecked(console);
        rig.drain();
        QVERIFY2(onScreen(w, &why), qPrintable(why));
        // The row the operator stops the machine with is on the screen.
        for (QToolButton *button : {panel->form()->cmdFileSend, panel->form()->cmdFilePause, panel->form()->cmdFileAbort})
            QVERIFY2(shown(button, &why), qPrintable(why));
        const QStringList cut = squeezed(w->centralView());
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QStringLiteral("; "))));
        // The right panel's lower part, where the screen has no room for all
        // of it, is reached by its scroll bar.
        auto *right = w->centralView()->findChild<QScrollArea *>(QStringLiteral("scaPanelRight"));
        QVERIFY(right && right->widget());
        if (right->widget()->height() > right->viewport()->height() + 1)
            QVERIFY2(right->verticalScrollBar()->isVisible(),
                     qPrintable(QStringLiteral("%1 of %2 shown").arg(right->viewport()->height()).arg(right->widget()->height())));
        saveScreen(w, console ? QStringLiteral("console") : QStringLiteral("program"));
    }

    // Each tab of the left panel opens in the window as it is: the window
    // does not grow for a wider page, and stays on the screen.
    auto *left = w->centralView()->findChild<QTabWidget *>(QStringLiteral("scaPanelLeft"));
    QVERIFY(left);
    const QRect before = w->frameGeometry();
    QStringList grown;
    for (int tab = 0; tab < left->count(); ++tab) {
        if (!left->isTabVisible(tab))
            continue;
        left->setCurrentIndex(tab);
        rig.drain();
        if (w->frameGeometry() != before)
            grown << left->tabText(tab) + QStringLiteral(": ") + rectText(w->frameGeometry()) + QStringLiteral(" was ")
                    + rectText(before);
        QVERIFY2(onScreen(w, &why), qPrintable(why));
        for (QToolButton *button : {panel->form()->cmdFileSend, panel->form()->cmdFilePause, panel->form()->cmdFileAbort})
            QVERIFY2(shown(button, &why), qPrintable(why));
        saveScreen(w, QStringLiteral("tab-%1").arg(tab));
    }
    QVERIFY2(grown.isEmpty(), qPrintable(grown.join(QStringLiteral("; "))));
    left->setCurrentIndex(0);
}

void TestWindowOnScreen::dialogsFitTheScreen()
{
    WindowRig rig;
    frmMain *w = rig.create();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(rig.open());
    QString why;

    // The settings dialog: no larger than the screen, and no page wider
    // than the dialog shows (no sideways scroll bar).
    auto *settings = new frmSettings(w);
    settings->open();
    QVERIFY(QTest::qWaitForWindowExposed(settings));
    rig.drain();
    QVERIFY2(onScreen(settings, &why), qPrintable(why));
    Ui::frmSettings *form = settings->form();
    QStringList sideways;
    for (int row = 0; row < form->listCategories->count(); ++row) {
        form->listCategories->setCurrentRow(row);
        rig.drain();
        if (form->scrollArea->horizontalScrollBar()->isVisible())
            sideways << form->listCategories->item(row)->text();
        if (row == 0 || form->listCategories->item(row)->text() == QLatin1String("Macro calls"))
            saveScreen(w, QStringLiteral("settings-%1").arg(row));
    }
    QVERIFY2(sideways.isEmpty(), qPrintable(sideways.join(QStringLiteral(", "))));
    settings->close();
    rig.drain();

    // The controller properties, the tools and the About box.
    for (QAction *action : {w->form()->action_Properties, w->form()->actionATC, w->form()->actAbout}) {
        QVERIFY(rig.waitFor([action]() { return action->isEnabled(); }));
        // The window builds its dialogs ahead: the one opened is the one
        // that was not on screen before.
        QList<QWidget *> before;
        for (QWidget *top : QApplication::topLevelWidgets()) {
            if (top->isVisible())
                before << top;
        }
        action->trigger();
        QWidget *dialog = nullptr;
        QVERIFY(rig.waitFor([&]() {
            for (QWidget *top : QApplication::topLevelWidgets()) {
                if (!before.contains(top) && top->isVisible() && top->isWindow() && top != w)
                    dialog = top;
            }
            return dialog != nullptr;
        }));
        rig.drain();
        QVERIFY2(onScreen(dialog, &why), qPrintable(why));
        saveScreen(w, QString::fromLatin1(dialog->metaObject()->className()));
        dialog->close();
        rig.drain();
    }
}

void TestWindowOnScreen::programTableGivesTheCommandTheRoom()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("cam.nc"),
                      "G21 G90 G94 G17 (Fusion post, adaptive clearing)\nG0 X12.345 Y-67.891 Z15.000\n"
                      "G1 X12.345 Y-67.891 Z-1.250 F450.000\nM30\n"));
    WindowRig rig;
    frmMain *w = rig.create();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("cam.nc"))));
    rig.drain();
    QTableView *table = w->centralView()->findChild<QTableView *>(QStringLiteral("tblProgram"));
    QHeaderView *header = table->horizontalHeader();
    const int command = header->sectionSize(GCodeTableModel::CommandColumn);
    for (int column : {GCodeTableModel::NumberColumn, GCodeTableModel::StateColumn, GCodeTableModel::ResponseColumn})
        QVERIFY2(command > header->sectionSize(column), qPrintable(QStringLiteral("%1 <= %2 of column %3")
                                                                      .arg(command)
                                                                      .arg(header->sectionSize(column))
                                                                      .arg(column)));
    // It takes the room the others leave; they show their words whole.
    QCOMPARE(header->sectionResizeMode(GCodeTableModel::CommandColumn), QHeaderView::Stretch);
    const QFontMetrics metrics(table->font());
    QVERIFY(header->sectionSize(GCodeTableModel::StateColumn) > metrics.horizontalAdvance(QStringLiteral("Processed")));
    QVERIFY(header->sectionSize(GCodeTableModel::NumberColumn) > metrics.horizontalAdvance(QStringLiteral("00000")));
    saveScreen(w, QStringLiteral("table"));
}

void TestWindowOnScreen::viewIsFittedClearOfItsTexts()
{
    testsupport::TempDir dir;
    QVERIFY(dir.write(QStringLiteral("part.nc"),
                      "G21 G90\nG0 X0 Y0\nG1 X50 Y0 F500\nG1 X50 Y30\nG2 X20 Y30 I-15 J0\nG1 X0 Y0\nM30\n"));
    WindowRig rig;
    frmMain *w = rig.create();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(rig.open());
    // A long reply line as the first status line: the parser state.
    VisualizerWidget *view = w->centralView()->visualizer();
    view->setStatusText(QStringLiteral("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]"));
    QVERIFY(w->centralView()->loadProgramFile(dir.filePath(QStringLiteral("part.nc"))));
    Renderer *renderer = view->renderer();
    // Fitted once drawn: the camera stands on the program's centre.
    QVERIFY(rig.waitFor([&]() {
        return renderer->focusBounds().max()[0] > 49.0f && (renderer->centre() - renderer->focusBounds().center()).length() < 1e-3f
            && !renderer->isAnimating();
    }));
    rig.drain();
    const QFontMetrics metrics(view->glWidget()->font());
    const TextOverlay::Layout texts = view->overlay()->layout(metrics, renderer->width(), renderer->height());

    // The texts overlap neither each other nor the buttons.
    const QRect buttons = view->overlay()->reservedArea();
    QVERIFY(!buttons.isEmpty());
    QList<QRect> boxes;
    for (const TextOverlay::Text &t : texts.texts) {
        if (t.text.isEmpty())
            continue;
        const QRect box(t.position.x(), t.position.y() - metrics.ascent(), metrics.horizontalAdvance(t.text),
                        metrics.ascent() + metrics.descent());
        QVERIFY2(!box.intersects(buttons), qPrintable(t.text + QStringLiteral(" under the buttons")));
        QVERIFY2(box.right() < renderer->width(), qPrintable(t.text));
        for (const QRect &other : qAsConst(boxes))
            QVERIFY2(!box.intersects(other), qPrintable(t.text + QStringLiteral(" over another text")));
        boxes << box;
    }

    // Where the view had room enough, the drawing lies where no text is.
    const QRect area = view->overlay()->freeArea(metrics, renderer->width(), renderer->height());
    if (6 * qint64(area.width()) * area.height() >= qint64(renderer->width()) * renderer->height()) {
        const TMatrix toWindow = renderer->worldToWindow();
        const BoundingBox bounds = renderer->focusBounds();
        QRectF drawn;
        for (int corner = 0; corner < 8; ++corner) {
            const Vector3D p(corner & 1 ? bounds.max()[0] : bounds.min()[0], corner & 2 ? bounds.max()[1] : bounds.min()[1],
                             corner & 4 ? bounds.max()[2] : bounds.min()[2]);
            const Vector3D at = toWindow.mapPoint(p);
            drawn |= QRectF(at[0], at[1], 0.01, 0.01);
        }
        QVERIFY2(QRectF(area).adjusted(-1, -1, 1, 1).contains(drawn),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 in %5")
                                .arg(drawn.x())
                                .arg(drawn.y())
                                .arg(drawn.width())
                                .arg(drawn.height())
                                .arg(rectText(area))));
    }
    saveScreen(w, QStringLiteral("view"));
}

QCNC_TEST(TestWindowOnScreen)
#include "TestWindowOnScreen.moc"
