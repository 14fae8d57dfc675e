#pragma once

#include "core/UserInterface.h"

#include <QPointer>

class QWidget;

// The widgets implementation of the user-interface abstraction: questions as
// message boxes and job progress as a progress dialog, both over the window
// given at construction (the main window), which is also its parent.
class WidgetsInterface : public AUserInterface
{
    Q_OBJECT
public:
    explicit WidgetsInterface(QWidget *mainWindow);

    ADialog *createDialog(QObject *parent, int type, const QString &title, const QString &text,
                          const QList<ADialog::Action> &actions) override;
    AProgressDialog *createProgressDialog(QObject *owner) override;
    void showMessage(const QString &title, const QString &text) override;
    QStringList askParameters(const QString &title, const QString &message, const QStringList &names,
                              const QStringList &defaults) override;
    bool askToContinue(const QString &title, const QString &text) override;
    void beep() override;

private:
    QPointer<QWidget> m_mainWindow;
};
