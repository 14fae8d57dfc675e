/*
 * Offers the clear, copy and severity actions for one log table. Clear goes straight to the model,
 * Copy uses the text stored when the menu was opened, and the severity entries are turned into a
 * filter on the proxy.
 */
#include "widgets/LogMenu.h"

#include "logger/LogTypes.h"
#include "widgets/LogTableModel.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QSortFilterProxyModel>

namespace logger {

LogMenu::LogMenu(LogTableModel *model, QSortFilterProxyModel *proxy, QWidget *parent)
    : QMenu(parent)
    , m_model(model)
    , m_proxy(proxy)
{
    initialize();
}

void LogMenu::initialize()
{
    m_clearAction = addAction(QString());
    m_copyAction = addAction(QString());
    addSeparator();
    forEachType([this](QtMsgType type) {
        QAction *level = addAction(typeName(type));
        level->setCheckable(true);
        connect(level, &QAction::triggered, this, &LogMenu::applyFilter);
        m_levelActions << level;
    });
    connect(m_clearAction, &QAction::triggered, m_model, &LogTableModel::clear);
    connect(m_copyAction, &QAction::triggered, this, [this]() { QGuiApplication::clipboard()->setText(m_text); });
    retranslate();
}

// The level entries are left out: their text is also the filter pattern and must stay equal to the
// typeName text the model shows.
void LogMenu::retranslate()
{
    m_clearAction->setText(tr("Clear"));
    m_copyAction->setText(tr("Copy"));
}

void LogMenu::showFor(const QPoint &globalPosition, const QString &text)
{
    m_text = text;
    m_copyAction->setEnabled(!text.isEmpty());
    popup(globalPosition);
}

void LogMenu::applyFilter()
{
    QStringList levels;
    for (const QAction *level : qAsConst(m_levelActions)) {
        if (level->isChecked())
            levels << level->text();
    }
    // Two checked levels give a pattern of the form A|B; none gives an empty pattern, which lets
    // every row through.
    m_proxy->setFilterRegularExpression(levels.join(QLatin1Char('|')));
}

} // namespace logger
