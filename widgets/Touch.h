#pragma once

#include <QObject>

class QEvent;

// The application's touch helper: sees every event before and after delivery.
// Placeholder until touch handling is built: it consumes nothing.
class TouchDispatcher
{
public:
    TouchDispatcher() = default;
    bool preNotify(QObject *receiver, QEvent *event)
    {
        Q_UNUSED(receiver)
        Q_UNUSED(event)
        return false;
    }
    void postNotify(QObject *receiver, QEvent *event)
    {
        Q_UNUSED(receiver)
        Q_UNUSED(event)
    }
};

// Swipe scrolling. Placeholder: lets every event through.
class Swiper : public QObject
{
    Q_OBJECT
public:
    explicit Swiper(QObject *parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("Swiper")); }
};
