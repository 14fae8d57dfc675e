#pragma once

// The controller properties dialog against the fake board, over TCP on
// 127.0.0.1 or a pseudo-terminal: the controller, the services the
// application gives it (default settings, a temporary copy of the default
// configuration database, the work profiles, the password lock), a plain
// widget as the main window it belongs to, and the questions, message boxes
// and file dialogs answered by the test.

#include "tests/support/BoardFree.h"
#include "controller/CncInfo.h"
#include "controller/Controller.h"
#include "controller/config/Config.h"
#include "controller/config/ConfigKeys.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/EventDrain.h"
#include "tests/support/WindowServices.h"
#include "ui/FileDialog.h"
#include "ui/properties/PasswordForm.h"
#include "ui/properties/SecurityManager.h"
#include "ui/properties/frmCncProperties.h"
#include "ui_frmCncProperties.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <memory>

namespace proptest {

struct DialogRigBoard
{
    testsupport::ControllerBoard board;
};

class DialogRig : public DialogRigBoard, public testsupport::WindowServices
{
public:
    // The pause between setting lines in these tests.
    static constexpr int interval = 5;

    SecurityManager security;
    std::unique_ptr<QWidget> mainWindow = std::make_unique<QWidget>();
    QPointer<frmCncProperties> dialog;
    // The modal questions as "title|text"; answered with the next answer,
    // Ok when none is left.
    QStringList asked;
    QList<QMessageBox::StandardButton> answers;
    QStringList saveNames;
    QStringList openNames;
    // The file dialogs asked for, as "caption|folder|filter".
    QStringList fileRequests;
    // The password questions, answered with these texts in turn (Cancel when none is left).
    QStringList passwords;

    DialogRig() : WindowServices(board.controller.get())
    {
        security.setIterations(1000);
        provider.securityManagerObject = &security;
        board.controller->setStatusInterval(testsupport::ControllerBoard::statusIntervalMs);
        FileDialog::setAskFunction([this](QWidget *, QMessageBox::Icon, const QString &title, const QString &text,
                                          QMessageBox::StandardButtons) {
            asked << title + QLatin1Char('|') + text;
            return answers.isEmpty() ? QMessageBox::Ok : answers.takeFirst();
        });
        FileDialog::setSaveFunction(
            [this](QWidget *, const QString &caption, const QString &folder, const QString &filter) {
                fileRequests << caption + QLatin1Char('|') + folder + QLatin1Char('|') + filter;
                return saveNames.isEmpty() ? QString() : saveNames.takeFirst();
            });
        FileDialog::setOpenFunction(
            [this](QWidget *, const QString &caption, const QString &folder, const QString &filter, QString *) {
                fileRequests << caption + QLatin1Char('|') + folder + QLatin1Char('|') + filter;
                return openNames.isEmpty() ? QStringList() : QStringList{openNames.takeFirst()};
            });
        PasswordForm::setAskFunction([this](PasswordForm *form) {
            if (passwords.isEmpty()) {
                form->reject();
                return;
            }
            form->findChild<QLineEdit *>(QStringLiteral("line_password"))->setText(passwords.takeFirst());
            form->findChild<QPushButton *>(QStringLiteral("btn_save"))->click();
        });
    }

    ~DialogRig()
    {
        closeBoxes();
        delete dialog.data();
        mainWindow.reset();
        testsupport::drainPostedEvents();
        FileDialog::setAskFunction({});
        FileDialog::setSaveFunction({});
        FileDialog::setOpenFunction({});
        PasswordForm::setAskFunction({});
    }

    controller::config::Config &config() { return *board.controller->config(); }
    controller::CncInfo &info() { return *board.controller->cncInfo(); }

    // Opens the link, lets the open sequence end and forgets what the board got.
    bool open(bool pty = false)
    {
        if (!(pty ? board.openPty() : board.openTcp()) || !board.settle())
            return false;
        return board.report(QStringLiteral("Idle"));
    }

    // Replaces one line of the board's build information ("[ETHERNET]" is added).
    void setBuildLine(const QString &key, const QString &line)
    {
        QStringList lines = board.fake.buildInfo();
        bool found = false;
        for (QString &l : lines) {
            if (l.startsWith(QLatin1Char('[') + key + QLatin1Char(':')) || l == QLatin1Char('[') + key + QLatin1Char(']')) {
                l = line;
                found = true;
            }
        }
        if (!found)
            lines << line;
        board.fake.setBuildInfo(lines);
    }

    // A new dialog over the main window (or the one built before), opened as
    // the main window opens it; with untilRead it waits for the end of the
    // read the show starts.
    frmCncProperties *show(bool untilRead = true, frmCncProperties *built = nullptr)
    {
        board.fake.clearRecord();
        dialog = built ? built : new frmCncProperties(mainWindow.get());
        dialog->setCommandInterval(interval);
        dialog->open();
        if (!untilRead)
            return dialog;
        if (!testsupport::waitFor([this]() { return dialog && dialog->mgmtState() == 0; }))
            return nullptr;
        testsupport::drainPostedEvents();
        board.fake.clearRecord();
        return dialog;
    }

    Ui::frmCncProperties *form() const { return dialog->form(); }

    void clickOk() { form()->buttonBoxOkCancel->button(QDialogButtonBox::Ok)->click(); }
    void clickCancel() { form()->buttonBoxOkCancel->button(QDialogButtonBox::Cancel)->click(); }
    void clickApply() { form()->buttonBoxApplyDefaults->button(QDialogButtonBox::Apply)->click(); }
    void showPage(int page) { form()->listWidgetMenu->setCurrentRow(page); }

    // The setting lines and reads the board received since the last clearRecord.
    QStringList settingLines() const
    {
        static const QRegularExpression setting(QStringLiteral("^\\$(\\d+=.*|\\$)$"));
        QStringList lines;
        for (const QString &command : board.fake.receivedCommands()) {
            if (setting.match(command).hasMatch())
                lines << command;
        }
        return lines;
    }

    // Waits until every chain has ended and its report was handed on.
    static bool waitChainEnd()
    {
        const bool ended = testsupport::waitFor([]() { return ConfigApplyChain::running() == 0; });
        testsupport::drainPostedEvents();
        return ended;
    }

    // Nothing more reaches the board: no chain runs and a fence command
    // behind everything sent was answered.
    bool quiet()
    {
        if (!testsupport::waitFor([]() { return ConfigApplyChain::running() == 0; }))
            return false;
        const controller::command::TCommand fence = testsupport::sendWhenFree(board.controller.get(), QStringLiteral("G4P0"));
        if (!testsupport::waitFor([fence]() { return fence->isOk() || fence->isError(); }))
            return false;
        if (!testsupport::waitFor([]() { return ConfigApplyChain::running() == 0; }))
            return false;
        testsupport::drainPostedEvents();
        return true;
    }

    static QList<QMessageBox *> boxes()
    {
        QList<QMessageBox *> list;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
                list << box;
        }
        return list;
    }
    static void closeBoxes()
    {
        for (QMessageBox *box : boxes())
            box->done(QMessageBox::Ok);
        testsupport::drainPostedEvents();
    }
};

} // namespace proptest
