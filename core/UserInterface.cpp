/*
 * Lets code without widgets put questions to the operator. A dialog posts its own display step
 * when it is made, so its maker can still adjust it and connect to it. askBeforeMotion() builds on
 * the toolkit's createDialog() and adds the guard, while the message, input and confirm defaults
 * here log or return an answer that commits to nothing.
 */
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

// Runs from the posted call, not the constructor, where the pure virtual show() could not yet
// reach the subclass.
void ADialog::showStep()
{
    // A question without buttons could not be answered, so it gets Ok.
    if (m_actions.isEmpty())
        m_actions = {Ok};
    show();
}

ADialog::Action ADialog::safeAction() const
{
    // The order here decides, not that of the buttons: {Yes, No, Cancel} gives Cancel, {Yes, No}
    // gives No.
    for (const Action action : {Cancel, No, Abort}) {
        if (m_actions.contains(action))
            return action;
    }
    return None;
}

ADialog *AUserInterface::askBeforeMotion(QObject *parent, int type, const QString &title, const QString &text,
                                         const QList<ADialog::Action> &actions)
{
    ADialog *dialog = createDialog(parent, type, title, text, actions);
    // A null from the factory is passed on, so the caller has to check the result.
    if (dialog) {
        dialog->setGuardsMotion(true);
        dialog->setDefaultAction(dialog->safeAction());
    }
    return dialog;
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
