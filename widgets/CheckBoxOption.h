#pragma once

#include <QRect>
#include <QStyleOptionButton>

class QWidget;

// The style option of a check-box indicator centred in a cell or header
// section, drawn and hit-tested the same way by the check-box delegate and
// header. `look` is the hidden check box (or the header) whose style and
// state the option starts from.
QStyleOptionButton centredCheckBoxOption(const QWidget *look, const QRect &area, bool checked);
void drawCheckBoxIndicator(QPainter *painter, const QStyleOptionButton &option, const QWidget *look);
