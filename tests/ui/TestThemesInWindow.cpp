#include "tests/support/TestRegistry.h"
#include "tests/ui/ThemesBeside.h"
#include "tests/ui/WindowRig.h"

#include "ui/MainView.h"
#include "ui/ProgramControlPanel.h"
#include "ui_ProgramControlPanel.h"
#include "visualizer/Renderer.h"
#include "visualizer/TextOverlay.h"
#include "visualizer/VisualizerWidget.h"
#include "widgets/ThemeManager.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFontMetrics>
#include <QImage>
#include <QSettings>
#include <QToolButton>

#include <cmath>
#include <memory>

using uitest::ThemesBesideProgram;
using uitest::WindowRig;

// Every look the program ships (each theme folder it installs, and the plain
// look without a theme) draws a control the operator cannot use visibly
// otherwise than the same control when it can be used: with no board and no
// program, Start, Pause, Abort, Rewind and "Check mode" are disabled, and
// their text or glyph stands out less from their face than when enabled.
class TestThemesInWindow : public QObject
{
    Q_OBJECT
private slots:
    void disabledControlsLookDisabled_data();
    void disabledControlsLookDisabled();
    void overlayTextsKeepClearOfTheViewButtons_data();
    void overlayTextsKeepClearOfTheViewButtons();
    void cleanup();
};

namespace {

double distance(const QColor &a, const QColor &b)
{
    const double r = a.redF() - b.redF();
    const double g = a.greenF() - b.greenF();
    const double bl = a.blueF() - b.blueF();
    return std::sqrt(r * r + g * g + bl * bl) * 255.0;
}

// The control's face: a point just inside its left edge, half way down,
// where no text or glyph is drawn.
QPoint facePoint(const QImage &image)
{
    return QPoint(std::min(4, image.width() - 1), image.height() / 2);
}

// The point of the enabled look that stands out most from its face: the ink
// of its text or glyph.
QPoint inkPoint(const QImage &image)
{
    const QColor face = image.pixelColor(facePoint(image));
    QPoint best;
    double most = -1;
    for (int y = 2; y < image.height() - 2; ++y) {
        for (int x = 2; x < image.width() - 2; ++x) {
            const double d = distance(image.pixelColor(x, y), face);
            if (d > most) {
                most = d;
                best = QPoint(x, y);
            }
        }
    }
    return best;
}

double contrastAt(const QImage &image, const QPoint &ink)
{
    return distance(image.pixelColor(ink), image.pixelColor(facePoint(image)));
}

// A window of the rig in the look of a shipped theme folder (empty: the
// plain look), the theme installed beside the program and chosen in the
// settings as the operator chooses it.
struct ThemedWindow
{
    ThemesBesideProgram themes;
    WindowRig rig;
    std::unique_ptr<ThemeManager> manager;
    QString title = QStringLiteral("no such theme");
    QString name;

    // False when the theme cannot be installed beside the program.
    bool prepare(const QString &folder)
    {
        name = folder.isEmpty() ? QStringLiteral("plain") : QDir(folder).dirName();
        if (!folder.isEmpty()) {
            if (!themes.addShipped(folder))
                return false;
            QSettings ini(folder + QStringLiteral("/settings.ini"), QSettings::IniFormat);
            title = ini.value(QStringLiteral("title")).toString();
        }
        rig.settings->theme.setValue(title);
        manager = std::make_unique<ThemeManager>();
        rig.provider.themeManagerObject = manager.get();
        return true;
    }
};

} // namespace

void TestThemesInWindow::disabledControlsLookDisabled_data()
{
    QTest::addColumn<QString>("folder"); // empty: no theme, the plain look
    QTest::newRow("plain") << QString();
    const QDir shipped(QStringLiteral(QCNC_THEMES_SOURCE));
    const QStringList folders = shipped.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    QVERIFY(!folders.isEmpty());
    for (const QString &folder : folders)
        QTest::newRow(qPrintable(folder)) << shipped.filePath(folder);
}

