#include "tests/support/TestRegistry.h"
#include "tests/visualizer/BoxDrawable.h"
#include "visualizer/Renderer.h"
#include "visualizer/ShaderDrawable.h"
#include "visualizer/TextOverlay.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {
// The first text that begins so; the layout must outlive the pointer.
const TextOverlay::Text *find(const TextOverlay::Layout &layout, const QString &start)
{
    for (const TextOverlay::Text &text : layout.texts) {
        if (text.text.startsWith(start))
            return &text;
    }
    return nullptr;
}
} // namespace

// The overlay's layout in a view of 800 x 600 pixels: which texts stand where.
class TestTextOverlay : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void beforeAnyJobTheTimesAreZeroAndNoBarIsDrawn();
    void progressBar_data();
    void progressBar();
    void runProgressAsksForTextFramesOnlyWhenItShows_data();
    void runProgressAsksForTextFramesOnlyWhenItShows();
    void statusLinesFromTheTopAndBoundsAtTheBottom();
    void keyboardLinePushesTheAnalogAndToolLinesDown();
    void taskListCounterKeepsItsTotal();
    void boundsThatAreNoNumbersReadAsADash();
    void textsKeepOffTheButtons();
    void smallViewPacksTheTextsWithoutOverlap_data();
    void smallViewPacksTheTextsWithoutOverlap();
    void freeAreaMeetsNoText();

private:
    TextOverlay::Layout layout() const { return m_overlay->layout(m_metrics, 800, 600); }
    int lh() const { return m_metrics.height(); }
    QString taskLine() const
    {
        const TextOverlay::Layout texts = layout();
        const TextOverlay::Text *text = find(texts, QStringLiteral("Tasklist"));
        return text ? text->text : QString();
    }

    // Where each text of the layout lies (its box from ascent to descent).
    QList<QRect> boxes(const TextOverlay::Layout &texts) const
    {
        QList<QRect> list;
        for (const TextOverlay::Text &t : texts.texts) {
            if (!t.text.isEmpty())
                list << QRect(t.position.x(), t.position.y() - m_metrics.ascent(), m_metrics.horizontalAdvance(t.text),
                              m_metrics.ascent() + m_metrics.descent());
        }
        return list;
    }

    std::unique_ptr<QWidget> m_widget;
    std::unique_ptr<Renderer> m_renderer;
    std::unique_ptr<TextOverlay> m_overlay;
    QFontMetrics m_metrics{QFont(QStringLiteral("Sans"), 10)};
};

void TestTextOverlay::init()
{
    m_widget = std::make_unique<QWidget>();
    m_widget->resize(800, 600);
    m_renderer = std::make_unique<Renderer>();
    m_renderer->setWidget(m_widget.get());
    m_overlay = std::make_unique<TextOverlay>(m_renderer.get());
}

void TestTextOverlay::cleanup()
{
    m_overlay.reset();
    m_renderer.reset();
    m_widget.reset();
}

void TestTextOverlay::beforeAnyJobTheTimesAreZeroAndNoBarIsDrawn()
{
    const TextOverlay::Layout texts = layout();
    const int y0 = 600 - (4 * lh() + 10);
    const TextOverlay::Text *time = find(texts, QStringLiteral("00:00:00 / 00:00:00"));
    QVERIFY(time);
    QCOMPARE(time->position.y(), y0);
    // Right-aligned 10 pixels from the edge.
    QCOMPARE(time->position.x() + m_metrics.horizontalAdvance(time->text), 790);
    QVERIFY(!texts.progressBar);
    QVERIFY(!find(texts, QStringLiteral("0%")));

    const TextOverlay::Text *tasks = find(texts, QStringLiteral("Tasklist repeat:"));
    QVERIFY(tasks);
    QCOMPARE(tasks->text, QStringLiteral("Tasklist repeat: 0"));
    QCOMPARE(tasks->position.y(), 590);
    QCOMPARE(find(texts, QStringLiteral("Vertices:"))->text, QStringLiteral("Vertices: 0"));
    QCOMPARE(find(texts, QStringLiteral("FPS:"))->position.y(), y0 + 3 * lh());
    QCOMPARE(find(texts, QStringLiteral("Tool:"))->text, QStringLiteral("Tool: 0, 0"));
}

void TestTextOverlay::progressBar_data()
{
    QTest::addColumn<qint64>("elapsed");
    QTest::addColumn<qint64>("estimate");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("current");
    QTest::addColumn<QString>("percent"); // empty: no bar

    QTest::newRow("a quarter done") << qint64(61000) << qint64(3723000) << 200 << 50 << "25%";
    QTest::newRow("done") << qint64(1000) << qint64(2000) << 10 << 10 << "100%";
    QTest::newRow("no estimate yet") << qint64(1000) << qint64(0) << 10 << 5 << "";
    QTest::newRow("not started") << qint64(0) << qint64(2000) << 10 << 5 << "";
    // No lines: nothing to divide by, so no share to show.
    QTest::newRow("no lines") << qint64(1000) << qint64(2000) << 0 << 0 << "";
}

