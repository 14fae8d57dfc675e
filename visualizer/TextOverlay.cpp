#include "visualizer/TextOverlay.h"

#include "core/Format.h"
#include "visualizer/Renderer.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace {
constexpr int kMargin = 10;

// A bound that is not a number (no drawable, a box of no points) is no
// coordinate to show.
QString number3(float value)
{
    if (!std::isfinite(value))
        return QStringLiteral("-");
    return QString::number(double(value), 'f', 3);
}
} // namespace

TextOverlay::TextOverlay(Renderer *renderer, QObject *parent)
    : ShaderDrawable(parent)
    , m_renderer(renderer)
{
}

void TextOverlay::setTaskListIteration(int iteration, int total)
{
    assign(m_taskIteration, iteration);
    if (total != -1)
        assign(m_taskTotal, total);
}

void TextOverlay::setProgressCurrent(int current)
{
    if (current == m_progressCurrent)
        return;
    const QPair<int, int> before = shownProgress(m_progressCurrent);
    m_progressCurrent = current;
    const QPair<int, int> after = shownProgress(current);
    // Without a bar the line shows nowhere; a bar not painted yet has a
    // frame on its way.
    if (after != before || (after.first >= 0 && m_paintedBarWidth < 0))
        notifyTextChanged();
}

QPair<int, int> TextOverlay::shownProgress(int current) const
{
    // As layout() shows it.
    if (m_elapsed == 0 || m_estimate == 0 || m_progressTotal == 0)
        return {-1, -1};
    const double ratio = double(current) / m_progressTotal;
    return {int(ratio * 100), int(std::max(m_paintedBarWidth, 0) * ratio)};
}

void TextOverlay::setToolPair(int first, int second)
{
    assign(m_toolPair[0], first);
    assign(m_toolPair[1], second);
}

void TextOverlay::setAnalogInputs(const QList<double> &values)
{
    QStringList lines;
    for (int i = 0; i < values.size(); ++i)
        lines.append(tr("AIN%1: %2 V").arg(i + 1).arg(values.at(i)));
    assign(m_analogLines, lines);
}

namespace {

// Room kept between texts, and between texts and the reserved area.
constexpr int kGap = 4;

struct Line
{
    QString text;
    QColor color;
    bool status = false; // one of the seven status lines, which may be empty
};

// The text broken at its blanks into lines no wider than the width; a word
// wider than that alone is elided.
QStringList wrapped(const QString &text, const QFontMetrics &metrics, int width)
{
    if (width <= 0 || metrics.horizontalAdvance(text) <= width)
        return {text};
    QStringList lines;
    QString current;
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &word : words) {
        const QString joined = current.isEmpty() ? word : current + QLatin1Char(' ') + word;
        if (metrics.horizontalAdvance(joined) <= width) {
            current = joined;
            continue;
        }
        if (!current.isEmpty())
            lines << current;
        current = metrics.horizontalAdvance(word) <= width ? word : metrics.elidedText(word, Qt::ElideRight, width);
    }
    if (!current.isEmpty())
        lines << current;
    return lines;
}

// The largest rectangle of the view that meets none of the rectangles, a gap
// kept from each: its edges are the view's or those of the rectangles,
// tried in every combination (a few dozen texts, once per fit).
QRect freeArea(const QSize &view, const QVector<QRect> &blocks)
{
    QVector<int> lefts{0}, rights{view.width()}, tops{0}, bottoms{view.height()};
    for (const QRect &block : blocks) {
        if (block.isEmpty())
            continue;
        lefts << block.right() + 1 + kGap;
        rights << block.left() - kGap;
        tops << block.bottom() + 1 + kGap;
        bottoms << block.top() - kGap;
    }
    QRect best;
    qint64 bestArea = 0;
    for (int left : qAsConst(lefts)) {
        for (int right : qAsConst(rights)) {
            if (right <= left)
                continue;
            for (int top : qAsConst(tops)) {
                for (int bottom : qAsConst(bottoms)) {
                    if (bottom <= top)
                        continue;
                    const qint64 area = qint64(right - left) * (bottom - top);
                    if (area <= bestArea)
                        continue;
                    const QRect candidate(QPoint(left, top), QPoint(right - 1, bottom - 1));
                    const bool clear = std::none_of(blocks.begin(), blocks.end(), [&](const QRect &block) {
                        return !block.isEmpty() && candidate.intersects(block.adjusted(-kGap, -kGap, kGap, kGap));
                    });
                    if (clear) {
                        best = candidate;
                        bestArea = area;
                    }
                }
            }
        }
    }
    return best;
}

} // namespace

