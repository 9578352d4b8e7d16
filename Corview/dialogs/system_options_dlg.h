// The Program Options dialog: the caller sets the fields, runs exec() and
// reads the fields after OK.
#pragma once

#include "document/program_settings.h"

#include <QDialog>

class CSystemOptionsDlg : public QDialog {
    Q_OBJECT
public:
    explicit CSystemOptionsDlg(QWidget *parent = nullptr);
    ProgramOptions m_options;
    int exec() override;

private:
    void accept() override;
    struct Widgets;
    Widgets *m_w = nullptr;
};
