#include "widgets/WidgetsInterface.h"

#include "widgets/WidgetsDialog.h"
#include "widgets/WidgetsProgressDialog.h"

#include <QWidget>

WidgetsInterface::WidgetsInterface(QWidget *mainWindow)
    : AUserInterface(mainWindow)
    , m_mainWindow(mainWindow)
{
    setObjectName(QStringLiteral("WidgetsInterface"));
}

ADialog *WidgetsInterface::createDialog(QObject *parent, int type, const QString &title, const QString &text,
                                        const QList<ADialog::Action> &actions)
{
    return new WidgetsDialog(type, title, text, actions, m_mainWindow, parent);
}

AProgressDialog *WidgetsInterface::createProgressDialog(QObject *owner)
{
    return new WidgetsProgressDialog(owner);
}
