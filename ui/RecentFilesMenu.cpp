/*
 * Fills the top of a menu with the paths of the recent list that fits the current mode. Changes of
 * either list and of the probe mode go through post(), which folds them into one later update().
 * clear() touches the setting alone and leaves the menu to that same route.
 */
#include "ui/RecentFilesMenu.h"

#include "core/LastPostable.h"
#include "execution/ActiveProgramHolder.h"
#include "settings/MainSettings.h"

#include <QAction>
#include <QMenu>

#include <utility>

namespace {

// The channel of the coalesced rebuilds.
constexpr quint64 recentMenuId = 0x2d7c91e04b5fa836ULL;

} // namespace

RecentFilesMenu::RecentFilesMenu(QMenu *menu, MainSettings *settings, ActiveProgramHolder *holder, Opener open,
                                 QObject *parent)
    : QObject(parent)
    , m_menu(menu)
    , m_settings(settings)
    , m_holder(holder)
    , m_open(std::move(open))
{
    if (m_settings) {
        connect(m_settings->recentFiles.events(), &AttrEvents::changed, this, &RecentFilesMenu::post);
        connect(m_settings->recentHeightmaps.events(), &AttrEvents::changed, this, &RecentFilesMenu::post);
    }
    if (m_holder)
        connect(m_holder->events(), &ActiveProgramEvents::probeModeChanged, this, &RecentFilesMenu::post);
}

bool RecentFilesMenu::isProbeMode() const
{
    return m_holder && m_holder->isProbeMode();
}

void RecentFilesMenu::post()
{
    LastPostable::forId(recentMenuId, this)->post([this]() { update(); });
}

void RecentFilesMenu::update()
{
    if (!m_menu)
        return;
    // A copy of the menu's list, so removing actions does not disturb the loop. removeAction()
    // only detaches an action, hence the delete.
    const QList<QAction *> actions = m_menu->actions();
    for (QAction *action : actions) {
        if (action->text().isEmpty())
            break;
        m_menu->removeAction(action);
        delete action;
    }
    const QStringList recent = m_settings ? m_settings->recentList(isProbeMode()) : QStringList();
    for (const QString &path : recent) {
        auto *action = new QAction(path, m_menu);
        connect(action, &QAction::triggered, this, [this, action]() {
            if (m_open)
                m_open(action->text());
        });
        // Each path goes in above the previous ones: the list [a, b] shows b over a, so the last
        // stored path ends on top. In an empty menu value(0) is null and the action is appended.
        m_menu->insertAction(m_menu->actions().value(0), action);
    }
    emit updated();
}

void RecentFilesMenu::clear()
{
    if (!m_settings)
        return;
    SettingsAttribute<QStringList> &list = isProbeMode() ? m_settings->recentHeightmaps : m_settings->recentFiles;
    if (!list.value().isEmpty())
        list.setValue(QStringList());
}
