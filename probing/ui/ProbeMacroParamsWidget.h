#pragma once

#include <QMap>
#include <QString>
#include <QVariant>
#include <QWidget>

namespace Ui {
class ProbeMacroParamsWidget;
}

// The parameter form of one kind of probing macro (one row of the table
// "probe_params"): 1 outside, 2 inside, 3 workpiece rotation, 4 corner
// vertex, 5 measure. The kind chooses the rows shown and some labels.
//
// Every input carries its column name in the dynamic property "name"; the
// same name, after a "%", is the input's placeholder in a macro text. The
// form reads and writes no database: the panel hands it its row once
// (setParams) and stores each change the form reports (updateParams).
class ProbeMacroParamsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ProbeMacroParamsWidget(QWidget *parent = nullptr);
    ~ProbeMacroParamsWidget() override;

    Ui::ProbeMacroParamsWidget *form() const { return ui; }
    int type() const { return m_type; }

    // Shows the rows of the kind and loads the values (a missing column is
    // 0), then reports every later edit. Loading itself reports nothing.
    // Called once: a second call would report every edit twice.
    void setParams(int type, const QMap<QString, double> &values);

    // The macro text with every placeholder of an input filled with its
    // value (integers as they are, reals with six significant digits, check
    // boxes 1 or 0, the combo box its index), "%X_DIRECTION" and
    // "%Y_DIRECTION" with the directions and "%CORNER_OFFSET" with the edge
    // offset. Letter case does not matter; a placeholder that goes on with
    // a letter, digit or underscore is a different one and stays.
    QString buildScript(const QString &script, int xDirection, int yDirection) const;

    // The number as a placeholder takes a real: a G-code number
    // (formatGcodeNumber), since the macro writes it into its lines.
    static QString realText(double value);
    static QString replacePlaceholder(const QString &text, const QString &name, const QString &value);

signals:
    void updateParams(QString name, QVariant value);

private slots:
    void on_chb_zeroZAfter_stateChanged(int state);
    void on_chb_rotation_stateChanged(int state);

private:
    void showEdgeOffset(bool visible);
    void showRotationPoint(bool visible);
    void showRotationEdge(bool visible);

    Ui::ProbeMacroParamsWidget *ui;
    int m_type = 0;
};
