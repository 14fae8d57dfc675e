#include "ui/ControllerMessages.h"

#include "controller/CncErrors.h"
#include "controller/CommandCategory.h"
#include "machine/AlarmButtons.h"
#include "machine/IControlFunctions.h"
#include "ui/properties/frmCncProperties.h"
#include "widgets/MessageBoxes.h"
#include "widgets/MotionQuestion.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDebug>
#include <QKeyEvent>
#include <QPushButton>

namespace {

// The alarm box. Qt makes a box's only button its escape button, and its
// buttons default ones: on the box whose only button is "Home" (or "Reset")
// Escape, the window's close button or Enter would home (or reset) the
// machine. Here Escape and the close button only dismiss the box, with no
// button clicked, and it is made as every question in front of motion
// (motion_question::prepare): Ok, or a Close where the alarm offers none,
// is the default and holds the focus, and only keys pressed after the box
// opened answer it.
class AlarmMessageBox : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

    // A button that acts on the machine: only an explicit click (or its
    // Alt mnemonic) presses it.
    QPushButton *addMachineButton(const QString &text)
    {
        QPushButton *button = addButton(text, QMessageBox::ActionRole);
        button->setAutoDefault(false);
        button->setDefault(false);
        return button;
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->matches(QKeySequence::Cancel)) {
            reject();
            return;
        }
        QMessageBox::keyPressEvent(event);
    }

    void closeEvent(QCloseEvent *event) override
    {
        // QMessageBox would take the close for a click of its escape button.
        QDialog::closeEvent(event);
    }
};

} // namespace

ControllerMessages::ControllerMessages(QWidget *window, IControlFunctions *functions, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_functions(functions)
{
    m_shownErrors.insert(0, false);
    for (int code = controller::nextCncErrorCode(0); code > 0 && code < 1000 && !m_shownErrors.contains(code);
         code = controller::nextCncErrorCode(code))
        m_shownErrors.insert(code, false);
}

void ControllerMessages::onResponseError(const error::Error &error)
{
    if (error::CommandCategory::errorType(error) == 1)
        showAlarmMessage(error.code());
    else
        showErrorMessage(error.code());
}

QWidget *ControllerMessages::messageParent()
{
    // Over the properties dialog only while it is on screen: a hidden one
    // (shown without a session) would hide the box with it.
    frmCncProperties *properties = frmCncProperties::instance();
    if (properties && properties->isVisible())
        return properties;
    return m_window;
}

QMessageBox *ControllerMessages::openBox(QMessageBox *box)
{
    box->setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box->setWindowModality(Qt::WindowModal);
    giveButtonMnemonics(box);
    emit boxOpened(box);
    box->open();
    return box;
}

QMessageBox *ControllerMessages::showAlarmMessage(int code)
{
    const int buttons = alarmMessageButtons(code);
    auto *box = new AlarmMessageBox(messageParent());
    box->setIcon(QMessageBox::Critical);
    box->setWindowTitle(tr("Alarm %1: ").arg(code) + controller::cncAlarmShortText(code));
    box->setText(controller::cncAlarmText(code));
    if (buttons & AlarmButton::Ok)
        box->setDefaultButton(box->addButton(QMessageBox::Ok));
    QAbstractButton *home = buttons & AlarmButton::Home ? box->addMachineButton(tr("&Home")) : nullptr;
    QAbstractButton *reset = buttons & AlarmButton::Reset ? box->addMachineButton(tr("&Reset")) : nullptr;
    connect(box, &QMessageBox::finished, this, [this, box, home, reset]() {
        QAbstractButton *clicked = box->clickedButton();
        if (clicked && clicked == home) {
            qDebug() << "Home button is clicked";
            m_functions->homeAll();
        } else if (clicked && clicked == reset) {
            qDebug() << "Reset button is clicked";
            m_functions->reset();
        } else if (clicked) {
            qDebug().noquote() << clicked->text().remove(QLatin1Char('&')) << "button is clicked";
        } else {
            qDebug() << "Alarm box dismissed";
        }
        box->deleteLater();
    });
    // Home moves the machine: the keys land on Ok, or on a Close of its own
    // where the alarm offers no Ok (alarm 11's lone Home), and only a click
    // or Alt+H homes; a key held from before the box opened never answers it.
    motion_question::prepare(box, box->button(QMessageBox::Ok));
    return openBox(box);
}

QMessageBox *ControllerMessages::showErrorMessage(int code)
{
    const bool known = m_shownErrors.contains(code);
    qDebug() << "knownError = " << known;
    qDebug() << "Error displayed is" << m_shownErrors.value(code, false);
    if (known) {
        if (m_shownErrors.value(code))
            return nullptr;
        m_shownErrors[code] = true;
    }
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Error %1: ").arg(code) + controller::cncErrorShortText(code),
                                controller::cncErrorText(code), QMessageBox::Ok, messageParent());
    connect(box, &QMessageBox::finished, this, [this, box, code, known]() {
        if (known)
            m_shownErrors[code] = false;
        box->deleteLater();
    });
    return openBox(box);
}

void ControllerMessages::showBadFirmware(int major, int minor, int micro)
{
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Attention!"),
                                tr("Firmware version of your CNC controller is not supported (%1.%2.%3). "
                                   "Please upgrade to %4.%5.%6 or newer.")
                                    .arg(major)
                                    .arg(minor)
                                    .arg(micro)
                                    .arg(4)
                                    .arg(4)
                                    .arg(40),
                                QMessageBox::NoButton, m_window);
    box->addButton(tr("Exit"), QMessageBox::AcceptRole);
    giveButtonMnemonics(box);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, qApp, []() { QCoreApplication::quit(); });
    emit boxOpened(box);
    box->open();
}