void TestThemesInWindow::disabledControlsLookDisabled()
{
    QFETCH(QString, folder);
    ThemedWindow themed;
    QVERIFY2(themed.prepare(folder), qPrintable(folder));
    if (!folder.isEmpty())
        QCOMPARE(themed.manager->currentTheme().title, themed.title);
    WindowRig &rig = themed.rig;
    const QString &name = themed.name;
    frmMain *w = rig.create();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    rig.drain();

    Ui::ProgramControlPanel *form = w->centralView()->programControlPanel()->form();
    // What the operator compares them with: Open, which works without a board.
    QVERIFY(form->cmdFileOpen->isEnabled());
    const QString shots = QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots");
    QDir().mkpath(shots);
    w->centralView()->programControlPanel()->grab().save(shots + QStringLiteral("/program-controls-disabled-%1.png").arg(name));

    const QList<QAbstractButton *> controls{form->cmdFileSend, form->cmdFilePause, form->cmdFileAbort, form->cmdFileReset,
                                            form->chkTestMode};
    for (QAbstractButton *control : controls) {
        const QString what = control->text().isEmpty() ? control->toolTip() : control->text();
        QVERIFY2(!control->isEnabled(), qPrintable(what));
        const QImage disabled = control->grab().toImage();
        control->setEnabled(true);
        const QImage enabled = control->grab().toImage();
        control->setEnabled(false);
        QCOMPARE(disabled.size(), enabled.size());
        const QPoint ink = inkPoint(enabled);
        const double on = contrastAt(enabled, ink);
        const double off = contrastAt(disabled, ink);
        // A third of the contrast gone at least, or a face of another colour.
        const double faces = distance(enabled.pixelColor(facePoint(enabled)), disabled.pixelColor(facePoint(disabled)));
        QVERIFY2(off <= 0.67 * on || faces >= 40,
                 qPrintable(QStringLiteral("%1 in %2: ink contrast %3 enabled, %4 disabled; faces %5 apart")
                                .arg(what, name)
                                .arg(on, 0, 'f', 0)
                                .arg(off, 0, 'f', 0)
                                .arg(faces, 0, 'f', 0)));
    }
}

void TestThemesInWindow::overlayTextsKeepClearOfTheViewButtons_data()
{
    disabledControlsLookDisabled_data();
}

// The theme's sheet gives the view's buttons their size: the texts of the
// overlay (a long parser state first) keep clear of the buttons as the
// theme draws them.
void TestThemesInWindow::overlayTextsKeepClearOfTheViewButtons()
{
    QFETCH(QString, folder);
    ThemedWindow themed;
    QVERIFY2(themed.prepare(folder), qPrintable(folder));
    WindowRig &rig = themed.rig;
    const QString &name = themed.name;
    frmMain *w = rig.create();
    w->resize(1024, 768);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    VisualizerWidget *view = w->centralView()->visualizer();
    view->setStatusText(QStringLiteral("[GC:G0 G54 G17 G21 G90 G94 G49 G40 M5 M9 T0 F0 S0]"));
    rig.drain();
    Renderer *renderer = view->renderer();
    QWidget *gl = view->glWidget();
    QVERIFY(gl && renderer->width() > 0);
    const QFontMetrics metrics(gl->font());
    const TextOverlay::Layout texts = view->overlay()->layout(metrics, renderer->width(), renderer->height());
    view->grab().save(QCoreApplication::applicationDirPath() + QStringLiteral("/screenshots/view-buttons-%1.png").arg(name));
    for (QToolButton *button : view->findChildren<QToolButton *>()) {
        if (!button->isVisible())
            continue;
        // The button where the view shows it, in the drawing's pixels.
        const QRect at(gl->mapFrom(view, button->mapTo(view, QPoint())), button->size());
        QVERIFY2(view->overlay()->reservedArea().contains(at),
                 qPrintable(button->objectName() + QStringLiteral(" outside the reserved area in ") + name));
        for (const TextOverlay::Text &t : texts.texts) {
            if (t.text.isEmpty())
                continue;
            const QRect box(t.position.x(), t.position.y() - metrics.ascent(), metrics.horizontalAdvance(t.text),
                            metrics.ascent() + metrics.descent());
            QVERIFY2(!box.intersects(at), qPrintable(t.text + QStringLiteral(" under ") + button->objectName()
                                                     + QStringLiteral(" in ") + name));
        }
    }
}

void TestThemesInWindow::cleanup()
{
    // The next class meets the application as it started.
    qApp->setStyleSheet(QString());
}

QCNC_TEST(TestThemesInWindow)
#include "TestThemesInWindow.moc"
