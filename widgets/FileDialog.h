#pragma once

#include <QFileDialog>
#include <QMessageBox>

#include <functional>

class MainSettings;

// The file dialogs and the modal questions of the main window and its view.
// Each goes through a replaceable function, so that tests answer in place of
// the operator; by default the platform's standard dialogs run.
class FileDialog : public QFileDialog
{
    Q_OBJECT
public:
    using QFileDialog::QFileDialog;

    // parent, caption, folder, filters, the selected filter in and out.
    using OpenFunction = std::function<QStringList(QWidget *, const QString &, const QString &, const QString &, QString *)>;
    using SaveFunction = std::function<QString(QWidget *, const QString &, const QString &, const QString &)>;
    using AskFunction = std::function<QMessageBox::StandardButton(QWidget *, QMessageBox::Icon, const QString &,
                                                                  const QString &, QMessageBox::StandardButtons)>;

    // The program files to open. The filters: G-code, then DXF only with
    // withDxf, then all files. Opens in "lastFolder" with "taskLastExtension"
    // selected; on a choice both are stored when they changed. Empty when
    // cancelled, and then nothing is stored.
    static QStringList getOpenFileNames(QWidget *parent, MainSettings *settings, bool withDxf);
    static QString programFilters(bool withDxf);
    static QString gcodeFilter();

    // One file: open (heightmaps) or save.
    static QString getOpenFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter);
    static QString getSaveFileName(QWidget *parent, const QString &caption, const QString &folder, const QString &filter);
    // A modal question; the button chosen (NoButton when closed without one).
    // Without a default button Return chooses none.
    static QMessageBox::StandardButton ask(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                           const QString &text, QMessageBox::StandardButtons buttons,
                                           QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);

    // A modal question whose answer may move the machine, made as every
    // such question is (motion_question::prepare): the safe button (Cancel,
    // else No, else Abort) is the default and the escape button, and
    // only a key pressed after it appeared answers it. The button chosen;
    // Escape and the close button give the safe one. The text names what
    // will run.
    static QMessageBox::StandardButton askBeforeMotion(QWidget *parent, QMessageBox::Icon icon, const QString &title,
                                                       const QString &text, QMessageBox::StandardButtons buttons);

    // Empty functions restore the standard dialogs.
    static void setOpenFunction(OpenFunction function);
    static void setSaveFunction(SaveFunction function);
    static void setAskFunction(AskFunction function);
};
