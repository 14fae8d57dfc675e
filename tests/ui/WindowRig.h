#pragma once

// The main window as the application builds it, against the fake board over
// TCP on 127.0.0.1: the controller, default settings, a temporary copy of the
// default configuration database, the managers, the machine kinds and the
// programs orchestrator. File dialogs and modal questions are answered by the
// test (FileDialog's functions); the desktop's URL handler records instead of
// launching.

#include "tests/support/BoardFree.h"
#include "tests/support/WaitFor.h"
#include "controller/CncStatus.h"
#include "controller/Controller.h"
#include "controller/DeviceStatus.h"
#include "execution/ModalFrame.h"
#include "machine/IControlFunctions.h"
#include "machine/ToolControl.h"
#include "settings/MainSettings.h"
#include "tests/support/ControllerBoard.h"
#include "tests/support/FilesBesideProgram.h"
#include "tests/support/WindowServices.h"
#include "widgets/FileDialog.h"
#include "widgets/ScreenFit.h"
#include "ui/UrlOpener.h"
#include "ui/frmMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTest>

#include <functional>
#include <memory>

namespace uitest {

// Made before the services: the settings are read from the file put aside.
struct WindowRigBoard
{
    // Kept aside and put back: the window writes "settings.ini" beside the
    // program; without "hotkeys.ini" it has the default keys; "cnc_cfg.ini"
    // keeps the tool in each board's spindle, so every window meets the
    // fake board for the first time.
    testsupport::FilesBesideProgram files{"settings.ini", "hotkeys.ini", "cnc_cfg.ini"};
    testsupport::ControllerBoard board;
};

class WindowRig : public WindowRigBoard, public testsupport::WindowServices
{
public:
    std::unique_ptr<frmMain> window;

    // The answers of the modal questions, taken in order; NoButton when none is left.
    QList<QMessageBox::StandardButton> answers;
    QStringList questions;
    // What the save dialog returns, taken in order; empty when none is left.
    QStringList saveNames;
    QStringList openNames;
    QList<QUrl> openedUrls;
    // As the application does: every window no larger than its screen.
    std::unique_ptr<QObject> screenFit{screen_fit::keepWindowsOnScreen(qApp)};

    WindowRig() : WindowServices(board.controller.get(), std::unique_ptr<MainSettings>(MainSettings::create()))
    {
        board.controller->setStatusInterval(5);
        FileDialog::setAskFunction([this](QWidget *, QMessageBox::Icon, const QString &, const QString &text,
                                          QMessageBox::StandardButtons) {
            questions << text;
            return answers.isEmpty() ? QMessageBox::NoButton : answers.takeFirst();
        });
        FileDialog::setSaveFunction([this](QWidget *, const QString &, const QString &, const QString &) {
            return saveNames.isEmpty() ? QString() : saveNames.takeFirst();
        });
        FileDialog::setOpenFunction([this](QWidget *, const QString &, const QString &, const QString &, QString *) {
            const QStringList chosen = openNames;
            openNames.clear();
            return chosen;
        });
        UrlOpener::setFunction([this](const QUrl &url) {
            openedUrls << url;
            return true;
        });
    }

    ~WindowRig()
    {
        closeBoxes();
        destroyWindow();
        FileDialog::setAskFunction({});
        FileDialog::setSaveFunction({});
        FileDialog::setOpenFunction({});
        UrlOpener::setFunction({});
    }

    frmMain *create()
    {
        window = std::make_unique<frmMain>();
        // The application hands out the window's command facade (and through
        // it the main executor); so does the rig.
        provider.controlFunctionsObject = window->controlFunctions();
        // The speed sync's timer would slip "$G" and "S" lines in between
        // whatever a test sends, whenever it fires: here it ticks only when
        // a test ticks it.
        if (auto *tool = qobject_cast<ToolControl *>(window->controlFunctions()->toolControl()))
            tool->setSyncInterval(0);
        drain();
        return window.get();
    }

    // Deletes the window, first taking its command facade out of the services.
    void destroyWindow()
    {
        provider.controlFunctionsObject = nullptr;
        window.reset();
    }

    // Opens the link (TCP, or with pty a pseudo-terminal as a serial port),
    // waits for the session and an Idle report, and forgets what the board
    // received so far.
    bool open(bool pty = false)
    {
        if (!(pty ? board.openPty() : board.openTcp()) || !board.settle())
            return false;
        board.fake.setState(QStringLiteral("Idle"));
        if (!waitFor([this]() { return board.controller->cncStatus()->isIdle(); }))
            return false;
        // Behind everything the session sent (its "$G" among them), and the
        // program's own framed lines, which go one after the other.
        if (!framesWritten())
            return false;
        const controller::command::TCommand fence = testsupport::sendWhenFree(board.controller.get(), QStringLiteral("G4P0"));
        if (!waitFor([fence]() { return fence->isOk() || fence->isError(); }))
            return false;
        drain();
        board.fake.clearRecord();
        return true;
    }

    // The lines the program framed of its own (a tool table, a head's
    // offset) go one after the answer to the other, and nothing starts on
    // the board while they do: true once the last of them is answered.
    bool framesWritten()
    {
        return waitFor([this]() { return testsupport::boardIsFree(board.controller.get()); });
    }

    // The message boxes open now, oldest first.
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
        drain();
    }

    static bool waitFor(const std::function<bool()> &condition, int timeoutMs = testsupport::eventWaitLimitMs)
    {
        QElapsedTimer timer;
        timer.start();
        while (!condition()) {
            if (timer.elapsed() > timeoutMs)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QTest::qSleep(1);
        }
        return true;
    }

    static void drain()
    {
        for (int pass = 0; pass < 2; ++pass) {
            for (int i = 0; i < 5; ++i) {
                QCoreApplication::processEvents(QEventLoop::AllEvents);
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
            // What the link's thread was handed, written and answered.
            if (pass == 0) {
                const auto settlers = testsupport::drainSettlers();
                for (const auto &settler : settlers)
                    settler.second();
            }
        }
    }
};

} // namespace uitest