void TestTextOverlay::progressBar()
{
    QFETCH(qint64, elapsed);
    QFETCH(qint64, estimate);
    QFETCH(int, total);
    QFETCH(int, current);
    QFETCH(QString, percent);

    m_overlay->setElapsed(elapsed);
    m_overlay->setEstimate(estimate);
    m_overlay->setProgressTotal(total);
    m_overlay->setProgressCurrent(current);
    const TextOverlay::Layout texts = layout();
    QCOMPARE(texts.progressBar, !percent.isEmpty());
    if (percent.isEmpty()) {
        for (const TextOverlay::Text &text : texts.texts)
            QVERIFY2(!text.text.endsWith(QLatin1Char('%')), qPrintable(text.text));
        return;
    }
    const int y0 = 600 - (4 * lh() + 10);
    const TextOverlay::Text *share = find(texts, percent);
    QVERIFY(share);
    QCOMPARE(share->text, percent);
    QCOMPARE(share->position.y(), y0 - 2 * lh());

    const TextOverlay::Text *time = find(texts, QStringLiteral("00:"));
    QVERIFY(time);
    const int a = m_metrics.horizontalAdvance(time->text);
    const int top = y0 - 2 * lh() + lh() / 2;
    QCOMPARE(texts.barOutline, QRect(QPoint(800 - a - 10, top), QPoint(789, top + lh() / 2 - 1)));
    QCOMPARE(texts.barFill.left(), 800 - a - 10);
    QCOMPARE(texts.barFill.right(), 800 - a - 11 + int(a * double(current) / total));
}

void TestTextOverlay::runProgressAsksForTextFramesOnlyWhenItShows_data()
{
    QTest::addColumn<qint64>("estimate");
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<bool>("painted"); // a bar painted before the lines come
    QTest::addColumn<int>("asked");    // text frames asked, -1: one per line

    // A million-line run's thousand lines move neither the percentage nor
    // the bar's fill by a pixel.
    QTest::newRow("a long run's thousand lines") << qint64(3600000) << 1000000 << 2000 << 2999 << true << 0;
    // Its 1 % mark fills the bar's first pixel too: one change.
    QTest::newRow("a long run past a percent") << qint64(3600000) << 1000000 << 9990 << 10010 << true << 1;
    // Each line of a short run is a percentage of its own.
    QTest::newRow("a short run") << qint64(60000) << 10 << 1 << 10 << true << -1;
    // No estimate: no bar, the line shows nowhere.
    QTest::newRow("no bar") << qint64(0) << 1000000 << 5000 << 5999 << true << 0;
    // The bar's width is not known before it is painted: every line asks.
    QTest::newRow("a bar not painted yet") << qint64(3600000) << 1000000 << 5000 << 5099 << false << -1;
}

// The done line comes with every line of a run; the view shows it as a
// percentage and a bar of some hundred pixels, and asks for a text frame
// only when either changes. What is painted then is the last line handed.
void TestTextOverlay::runProgressAsksForTextFramesOnlyWhenItShows()
{
    QFETCH(qint64, estimate);
    QFETCH(int, total);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(bool, painted);
    QFETCH(int, asked);

    m_overlay->setElapsed(4000);
    m_overlay->setEstimate(estimate);
    m_overlay->setProgressTotal(total);
    m_overlay->setProgressCurrent(first - 1);
    QImage image(800, 600, QImage::Format_RGB32);
    image.fill(Qt::black);
    const auto paint = [&]() {
        QPainter painter(&image);
        m_overlay->paint(&painter, TMatrix(), 1.0);
    };
    if (painted)
        paint();
    QSignalSpy texts(m_overlay.get(), &ADrawable::textChanged);
    for (int line = first; line <= last; ++line)
        m_overlay->setProgressCurrent(line);
    QCOMPARE(texts.count(), asked < 0 ? last - first + 1 : asked);

    QCOMPARE(m_overlay->progressCurrent(), last);
    const TextOverlay::Layout shown = layout();
    if (shown.progressBar) {
        const double ratio = double(last) / total;
        QVERIFY(find(shown, QStringLiteral("%1%").arg(int(ratio * 100))));
        QCOMPARE(shown.barFill.width(), int(shown.barOutline.width() * ratio));
    }
}

