#pragma once

#include <QComboBox>
#include <QStringList>

// The numeric chooser of the jog panels (step sizes and feeds): preset values,
// optionally a separator and one value the operator typed (item data 1 under
// Qt::UserRole). Read as a number that may be typed with a comma; the keyboard
// moves between values and skips separators, and typing never searches.
class ComboBoxKey : public QComboBox
{
    Q_OBJECT
public:
    explicit ComboBoxKey(QWidget *parent = nullptr);

    // Hides QComboBox::setEditable. Leaving edit mode with a typed text that
    // is not the selected item keeps it as the one custom value, after a
    // separator, replacing an earlier custom value.
    void setEditable(bool editable);

    // Step to the next or previous value, skipping separators. Where no value
    // lies in that direction (the last or first entries are separators, or
    // the list is empty) the selection stays.
    void selectNextItem();
    void selectPreviousItem();

    // The current text as a number ("," read as "."); 0 when it is none.
    double currentNumber() const;

    QSize sizeHint() const override;
    // Wide enough for its widest entry ("Continuously"): a panel squeezed by
    // a small screen shows the step whole, never its end cut off.
    QSize minimumSizeHint() const override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;

private:
    bool passesKey(int key) const;
    void selectInDirection(int step);
};

// The settings form of a combo's items: one string per item, an empty string
// for a separator; items after the first separator are custom (data 1).
// An empty list leaves the combo as it is.
void setComboItems(QComboBox *combo, const QStringList &items);
QStringList comboItems(const QComboBox *combo);
