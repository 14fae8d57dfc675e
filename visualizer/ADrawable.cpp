/*
 * Gives drawables that report no text-only changes an empty region.
 */
#include "visualizer/ADrawable.h"

ADrawable::ADrawable(QObject *parent)
    : QObject(parent)
{
}

ADrawable::~ADrawable() = default;

QRegion ADrawable::textChangeArea(const QFontMetrics &, int, int)
{
    return QRegion();
}
