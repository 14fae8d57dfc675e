#pragma once

#include "core/Postable.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

// One question to the operator, asked by code that has no widgets. The
// toolkit shows it from the event loop and reports the answer through
// finished(); the implementation deletes the dialog once its box is gone.
class ADialog : public QObject, public Postable
{
    Q_OBJECT
public:
    // The answer buttons; None is the answer of a box closed without one.
    // Forget drops something remembered: like Skip it neither accepts nor
    // rejects.
    enum Action { None = 0, Ok = 1, Cancel = 2, Yes = 3, No = 4, Abort = 5, Skip = 6, Forget = 7 };
    Q_ENUM(Action)

    // The kind of question, shown as the icon; any value outside 1..3 shows
    // as Information.
    enum Type { Information = 0, Question = 1, Warning = 2, Critical = 3 };

    // Posts the showing step, so the caller connects finished() after
    // construction without missing the answer.
    ADialog(int type, const QString &title, const QString &text, const QList<Action> &actions, QObject *parent);

    QString title() const { return m_title; }
    void setTitle(const QString &title) { m_title = title; }
    QString text() const { return m_text; }
    void setText(const QString &text) { m_text = text; }
    int type() const { return m_type; }
    void setType(int type) { m_type = type; }
    QList<Action> actions() const { return m_actions; }
    void setActions(const QList<Action> &actions) { m_actions = actions; }
    // The default button; None (the default) leaves it to the first accept
    // action. A question whose answer loses something defaults to keeping it.
    Action defaultAction() const { return m_defaultAction; }
    void setDefaultAction(Action action) { m_defaultAction = action; }

    // A question whose answer may move the machine (made by
    // AUserInterface::askBeforeMotion): the toolkit makes its safe answer
    // the default and the escape button, and lets only a key pressed after
    // the question appeared answer it.
    bool guardsMotion() const { return m_guardsMotion; }
    void setGuardsMotion(bool guards) { m_guardsMotion = guards; }
    // The answer among the actions that keeps the machine still: Cancel
    // (which stops it all where No still goes on), else No, else Abort;
    // None when there is none of them. A guarded question closed without a
    // button gives it too.
    Action safeAction() const;

    // Ok and Yes accept; No, Cancel and Abort reject; Skip does neither.
    static bool isAcceptAction(Action action) { return action == Ok || action == Yes; }
    static bool isRejectAction(Action action) { return action == No || action == Cancel || action == Abort; }

signals:
    void finished(ADialog::Action action);

public slots:
    // Shows the question without blocking: the default action (else the
    // first accept action) is the default button, the first reject action the
    // escape button; an empty
    // title takes the title of the window the box is shown over.
    virtual void show() = 0;

private:
    void showStep();

    QString m_title;
    QString m_text;
    int m_type;
    QList<Action> m_actions;
    Action m_defaultAction = None;
    bool m_guardsMotion = false;
};

// The waiting side of a background job as the toolkit shows it: a modal
// progress dialog with an abort button.
class AProgressDialog : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void setMaximum(int maximum) = 0;
    virtual void setValue(int value) = 0;
    virtual void setLabelText(const QString &text) = 0;
    // Runs the dialog modally; returns once accept() closed it or the user
    // aborted it (canceled() is emitted first).
    virtual void exec() = 0;
    virtual void accept() = 0;

signals:
    void canceled();
};

// The dialog factory of the toolkit, registered by the application.
class AUserInterface : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // The registered implementation; null before the application registered one.
    static AUserInterface *instance();

    // A new dialog that shows itself on a later turn of the event loop.
    virtual ADialog *createDialog(QObject *parent, int type, const QString &title, const QString &text,
                                  const QList<ADialog::Action> &actions) = 0;

    // The one way to ask a question whose answer may move the machine (go
    // on past the hard limits, a pause or a tool change, home and resume an
    // interrupted run): a dialog of createDialog marked guardsMotion, whose
    // default is its safe action; Escape and the close button give that
    // answer too, and a key held from before it appeared (or its
    // auto-repeat) never answers it. The text names what will run; the
    // caller treats every answer but the one that moves as No.
    ADialog *askBeforeMotion(QObject *parent, int type, const QString &title, const QString &text,
                             const QList<ADialog::Action> &actions);

    // The progress dialog of a background job owned by the owner, shown over
    // the owner's window; null when the toolkit offers none (the job is then
    // waited for without a dialog). The caller deletes it.
    virtual AProgressDialog *createProgressDialog(QObject *owner)
    {
        Q_UNUSED(owner)
        return nullptr;
    }

    // A modal information message with one Ok button (a macro's $.message);
    // returns once it is closed. Without widgets it only logs.
    virtual void showMessage(const QString &title, const QString &text);
    // A modal form of named parameters (a macro's $.input): a name that
    // starts with "file:" is a file, shown without the prefix, with a "..."
    // button; the defaults fill the fields in order. The entered texts in
    // order when accepted, an empty list when cancelled or without widgets.
    virtual QStringList askParameters(const QString &title, const QString &message, const QStringList &names,
                                      const QStringList &defaults);
    // A modal question with Continue and Cancel (a macro's $.confirm), asked
    // before the machine moves on, made as askBeforeMotion's questions are:
    // true only for Continue; Cancel, Escape and closing the box give
    // false, no default button continues and no key held from before it
    // appeared answers. Without widgets nothing is confirmed.
    virtual bool askToContinue(const QString &title, const QString &text);
    // Draws the operator's attention to what is told next (the system's
    // bell); without widgets nothing.
    virtual void beep() {}
};
