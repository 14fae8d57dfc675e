#pragma once

#include <QIcon>
#include <QString>
#include <QStringList>
#include <QVector3D>

#include <functional>

class QAbstractButton;
class QColor;
class QGridLayout;
class QTableWidget;
class QWidget;

// Helpers shared by the forms, the panels and the theme manager. They keep
// no state and run on the GUI thread.

// Style classes: the dynamic property "class" of a widget holds class names
// separated by white space ("btn danger", "text-danger"). Style sheets select
// widgets by it and the theme recolours tool-button icons by it, so it is
// changed only through these functions, which re-polish the widget. With
// keepFont the widget keeps the font it had before the re-polish, whatever a
// style rule says.
void repolishWidget(QWidget *widget, bool keepFont);
// The property becomes exactly the name.
void setStyleClass(QWidget *widget, const QString &name, bool keepFont);
// Appends the name unless the property already contains it as a substring
// (then nothing happens, not even a re-polish).
void addStyleClass(QWidget *widget, const QString &name, bool keepFont);
// Removes every occurrence of the name as a substring and trims the ends;
// always re-polishes.
void removeStyleClass(QWidget *widget, const QString &name, bool keepFont);
void clearStyleClass(QWidget *widget, bool keepFont);
QStringList styleClasses(const QWidget *widget);
// Whether the name is one of the classes exactly; a longer class that merely
// contains it does not count.
bool hasStyleClass(const QWidget *widget, const QString &name);

// Settings tables. A check-box cell is a parentless widget whose centred
// layout holds one check box as its first item; the table owns it once set
// with QTableWidget::setCellWidget.
QWidget *createCheckBoxCell(bool checked);
// False for a cell that holds no check-box cell.
bool isCellChecked(const QTableWidget *table, int row, int column);
// The current row moves one up or down and stays current, in its column. Only
// items move: check-box cells of the moved row go with the old row, so the
// callers read them before and make new ones after.
void moveTableRowUp(QTableWidget *table);
void moveTableRowDown(QTableWidget *table);
// Appends a row and lets the function fill it (table, new row index).
void addTableRow(QTableWidget *table, const std::function<void(QTableWidget *, int)> &fill);
// Every row covered by a selected range, each once, from the last to the first.
void removeSelectedTableRows(QTableWidget *table);

// Grid layouts. A widget taken out of a cell is deleted later; an item without
// a widget is deleted at once.
void clearGridCell(QGridLayout *layout, int row, int column);
void clearGridRow(QGridLayout *layout, int row);
// Puts every widget of the grid into one column, in reading order (the panels'
// portrait layout). A null layout does nothing.
void stackGridWidgets(QGridLayout *layout);

// Red, green and blue from 0 to 1; alpha is dropped.
QVector3D colorToVector(const QColor &color);

// The icon's 64-pixel form with every pixel in the colour and its own alpha,
// and for a disabled button the same at disabledIconOpacity; a null icon
// stays null.
constexpr double disabledIconOpacity = 0.3;
QIcon tintIcon(const QIcon &icon, const QColor &color);
void tintButtonIcon(QAbstractButton *button, const QColor &color);
// The icon's 64-pixel form with its colours inverted and its alpha kept: dark
// glyphs become light ones on a dark background.
QIcon invertIcon(const QIcon &icon);
void invertButtonIcon(QAbstractButton *button);
