#pragma once

class QMessageBox;
class QWidget;

// Backs one controller's configuration up into a new database file the
// operator chooses ("config_bkp.db" beside the program is proposed). The
// file is replaced only by a complete backup; the configuration database in
// use is refused. Returns the box that reports the outcome (the path, or the
// reason it failed), or null when the operator chose no file.
QMessageBox *backupControllerToFile(QWidget *parent, int controllerId);
