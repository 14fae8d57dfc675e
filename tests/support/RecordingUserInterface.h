#pragma once

#include "core/UserInterface.h"

#include <QList>
#include <QString>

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

    // The texts of every dialog so far, one per line.
    QString texts() const
    {
        QStringList all;
        for (const Shown &d : dialogs)
            all << d.text;
        return all.join(QLatin1Char('\n'));
    }

    QList<Shown> dialogs;
    Dialog *last = nullptr;

signals:
    void dialogCreated();
};

} // namespace testsupport
