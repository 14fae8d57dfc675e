#pragma once

#include <QObject>

// Swipe scrolling. Placeholder: lets every event through.
class Swiper : public QObject
{
    Q_OBJECT
public:
    explicit Swiper(QObject *parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("Swiper")); }
};
