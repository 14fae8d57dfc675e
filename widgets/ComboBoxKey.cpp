#include "widgets/ComboBoxKey.h"

#include <QAbstractItemModel>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QStyle>
#include <QStyleOptionComboBox>

#include <algorithm>
#include <QLocale>

namespace {
constexpr int customMark = 1;
}

ComboBoxKey::ComboBoxKey(QWidget *parent)
    : QComboBox(parent)
{
    // The widest entry may change with the entries: the layout asks again.
    const auto entriesChanged = [this]() { updateGeometry(); };
    connect(model(), &QAbstractItemModel::rowsInserted, this, entriesChanged);
    connect(model(), &QAbstractItemModel::rowsRemoved, this, entriesChanged);
    connect(model(), &QAbstractItemModel::dataChanged, this, entriesChanged);
    connect(model(), &QAbstractItemModel::modelReset, this, entriesChanged);
}

void ComboBoxKey::setEditable(bool editable)
{
    if (!editable && itemText(currentIndex()) != currentText()) {
        const QString typed = currentText();
        if (count() > 0 && itemData(count() - 1, Qt::UserRole) == QVariant(customMark)) {
            removeItem(count() - 1);
            removeItem(count() - 1);
        }
        insertSeparator(count());
        addItem(typed, customMark);
        setCurrentIndex(count() - 1);
    }
    QComboBox::setEditable(editable);
}

void ComboBoxKey::selectInDirection(int step)
{
    // The stepping ends at the list's ends: a list that ends (or starts) with
    // separators must not keep a hot key stepping for ever. An editable box
    // whose text was set (from the settings, or typed) keeps its old index:
    // the step starts from the entry that shows the text, when one does.
    int from = currentIndex();
    if (isEditable() && itemText(from) != currentText()) {
        const int shown = findText(currentText(), Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (shown >= 0)
            from = shown;
    }
    for (int i = from + step; i >= 0 && i < count(); i += step) {
        if (!itemText(i).isEmpty()) {
            setCurrentIndex(i);
            return;
        }
    }
}

void ComboBoxKey::selectNextItem()
{
    selectInDirection(1);
}

void ComboBoxKey::selectPreviousItem()
{
    selectInDirection(-1);
}

double ComboBoxKey::currentNumber() const
{
    QString text = currentText();
    text.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double number = QLocale::c().toDouble(text, &ok);
    return ok ? number : 0.0;
}

QSize ComboBoxKey::minimumSizeHint() const
{
    QSize size = QComboBox::minimumSizeHint();
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    for (int i = 0; i < count(); ++i)
        widest = std::max(widest, metrics.horizontalAdvance(itemText(i)));
    QStyleOptionComboBox option;
    initStyleOption(&option);
    // As the size hint measures: the text, then the box's frame and arrow.
    const QSize framed =
        style()->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widest + 4, size.height()), this);
    size.setWidth(std::max(size.width(), framed.width()));
    return size;
}

QSize ComboBoxKey::sizeHint() const
{
    QSize size = QComboBox::sizeHint();
    size.rwidth() += 4;
    return size;
}

bool ComboBoxKey::passesKey(int key) const
{
    return isEditable() || key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_ScrollLock;
}

void ComboBoxKey::keyPressEvent(QKeyEvent *event)
{
    if (passesKey(event->key()))
        QComboBox::keyPressEvent(event);
}

void ComboBoxKey::keyReleaseEvent(QKeyEvent *event)
{
    if (passesKey(event->key()))
        QComboBox::keyReleaseEvent(event);
}

void setComboItems(QComboBox *combo, const QStringList &items)
{
    if (items.isEmpty())
        return;
    combo->clear();
    bool custom = false;
    for (const QString &item : items) {
        if (item.isEmpty()) {
            combo->insertSeparator(combo->count());
            custom = true;
        } else if (custom) {
            combo->addItem(item, customMark);
        } else {
            combo->addItem(item);
        }
    }
}

QStringList comboItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}