TextOverlay::Layout TextOverlay::layout(const QFontMetrics &metrics, int width, int height) const
{
    Layout result;
    const int lh = metrics.height();
    const int y0 = height - (4 * lh + kMargin);
    auto left = [&](int y, const QString &text, const QColor &color = QColor()) {
        result.texts.append(Text{QPoint(kMargin, y), text, color});
    };
    auto right = [&](int y, const QString &text) {
        result.texts.append(Text{QPoint(width - metrics.horizontalAdvance(text) - kMargin, y), text, QColor()});
    };
    // The row a text of that baseline starts at, and the row below its end.
    const auto topOf = [&](int baseline) { return baseline - metrics.ascent(); };
    const auto bottomOf = [&](int baseline) { return baseline + metrics.descent() + 1; };
    const QRect reserved = m_reserved.intersected(QRect(0, 0, width, height));

    // Left column, bottom: the fitted bounds.
    const BoundingBox bounds = m_renderer ? m_renderer->focusLocalBounds() : BoundingBox();
    const Vector3D &lo = bounds.min();
    const Vector3D &hi = bounds.max();
    const Vector3D size = bounds.size();
    left(y0, QStringLiteral("X: %1 ... %2").arg(number3(lo[0]), number3(hi[0])));
    left(y0 + lh, QStringLiteral("Y: %1 ... %2").arg(number3(lo[1]), number3(hi[1])));
    left(y0 + 2 * lh, QStringLiteral("Z: %1 ... %2").arg(number3(lo[2]), number3(hi[2])));
    left(y0 + 3 * lh, QStringLiteral("%1 / %2 / %3").arg(number3(size[0]), number3(size[1]), number3(size[2])));
    int bottomExtent = topOf(y0);

    // Right column, from the bottom up: the task-list counter at H - 10.
    const QString timeLine = formatDuration(m_elapsed) + QStringLiteral(" / ") + formatDuration(m_estimate);
    const bool bar = m_elapsed != 0 && m_estimate != 0 && m_progressTotal != 0;
    QString tasks = tr("Tasklist repeat: %1").arg(m_taskIteration);
    if (m_taskTotal != 0)
        tasks += tr(" of %1").arg(m_taskTotal);
    struct RightLine
    {
        QString text;
        int dropOrder; // 0: kept whatever the room
    };
    QVector<RightLine> column{{m_bufferText, 4},
                              {tr("Vertices: %1").arg(m_renderer ? m_renderer->verticesDrawn() : 0), 1},
                              {QStringLiteral("FPS: %1").arg(m_renderer ? m_renderer->measuredFps() : 0), 2},
                              {tasks, 3}};
    // The column's top row: the percentage above the time line (two lines
    // up from it) with a bar, else the time line itself.
    const auto columnTop = [&](int lines) {
        const int time = height - kMargin - lines * lh;
        return topOf(bar ? time - 2 * lh : time);
    };
    const int below = reserved.isEmpty() ? 0 : reserved.bottom() + 1 + kGap;
    for (int order = 1; order <= 4 && columnTop(column.size()) < below; ++order) {
        for (int i = 0; i < column.size(); ++i) {
            if (column.at(i).dropOrder == order) {
                column.remove(i);
                break;
            }
        }
    }
    const int timeY = height - kMargin - column.size() * lh;
    right(timeY, timeLine);
    if (bar) {
        const int a = metrics.horizontalAdvance(timeLine);
        const int b = timeY - 2 * lh;
        const double ratio = double(m_progressCurrent) / m_progressTotal;
        right(b, QStringLiteral("%1%").arg(int(ratio * 100)));
        const int top = b + lh / 2;
        const QPoint topLeft(width - a - kMargin, top);
        result.progressBar = true;
        result.barOutline = QRect(topLeft, QPoint(width - 11, top + lh / 2 - 1));
        result.barFill = QRect(topLeft, QPoint(width - a - 11 + int(a * ratio), top + lh / 2 - 1));
    }
    for (int i = 0; i < column.size(); ++i)
        right(timeY + (i + 1) * lh, column.at(i).text);
    bottomExtent = std::min(bottomExtent, columnTop(column.size()));

    // Left column, top: the status lines, the keyboard line, the analog
    // inputs and the tool.
    QVector<Line> lines;
    for (const QString &line : m_statusLines)
        lines.append(Line{line, QColor(), true});
    if (m_keyboardShown)
        lines.append(Line{tr("Keyboard control: %1").arg(m_keyboardOn ? tr("on") : tr("off")),
                          m_keyboardOn ? QColor(Qt::red) : QColor(), false});
    for (const QString &line : m_analogLines)
        lines.append(Line{line, QColor(), false});
    lines.append(Line{tr("Tool: %1, %2").arg(m_toolPair[0]).arg(m_toolPair[1]), QColor(), false});

    // Beside the reserved area a line ends before it; elsewhere before the
    // right edge.
    const auto room = [&](int baseline) {
        const bool beside = !reserved.isEmpty() && topOf(baseline) <= reserved.bottom() && bottomOf(baseline) > reserved.top();
        return (beside ? reserved.left() - kGap : width - kMargin) - kMargin;
    };
    const int limit = bottomExtent - kGap;
    const auto fits = [&](bool packed) {
        int y = kMargin;
        for (const Line &line : qAsConst(lines)) {
            if (packed && line.status && line.text.isEmpty())
                continue;
            y += lh;
            if (metrics.horizontalAdvance(line.text) > room(y))
                return false;
        }
        return bottomOf(y) <= limit;
    };
    const bool packed = !fits(false);
    int y = kMargin;
    for (const Line &line : qAsConst(lines)) {
        if (packed && line.status && line.text.isEmpty())
            continue;
        const QStringList parts = packed ? wrapped(line.text, metrics, room(y + lh)) : QStringList{line.text};
        for (const QString &part : parts) {
            y += lh;
            if (packed && bottomOf(y) > limit)
                break;
            left(y, part, line.color);
        }
        if (packed && bottomOf(y) > limit)
            break;
    }
    return result;
}

