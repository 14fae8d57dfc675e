#include "macros/ui/ScriptEditorForm.h"

#include "macros/ui/ScriptHighlighter.h"

#include "ui_ScriptEditorForm.h"

#include <QCoreApplication>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QKeyEvent>
#include <QTextCursor>

namespace {

// Consolas where the system has it; elsewhere a face the font database really
// resolves as fixed-pitch, never a proportional substitute. A family name or
// style hint is only a request: the offscreen platform answers the fixed font
// with its proportional default, and the face "monospace" stands for on a
// machine may not be fixed-pitch to the font database (Noto Sans Mono), so
// each candidate is taken only when what it resolves to is fixed-pitch.
QFont fixedPitchFont()
{
    const auto resolvesFixed = [](const QString &family, QFont &font) {
        font = QFont(family);
        font.setStyleHint(QFont::Monospace);
        return QFontInfo(font).fixedPitch();
    };
    const QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    QFont font;
    for (const QString &family : {QStringLiteral("Consolas"), system.family(), QStringLiteral("DejaVu Sans Mono"),
                                  QStringLiteral("Liberation Mono")}) {
        if (resolvesFixed(family, font))
            return font;
    }
    const QFontDatabase database;
    for (const QString &family : database.families()) {
        if (database.isFixedPitch(family) && resolvesFixed(family, font))
            return font;
    }
    return system;
}

} // namespace

ScriptEditorForm::ScriptEditorForm(QWidget *parent, bool inDelegate)
    : QFrame(parent)
    , ui(new Ui::ScriptEditorForm)
    , inDelegate(inDelegate)
{
    ui->setupUi(this);
    new ScriptHighlighter(ui->txtScript->document());
    ui->txtScript->setTabStopDistance(20);
    const QFont font = fixedPitchFont();
    ui->txtScript->setFont(font);
    ui->txtScript->setCurrentFont(font);
    ui->txtScript->setLineWrapMode(QTextEdit::NoWrap);
    ui->txtScript->setStyleSheet(QStringLiteral("QTextEdit { background: #2B2B2B; color: #cccccc; }"));
    setFocusProxy(ui->txtScript);
    installEventFilter(this);
    ui->txtScript->installEventFilter(this);
}

ScriptEditorForm::~ScriptEditorForm()
{
    delete ui;
}

QString ScriptEditorForm::script() const
{
    return ui->txtScript->toPlainText();
}

void ScriptEditorForm::setScript(const QString &text)
{
    ui->txtScript->setPlainText(text);
}

QTextEdit *ScriptEditorForm::editor() const
{
    return ui->txtScript;
}

void ScriptEditorForm::postKey(int key)
{
    setFocus(Qt::OtherFocusReason);
    QCoreApplication::postEvent(this, new QKeyEvent(QEvent::KeyPress, key, Qt::NoModifier, QString(), false, 1));
}

void ScriptEditorForm::on_cmdOk_clicked()
{
    if (inDelegate) {
        postKey(Qt::Key_Enter);
        return;
    }
    emit accepted(script());
    close();
}

void ScriptEditorForm::on_cmdCancel_clicked()
{
    if (inDelegate) {
        postKey(Qt::Key_Escape);
        return;
    }
    emit rejected();
    close();
}

void ScriptEditorForm::showEvent(QShowEvent *event)
{
    QFrame::showEvent(event);
    QTextCursor cursor = ui->txtScript->textCursor();
    cursor.movePosition(QTextCursor::End);
    ui->txtScript->setTextCursor(cursor);
    ui->txtScript->setFocus(Qt::OtherFocusReason);
}

bool ScriptEditorForm::eventFilter(QObject *object, QEvent *event)
{
    if (object == this
        && (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick))
        return true;
    if (object == ui->txtScript && event->type() == QEvent::FocusOut) {
        const auto *focus = static_cast<QFocusEvent *>(event);
        QCoreApplication::postEvent(this, new QFocusEvent(QEvent::FocusOut, focus->reason()));
        return false;
    }
    return QFrame::eventFilter(object, event);
}