void TestTextOverlay::statusLinesFromTheTopAndBoundsAtTheBottom()
{
    m_overlay->setStatusText(QStringLiteral("reply"));
    m_overlay->setFeedLine(QStringLiteral("feed"));
    m_overlay->setExtOutputsLine(QStringLiteral("ext out"));
    const TextOverlay::Layout before = layout();
    QCOMPARE(find(before, QStringLiteral("reply"))->position, QPoint(10, 10 + lh()));
    QCOMPARE(find(before, QStringLiteral("feed"))->position, QPoint(10, 10 + 2 * lh()));
    // Empty lines keep their places.
    QCOMPARE(find(before, QStringLiteral("ext out"))->position, QPoint(10, 10 + 7 * lh()));
    QCOMPARE(find(before, QStringLiteral("Tool:"))->position, QPoint(10, 10 + 8 * lh()));
    QCOMPARE(find(before, QStringLiteral("X: "))->text, QStringLiteral("X: 0.000 ... 0.000"));

    BoxDrawable box(BoundingBox(Vector3D(1, -2, 0), Vector3D(2.5f, 3, 0.125f)));
    m_renderer->fitTo(&box);
    const TextOverlay::Layout texts = layout();
    const int y0 = 600 - (4 * lh() + 10);
    QCOMPARE(find(texts, QStringLiteral("X: "))->text, QStringLiteral("X: 1.000 ... 2.500"));
    QCOMPARE(find(texts, QStringLiteral("Y: "))->text, QStringLiteral("Y: -2.000 ... 3.000"));
    QCOMPARE(find(texts, QStringLiteral("Z: "))->text, QStringLiteral("Z: 0.000 ... 0.125"));
    const TextOverlay::Text *sizes = find(texts, QStringLiteral("1.500 / "));
    QVERIFY(sizes);
    QCOMPARE(sizes->text, QStringLiteral("1.500 / 5.000 / 0.125"));
    QCOMPARE(sizes->position, QPoint(10, y0 + 3 * lh()));
}

void TestTextOverlay::keyboardLinePushesTheAnalogAndToolLinesDown()
{
    m_overlay->setAnalogInputs({1.5, 12.0});
    TextOverlay::Layout texts = layout();
    QVERIFY(!find(texts, QStringLiteral("Keyboard control:")));
    QCOMPARE(find(texts, QStringLiteral("AIN1: "))->text, QStringLiteral("AIN1: 1.5 V"));
    QCOMPARE(find(texts, QStringLiteral("AIN1: "))->position.y(), 10 + 8 * lh());
    QCOMPARE(find(texts, QStringLiteral("AIN2: "))->text, QStringLiteral("AIN2: 12 V"));
    QCOMPARE(find(texts, QStringLiteral("Tool:"))->position.y(), 10 + 10 * lh());

    m_overlay->setKeyboardLineShown(true);
    texts = layout();
    const TextOverlay::Text *keyboard = find(texts, QStringLiteral("Keyboard control:"));
    QVERIFY(keyboard);
    QCOMPARE(keyboard->text, QStringLiteral("Keyboard control: off"));
    QVERIFY(!keyboard->color.isValid());
    QCOMPARE(keyboard->position.y(), 10 + 8 * lh());
    QCOMPARE(find(texts, QStringLiteral("AIN1: "))->position.y(), 10 + 9 * lh());
    QCOMPARE(find(texts, QStringLiteral("Tool:"))->position.y(), 10 + 11 * lh());

    m_overlay->setKeyboardControlOn(true);
    texts = layout();
    keyboard = find(texts, QStringLiteral("Keyboard control:"));
    QCOMPARE(keyboard->text, QStringLiteral("Keyboard control: on"));
    QCOMPARE(keyboard->color, QColor(Qt::red));
}

void TestTextOverlay::taskListCounterKeepsItsTotal()
{
    m_overlay->setTaskListIteration(2, 5);
    QCOMPARE(taskLine(), QStringLiteral("Tasklist repeat: 2 of 5"));
    m_overlay->setTaskListIteration(3, -1);
    QCOMPARE(taskLine(), QStringLiteral("Tasklist repeat: 3 of 5"));
    m_overlay->setTaskListIteration(0, 0);
    QCOMPARE(taskLine(), QStringLiteral("Tasklist repeat: 0"));
}

void TestTextOverlay::boundsThatAreNoNumbersReadAsADash()
{
    // A drawable of no points has bounds that are no numbers: never "inf" or "nan".
    BoxDrawable empty(BoundingBox::empty());
    m_renderer->fitTo(&empty);
    const TextOverlay::Layout texts = layout();
    QCOMPARE(find(texts, QStringLiteral("X: "))->text, QStringLiteral("X: - ... -"));
    QCOMPARE(find(texts, QStringLiteral("Z: "))->text, QStringLiteral("Z: - ... -"));
    QCOMPARE(find(texts, QStringLiteral("- / "))->text, QStringLiteral("- / - / -"));
}

