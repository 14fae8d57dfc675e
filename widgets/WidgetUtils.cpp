#include "widgets/WidgetUtils.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QRegularExpression>
#include <QStyle>
#include <QTableWidget>
#include <QWidget>

#include <set>

namespace {
const char *const kClassProperty = "class";

QString classProperty(const QWidget *widget)
{
    return widget->property(kClassProperty).toString();
}

void storeClassProperty(QWidget *widget, const QString &value, bool keepFont)
{
    widget->setProperty(kClassProperty, QVariant(value));
    repolishWidget(widget, keepFont);
}

// The pixmap a requested 64-pixel icon gives in its normal, unchecked state.
QPixmap iconPixmap(const QIcon &icon)
{
    const QSize size = icon.actualSize(QSize(64, 64), QIcon::Normal, QIcon::Off);
    return icon.pixmap(size, QIcon::Normal, QIcon::Off);
}
} // namespace

void repolishWidget(QWidget *widget, bool keepFont)
{
    const QFont font = widget->font();
    QStyle *style = widget->style();
    style->unpolish(widget);
    style->polish(widget);
    if (keepFont)
        widget->setFont(font);
}

void setStyleClass(QWidget *widget, const QString &name, bool keepFont)
{
    storeClassProperty(widget, name, keepFont);
}

void addStyleClass(QWidget *widget, const QString &name, bool keepFont)
{
    const QString current = classProperty(widget);
    if (current.indexOf(name) >= 0)
        return;
    const QString joined = current + QLatin1Char(' ') + name;
    storeClassProperty(widget, joined.trimmed(), keepFont);
}

void removeStyleClass(QWidget *widget, const QString &name, bool keepFont)
{
    QString current = classProperty(widget);
    current.remove(name);
    storeClassProperty(widget, current.trimmed(), keepFont);
}

void clearStyleClass(QWidget *widget, bool keepFont)
{
    storeClassProperty(widget, QStringLiteral(""), keepFont);
}

QStringList styleClasses(const QWidget *widget)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    return classProperty(widget).split(whiteSpace, Qt::SkipEmptyParts);
}

bool hasStyleClass(const QWidget *widget, const QString &name)
{
    return styleClasses(widget).contains(name);
}

QWidget *createCheckBoxCell(bool checked)
{
    auto *cell = new QWidget();
    auto *checkBox = new QCheckBox();
    auto *layout = new QHBoxLayout(cell);
    layout->addWidget(checkBox);
    layout->setAlignment(Qt::AlignCenter);
    layout->setContentsMargins(0, 0, 0, 0);
    checkBox->setChecked(checked);
    return cell;
}

bool isCellChecked(const QTableWidget *table, int row, int column)
{
    const QWidget *cell = table->cellWidget(row, column);
    const QLayout *layout = cell ? cell->layout() : nullptr;
    QLayoutItem *item = layout ? layout->itemAt(0) : nullptr;
    const auto *checkBox = item ? qobject_cast<const QCheckBox *>(item->widget()) : nullptr;
    return checkBox && checkBox->isChecked();
}

void moveTableRowUp(QTableWidget *table)
{
    const int row = table->currentRow();
    const int column = table->currentColumn();
    if (row <= 0)
        return;
    table->insertRow(row - 1);
    for (int c = 0; c < table->columnCount(); ++c)
        table->setItem(row - 1, c, table->takeItem(row + 1, c));
    table->removeRow(row + 1);
    table->setCurrentCell(row - 1, column);
}

void moveTableRowDown(QTableWidget *table)
{
    const int row = table->currentRow();
    const int column = table->currentColumn();
    if (row >= table->rowCount() - 1)
        return;
    table->insertRow(row + 2);
    for (int c = 0; c < table->columnCount(); ++c)
        table->setItem(row + 2, c, table->takeItem(row, c));
    table->removeRow(row);
    table->setCurrentCell(row + 1, column);
}

void addTableRow(QTableWidget *table, const std::function<void(QTableWidget *, int)> &fill)
{
    const int row = table->rowCount();
    table->insertRow(row);
    fill(table, row);
}

void removeSelectedTableRows(QTableWidget *table)
{
    std::set<int> rows;
    const QList<QTableWidgetSelectionRange> ranges = table->selectedRanges();
    for (const QTableWidgetSelectionRange &range : ranges) {
        for (int row = range.topRow(); row <= range.bottomRow(); ++row)
            rows.insert(row);
    }
    // From the highest down, so that no removal shifts a row still to go.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it)
        table->removeRow(*it);
}

void clearGridCell(QGridLayout *layout, int row, int column)
{
    QLayoutItem *item = layout->itemAtPosition(row, column);
    if (!item)
        return;
    if (QWidget *widget = item->widget()) {
        layout->removeWidget(widget);
        widget->deleteLater();
    } else {
        layout->removeItem(item);
        delete item;
    }
}

void clearGridRow(QGridLayout *layout, int row)
{
    for (int column = 0; column < layout->columnCount(); ++column)
        clearGridCell(layout, row, column);
}

void stackGridWidgets(QGridLayout *layout)
{
    if (!layout)
        return;
    QList<QWidget *> widgets;
    for (int row = 0; row < layout->rowCount(); ++row) {
        for (int column = 0; column < layout->columnCount(); ++column) {
            QLayoutItem *item = layout->itemAtPosition(row, column);
            QWidget *widget = item ? item->widget() : nullptr;
            // A widget spanning several cells is met once per cell.
            if (widget && !widgets.contains(widget))
                widgets.append(widget);
        }
    }
    for (QWidget *widget : qAsConst(widgets))
        layout->removeWidget(widget);
    for (int i = 0; i < widgets.size(); ++i)
        layout->addWidget(widgets.at(i), i, 0);
}

QVector3D colorToVector(const QColor &color)
{
    return QVector3D(float(color.redF()), float(color.greenF()), float(color.blueF()));
}

QIcon tintIcon(const QIcon &icon, const QColor &color)
{
    if (icon.isNull())
        return icon;
    QPixmap pixmap = iconPixmap(icon);
    QPainter painter(&pixmap);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    painter.end();
    // The style's own disabled form of a one-colour glyph is that glyph
    // greyed, which on some faces is as plain as the glyph itself: a button
    // the operator cannot use shows its glyph faint instead.
    QPixmap faint(pixmap.size());
    faint.setDevicePixelRatio(pixmap.devicePixelRatio());
    faint.fill(Qt::transparent);
    QPainter dim(&faint);
    dim.setOpacity(disabledIconOpacity);
    dim.drawPixmap(0, 0, pixmap);
    dim.end();
    QIcon tinted(pixmap);
    tinted.addPixmap(faint, QIcon::Disabled);
    return tinted;
}

void tintButtonIcon(QAbstractButton *button, const QColor &color)
{
    button->setIcon(tintIcon(button->icon(), color));
}

QIcon invertIcon(const QIcon &icon)
{
    QImage image = iconPixmap(icon).toImage();
    image.invertPixels(QImage::InvertRgb);
    return QIcon(QPixmap::fromImage(image));
}

void invertButtonIcon(QAbstractButton *button)
{
    button->setIcon(invertIcon(button->icon()));
}
