#pragma once

#include <QFrame>
#include <QString>

class QTextEdit;

namespace Ui {
class ScriptEditorForm;
}

// The editor of a macro's text: a dark, non-wrapping, highlighted text editor
// (plain text only, tab stops every 20 px) with OK and Cancel.
//
// As an item view's cell editor (inDelegate true) the form decides nothing
// itself: OK posts a keypad Enter and Cancel an Escape to the frame, and the
// view's delegate, which watches the frame, commits or drops the text. The
// focus leaving the inner editor is passed on to the frame, so a click
// elsewhere in the view commits as with any cell editor, while moving the
// focus between the text and the buttons stays inside the editor. Free-standing
// (inDelegate false) the form emits accepted(text) or rejected() and closes.
class ScriptEditorForm : public QFrame
{
    Q_OBJECT
public:
    explicit ScriptEditorForm(QWidget *parent = nullptr, bool inDelegate = false);
    ~ScriptEditorForm() override;

    QString script() const;
    void setScript(const QString &text);
    QTextEdit *editor() const;

signals:
    void accepted(const QString &script);
    void rejected();

protected:
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *object, QEvent *event) override;

private slots:
    void on_cmdOk_clicked();
    void on_cmdCancel_clicked();

private:
    void postKey(int key);

    Ui::ScriptEditorForm *ui;
    bool inDelegate;
};