void TestTextOverlay::textsKeepOffTheButtons()
{
    // The view's buttons in the top right corner; the reply line is long.
    const QRect buttons(800 - 130, 8, 122, 110);
    m_overlay->setReservedArea(buttons);
    m_overlay->setStatusText(QStringLiteral("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0 and a long tail of words "
                                            "that runs far across the whole view]"));
    const TextOverlay::Layout texts = layout();
    for (const QRect &box : boxes(texts))
        QVERIFY2(!box.intersects(buttons), qPrintable(QStringLiteral("%1,%2").arg(box.right()).arg(box.top())));
    // Broken at its blanks, nothing of it lost.
    QStringList words;
    for (const TextOverlay::Text &t : texts.texts) {
        if (t.position.x() == 10 && t.position.y() < 10 + 4 * lh())
            words << t.text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    }
    QVERIFY2(words.join(QLatin1Char(' ')).startsWith(QStringLiteral("[GC:G0 G54 G17")), qPrintable(words.join(' ')));
    QVERIFY(words.join(QLatin1Char(' ')).contains(QStringLiteral("whole view]")));
}

void TestTextOverlay::smallViewPacksTheTextsWithoutOverlap_data()
{
    // The right column keeps below the buttons the lines a view of that
    // height has room for, the vertex count, the frame rate, the task-list
    // counter and the buffer left out in that order; 4 is every line.
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("kept");
    QTest::newRow("room for all") << 800 << 4;
    QTest::newRow("one line short") << 480 << 3;
    QTest::newRow("the buffer alone") << 480 << 1;
    QTest::newRow("the time alone") << 700 << 0;
}

void TestTextOverlay::smallViewPacksTheTextsWithoutOverlap()
{
    QFETCH(int, width);
    QFETCH(int, kept);
    const QRect buttons(width - 130, 8, 122, 110);
    // As high as the buttons, the gap of 4 pixels, the time line's ascent,
    // the kept lines below it and the margin of 10 need, and half a line.
    const int height = buttons.bottom() + 1 + 4 + m_metrics.ascent() + kept * lh() + 10 + lh() / 2;
    m_widget->resize(width, height);
    m_overlay->setReservedArea(buttons);
    m_overlay->setStatusText(QStringLiteral("[GC:G0 G54 G17 G21 G90 G94 M5 M9 T0 F0 S0]"));
    m_overlay->setFeedLine(QStringLiteral("Feed rate: 0 mm/min"));
    m_overlay->setSpindleLine(QStringLiteral("Spindle: 0 rpm"));
    m_overlay->setKeyboardLineShown(true);
    m_overlay->setBufferLine(QStringLiteral("Buffer: 0 / 0 / 0"));
    const TextOverlay::Layout texts = m_overlay->layout(m_metrics, width, height);
    const QList<QRect> all = boxes(texts);
    for (int i = 0; i < all.size(); ++i) {
        QVERIFY(QRect(0, 0, width, height).contains(all.at(i)));
        QVERIFY(!all.at(i).intersects(buttons));
        for (int j = i + 1; j < all.size(); ++j)
            QVERIFY2(!all.at(i).intersects(all.at(j)), qPrintable(texts.texts.at(i).text));
    }
    // The time and the bounds stay whatever the room.
    QVERIFY(find(texts, QStringLiteral("00:00:00 / 00:00:00")));
    QVERIFY(find(texts, QStringLiteral("X: ")));
    const QStringList dropOrder{"Vertices:", "FPS:", "Tasklist", "Buffer"};
    for (int i = 0; i < dropOrder.size(); ++i)
        QVERIFY2((find(texts, dropOrder.at(i)) == nullptr) == (i < 4 - kept), qPrintable(dropOrder.at(i)));
}

void TestTextOverlay::freeAreaMeetsNoText()
{
    m_overlay->setReservedArea(QRect(800 - 130, 8, 122, 110));
    m_overlay->setFeedLine(QStringLiteral("Feed rate: 0 mm/min"));
    const QRect area = m_overlay->freeArea(m_metrics, 800, 600);
    QVERIFY(!area.isEmpty());
    QVERIFY(QRect(0, 0, 800, 600).contains(area));
    QVERIFY(!area.intersects(m_overlay->reservedArea()));
    for (const QRect &box : boxes(layout()))
        QVERIFY(!area.intersects(box));
    // Most of a large view is free.
    QVERIFY(qint64(area.width()) * area.height() > 800 * 600 / 3);
}

QCNC_TEST(TestTextOverlay)
#include "TestTextOverlay.moc"
