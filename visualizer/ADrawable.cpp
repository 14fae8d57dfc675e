#include "visualizer/ADrawable.h"

ADrawable::ADrawable(QObject *parent)
    : QObject(parent)
{
}

ADrawable::~ADrawable() = default;
