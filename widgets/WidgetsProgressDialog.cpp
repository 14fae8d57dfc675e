#include "widgets/WidgetsProgressDialog.h"

#include <QCoreApplication>
#include <QProgressDialog>

#include <climits>
#include <QWidget>

QWidget *outermostParentWidget(QObject *object)
{
    QWidget *outermost = nullptr;
    for (QObject *o = object ? object->parent() : nullptr; o; o = o->parent()) {
        if (o->isWidgetType())
            outermost = static_cast<QWidget *>(o);
    }
    return outermost;
}

WidgetsProgressDialog::WidgetsProgressDialog(QObject *owner)
    : AProgressDialog(nullptr)
{
    m_dialog = new QProgressDialog(QString(), QCoreApplication::translate("TaskProgressDialog", "Abort"), 0, 0, outermostParentWidget(owner));
    m_dialog->setAutoReset(false);
    m_dialog->setWindowModality(Qt::WindowModal);
    m_dialog->setFixedHeight(m_dialog->sizeHint().height());
    m_dialog->setStyleSheet(QStringLiteral("QProgressBar {text-align: center; qproperty-format: \"\"}"));
    // QProgressDialog shows itself after its own delay once a value is set;
    // the job decides when it is shown.
    m_dialog->setMinimumDuration(INT_MAX);
    m_dialog->reset();
    connect(m_dialog, &QProgressDialog::canceled, this, &AProgressDialog::canceled);
    // Escape rejects the dialog without Qt's canceled(): it must abort the
    // job as well, or the dialog would vanish while the job goes on.
    connect(m_dialog, &QDialog::rejected, this, [this]() {
        if (m_dialog && !m_dialog->wasCanceled()) {
            m_dialog->cancel();
            emit canceled();
        }
    });
}

WidgetsProgressDialog::~WidgetsProgressDialog()
{
    delete m_dialog;
}

void WidgetsProgressDialog::setMaximum(int maximum)
{
    if (m_dialog)
        m_dialog->setMaximum(maximum);
}

void WidgetsProgressDialog::setValue(int value)
{
    if (m_dialog)
        m_dialog->setValue(value);
}

void WidgetsProgressDialog::setLabelText(const QString &text)
{
    if (m_dialog)
        m_dialog->setLabelText(text);
}

void WidgetsProgressDialog::exec()
{
    if (m_dialog)
        m_dialog->exec();
}

void WidgetsProgressDialog::accept()
{
    if (m_dialog)
        m_dialog->accept();
}
