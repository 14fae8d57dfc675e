#pragma once

#include <QObject>

// Swipe scrolling. Placeholder: lets every event through.
class Swiper : public QObject
{
    Q_OBJECT
public:
    explicit Swiper(QObject *parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("Swiper")); }
};

// Touch fix-ups of new windows. Placeholder: lets every event through.
class WinTouchFixer : public QObject
{
    Q_OBJECT
public:
    explicit WinTouchFixer(QObject *parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("WinTouchFixer")); }
};

// Context menus on a long touch. Placeholder: lets every event through.
class TouchContextMenu : public QObject
{
    Q_OBJECT
public:
    explicit TouchContextMenu(QObject *parent = nullptr) : QObject(parent) { setObjectName(QStringLiteral("TouchContextMenu")); }
};
