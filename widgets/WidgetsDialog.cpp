#include "widgets/WidgetsDialog.h"

#include "widgets/MessageBoxes.h"
#include "widgets/MotionQuestion.h"

#include <QAbstractButton>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

namespace {
const char kActionProperty[] = "action";

QMessageBox::Icon iconOf(int type)
{
    switch (type) {
    case ADialog::Question:
        return QMessageBox::Question;
    case ADialog::Warning:
        return QMessageBox::Warning;
    case ADialog::Critical:
        return QMessageBox::Critical;
    default:
        return QMessageBox::Information;
    }
}

QAbstractButton *addButton(QMessageBox *box, ADialog::Action action)
{
    switch (action) {
    case ADialog::Ok:
        return box->addButton(QMessageBox::Ok);
    case ADialog::Cancel:
        return box->addButton(QMessageBox::Cancel);
    case ADialog::Yes:
        return box->addButton(QMessageBox::Yes);
    case ADialog::No:
        return box->addButton(QMessageBox::No);
    case ADialog::Abort:
        return box->addButton(QMessageBox::Abort);
    case ADialog::Skip:
        return box->addButton(WidgetsDialog::tr("&Skip"), QMessageBox::DestructiveRole);
    case ADialog::Forget:
        return box->addButton(WidgetsDialog::tr("&Forget"), QMessageBox::ActionRole);
    default:
        return nullptr;
    }
}
} // namespace

WidgetsDialog::WidgetsDialog(int type, const QString &title, const QString &text, const QList<Action> &actions,
                             QWidget *boxParent, QObject *parent)
    : ADialog(type, title, text, actions, parent)
    , m_boxParent(boxParent)
{
}

WidgetsDialog::~WidgetsDialog()
{
    // The box deletes itself once closed; a dialog that dies first takes its
    // box down without an answer.
    if (m_box) {
        disconnect(m_box, nullptr, this, nullptr);
        // Not close(): a message box without an escape button refuses that.
        m_box->done(QDialog::Rejected);
    }
}

void WidgetsDialog::show()
{
    if (title().isEmpty() && m_boxParent)
        setTitle(m_boxParent->window()->windowTitle());

    auto *box = new QMessageBox(iconOf(type()), title(), text(), QMessageBox::NoButton, m_boxParent,
                                Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    box->setAttribute(Qt::WA_DeleteOnClose);
    m_box = box;
    connect(box, &QObject::destroyed, this, &QObject::deleteLater);

    bool haveDefault = false;
    bool haveEscape = false;
    for (Action action : actions()) {
        QAbstractButton *button = addButton(box, action);
        if (!button)
            continue;
        button->setProperty(kActionProperty, int(action));
        const bool chosenDefault = defaultAction() != None ? action == defaultAction() : isAcceptAction(action);
        if (!haveDefault && chosenDefault) {
            if (auto *push = qobject_cast<QPushButton *>(button))
                box->setDefaultButton(push);
            haveDefault = true;
        }
        if (!haveEscape && isRejectAction(action)) {
            box->setEscapeButton(button);
            haveEscape = true;
        }
    }

    if (guardsMotion())
        motion_question::prepare(box);
    else
        giveButtonMnemonics(box);

    connect(box, &QMessageBox::finished, this, [this, box]() {
        QAbstractButton *clicked = box->clickedButton();
        Action answer = clicked ? Action(clicked->property(kActionProperty).toInt()) : None;
        // The close button of a question before motion is its safe answer,
        // as Escape is.
        if (!clicked && guardsMotion())
            answer = safeAction();
        emit finished(answer);
    });
    box->open();
}
