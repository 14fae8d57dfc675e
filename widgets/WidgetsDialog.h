#pragma once

#include "core/UserInterface.h"

#include <QPointer>

#include <QMessageBox>
class QWidget;

// A question of non-UI code shown as a window-modal message box that never
// blocks the caller. The dialog and its box live and die together. A
// question that guards motion is made as every such question is
// (motion_question::prepare).
class WidgetsDialog : public ADialog
{
    Q_OBJECT
public:
    WidgetsDialog(int type, const QString &title, const QString &text, const QList<Action> &actions,
                  QWidget *boxParent, QObject *parent);
    ~WidgetsDialog() override;

    // The open box, for tests and for the toolkit; null before it is shown
    // and after it closed.
    QMessageBox *box() const { return m_box; }

public slots:
    void show() override;

private:
    QPointer<QWidget> m_boxParent;
    QPointer<QMessageBox> m_box;
};
