#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class ActiveProgramHolder;
class MainSettings;
class QMenu;

// The recent files' entries of the window's "Recent" menu. The entries sit
// above the menu's first entry without text (its separator, with "Clear"
// below it) and name, newest first, the recent program files, or the recent
// height maps while the probing program is active. They follow both lists
// and the switch of the mode; a burst of changes rebuilds them once, on the
// next turn of the event loop, so that a task list opening many files does
// not rebuild the menu per file. Choosing an entry hands its path to the
// opener. Without settings the menu has no entries.
class RecentFilesMenu : public QObject
{
    Q_OBJECT
public:
    using Opener = std::function<void(const QString &path)>;

    RecentFilesMenu(QMenu *menu, MainSettings *settings, ActiveProgramHolder *holder, Opener open,
                    QObject *parent = nullptr);

    // The rebuild, coalesced with every other one asked before it runs.
    void post();
    // The entries rebuilt now from the list of the current mode.
    void update();
    // Empties the list of the current mode (the entries follow).
    void clear();

signals:
    // The entries were rebuilt (the window refreshes the menu's state).
    void updated();

private:
    bool isProbeMode() const;

    QPointer<QMenu> m_menu;
    MainSettings *m_settings;
    ActiveProgramHolder *m_holder;
    Opener m_open;
};
