#pragma once

#include <QObject>
#include <QStringList>

class QWidget;

// The progress shown on the program's taskbar button while a program runs.
// Only Windows 7 and newer have one; elsewhere this layer keeps the state and
// the calls it was given (for the tests) and shows nothing.
class TaskbarProgress : public QObject
{
    Q_OBJECT
public:
    explicit TaskbarProgress(QObject *parent = nullptr) : QObject(parent) {}

    // Made by the main window on its first show, when the platform has a taskbar button.
    static TaskbarProgress *create(QWidget *window);
    // Windows 7 or newer.
    static bool isAvailable();

    void setMaximum(int maximum) { m_maximum = maximum; record(QStringLiteral("max %1").arg(maximum)); }
    void setValue(int value) { m_value = value; record(QStringLiteral("value %1").arg(value)); }
    void show() { m_visible = true; record(QStringLiteral("show")); }
    void hide() { m_visible = false; record(QStringLiteral("hide")); }
    void setPaused(bool paused) { m_paused = paused; record(paused ? QStringLiteral("pause") : QStringLiteral("resume")); }

    int maximum() const { return m_maximum; }
    int value() const { return m_value; }
    bool isVisible() const { return m_visible; }
    bool isPaused() const { return m_paused; }
    // Every call, in order; a repeat of the last one is not recorded again.
    const QStringList &calls() const { return m_calls; }

private:
    void record(const QString &call)
    {
        if (m_calls.isEmpty() || m_calls.last() != call)
            m_calls << call;
    }

    int m_maximum = 0;
    int m_value = 0;
    bool m_visible = false;
    bool m_paused = false;
    QStringList m_calls;
};
