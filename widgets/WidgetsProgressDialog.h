#pragma once

#include "core/UserInterface.h"

#include <QPointer>

#include <QProgressDialog>
class QWidget;

// The outermost widget among the object's ancestors (the object itself
// excluded), or null when none of them is a widget.
QWidget *outermostParentWidget(QObject *object);

// The progress dialog of a background job: window-modal over the window that
// hosts the job's owner, a busy bar without text until a maximum is given, and
// an "Abort" button.
class WidgetsProgressDialog : public AProgressDialog
{
    Q_OBJECT
public:
    explicit WidgetsProgressDialog(QObject *owner);
    ~WidgetsProgressDialog() override;

    void setMaximum(int maximum) override;
    void setValue(int value) override;
    void setLabelText(const QString &text) override;
    void exec() override;
    void accept() override;

    QProgressDialog *dialog() const { return m_dialog; }

private:
    QPointer<QProgressDialog> m_dialog;
};