QRect TextOverlay::freeArea(const QFontMetrics &metrics, int width, int height) const
{
    const Layout texts = layout(metrics, width, height);
    // Each text, the progress bar and the buttons: the drawing keeps clear of them.
    QVector<QRect> covered{m_reserved.intersected(QRect(0, 0, width, height))};
    for (const Text &text : texts.texts) {
        if (!text.text.isEmpty())
            covered << QRect(text.position.x(), text.position.y() - metrics.ascent(),
                             metrics.horizontalAdvance(text.text), metrics.height());
    }
    if (texts.progressBar)
        covered << texts.barOutline;
    return ::freeArea(QSize(width, height), covered);
}

QRegion TextOverlay::textChangeArea(const QFontMetrics &metrics, int width, int height)
{
    // Smoothed and hinted glyphs, and the bar's smoothed outline, reach a
    // pixel or two past the boxes the metrics give: a sixth of a line more
    // is kept around each.
    const int ink = 2 + metrics.height() / 6;
    const auto box = [&metrics, ink](const Text &text) {
        const QRect advance(0, -metrics.ascent(), metrics.horizontalAdvance(text.text), metrics.height());
        return metrics.boundingRect(text.text).united(advance).translated(text.position).adjusted(-ink, -ink, ink, ink);
    };
    const auto barBox = [ink](const Layout &texts) {
        return texts.progressBar ? texts.barOutline.united(texts.barFill).adjusted(-ink, -ink, ink, ink) : QRect();
    };
    const Layout now = layout(metrics, width, height);
    // Another colour (the texts' own, unset, follow it) changes them all.
    const bool all = !m_hasPainted || m_paintedColor != m_color;
    QRegion area;
    for (const Text &text : now.texts) {
        if (all || !m_painted.texts.contains(text))
            area += box(text);
    }
    for (const Text &text : qAsConst(m_painted.texts)) {
        if (all || !now.texts.contains(text))
            area += box(text);
    }
    if (all || now.progressBar != m_painted.progressBar || now.barOutline != m_painted.barOutline
        || now.barFill != m_painted.barFill)
        area += QRegion(barBox(now)) + barBox(m_painted);
    return area;
}

void TextOverlay::paint(QPainter *painter, const TMatrix &worldToWindow, double pixelsPerUnit)
{
    Q_UNUSED(worldToWindow)
    Q_UNUSED(pixelsPerUnit)
    if (!m_renderer)
        return;
    const Layout texts = layout(painter->fontMetrics(), m_renderer->width(), m_renderer->height());
    const QPen textPen(m_color);
    painter->setPen(textPen);
    for (const Text &text : texts.texts) {
        if (text.color.isValid()) {
            painter->setPen(text.color);
            painter->drawText(text.position, text.text);
            painter->setPen(textPen);
        } else {
            painter->drawText(text.position, text.text);
        }
    }
    // The bar's width follows the time line's; with it the fill a done line
    // shows.
    m_paintedBarWidth = texts.progressBar ? texts.barOutline.width() : -1;
    m_painted = texts;
    m_paintedColor = m_color;
    m_hasPainted = true;
    if (texts.progressBar) {
        painter->setBrush(Qt::NoBrush);
        painter->drawRect(texts.barOutline);
        painter->setBrush(QBrush(m_color, Qt::SolidPattern));
        painter->drawRect(texts.barFill);
    }
}
