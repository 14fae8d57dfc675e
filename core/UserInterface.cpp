#include "core/UserInterface.h"

#include <QDebug>

#include "core/MainProvider.h"

ADialog::ADialog(int type, const QString &title, const QString &text, const QList<Action> &actions, QObject *parent)
    : QObject(parent)
    , Postable(this)
    , m_title(title)
    , m_text(text)
    , m_type(type)
    , m_actions(actions)
{
    // For queued connections to finished().
    static const int actionType = qRegisterMetaType<ADialog::Action>();
    Q_UNUSED(actionType)
    post([this]() { showStep(); });
}

void ADialog::showStep()
{
    if (m_actions.isEmpty())
        m_actions = {Ok};
    show();
}

AUserInterface *AUserInterface::instance()
{
    MainProvider *provider = MainProvider::instance();
    return provider ? provider->userInterface() : nullptr;
}

void AUserInterface::showMessage(const QString &title, const QString &text)
{
    qInfo().noquote() << title << text;
}

QStringList AUserInterface::askParameters(const QString &title, const QString &message, const QStringList &names,
                                          const QStringList &defaults)
{
    Q_UNUSED(title)
    Q_UNUSED(message)
    Q_UNUSED(names)
    Q_UNUSED(defaults)
    return QStringList();
}

bool AUserInterface::askToContinue(const QString &title, const QString &text)
{
    qInfo().noquote() << title << text << "(not confirmed: no one to ask)";
    return false;
}
