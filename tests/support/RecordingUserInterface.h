#pragma once

#include "core/UserInterface.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

namespace testsupport {

// The user interface of tests: every dialog asked for is recorded; none is
// shown and none answers unless the test calls answer().
class RecordingUserInterface : public AUserInterface
{
    Q_OBJECT
public:
    struct Shown
    {
        int type;
        QString title;
        QString text;
    };

    class Dialog : public ADialog
    {
    public:
        using ADialog::ADialog;
        void show() override {}
        void answer(Action action) { emit finished(action); }
    };

    using AUserInterface::AUserInterface;

    ADialog *createDialog(QObject *parent, int type, const QString &title, const QString &text,
                          const QList<ADialog::Action> &actions) override
    {
        dialogs << Shown{type, title, text};
        auto *dialog = new Dialog(type, title, text, actions, parent);
        last = dialog;
        emit dialogCreated();
        return dialog;
    }

    // Modal messages are recorded and return at once.
    void showMessage(const QString &title, const QString &text) override { messages << title + QStringLiteral(": ") + text; }
    // Parameter forms are recorded; the answer is the test's function, or
    // the defaults (as Ok would give them) without one.
    QStringList askParameters(const QString &title, const QString &message, const QStringList &names,
                              const QStringList &defaults) override
    {
        Q_UNUSED(title)
        forms << message;
        if (parameterAnswer)
            return parameterAnswer(names, defaults);
        QStringList values = defaults.mid(0, names.size());
        while (values.size() < names.size())
            values << QString();
        return values;
    }

    // Continue-or-Cancel questions are recorded; the answer is the test's
    // (Continue unless set).
    bool askToContinue(const QString &title, const QString &text) override
    {
        Q_UNUSED(title)
        questions << text;
        return continueAnswer;
    }

    void beep() override { ++beeps; }

    // The texts of every dialog so far, one per line.
    QString texts() const
    {
        QStringList all;
        for (const Shown &d : dialogs)
            all << d.text;
        return all.join(QLatin1Char('\n'));
    }

    // Nothing was told for an empty part; else exactly one dialog of the
    // type, whose text holds the part.
    bool toldOnly(const QString &part, int type) const
    {
        if (part.isEmpty())
            return dialogs.isEmpty();
        return dialogs.size() == 1 && dialogs.first().type == type && dialogs.first().text.contains(part);
    }

    QList<Shown> dialogs;
    Dialog *last = nullptr;
    QStringList messages;
    QStringList forms;
    QStringList questions;
    bool continueAnswer = true;
    int beeps = 0;
    std::function<QStringList(const QStringList &names, const QStringList &defaults)> parameterAnswer;

signals:
    void dialogCreated();
};

} // namespace testsupport
