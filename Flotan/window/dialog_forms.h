// The dialogs of the hydrostatics program's Edit, Tools and Help commands:
// units, critical points, orientation, about, preferences, ZCG from RMPD,
// accept data, drafts and freeboards, add weight. Each is a modal form that
// stays loaded between uses; its command fills it, shows it and reads the
// outcome from the hull state. Controls carry the object names by which
// the program knows them.
#pragma once

#include <QString>

#include <array>
#include <cstdint>

#include "dialog_support.h"

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QToolButton;

namespace flotan {

class FormHost;

// ---- Units ------------------------------------------------------------------

class UnitsDialog : public FixedDialog {
public:
    explicit UnitsDialog(FormHost &form);
    // Sets the controls from the hull's units and specific weight.
    void Fill();

    QTabWidget *SSTab1 = nullptr;
    std::array<QRadioButton *, 9> Option1{};  // unit systems, 8 = "Other"
    std::array<QRadioButton *, 17> Option2{}; // specific weights, 16 = "Other"
    std::array<QRadioButton *, 2> Option3{};  // leave / scale the offsets
    QLabel *LblLengthUnit = nullptr, *LblWeightUnit = nullptr, *Label3 = nullptr;
    DialogBox *TxtLengthUnit = nullptr, *TxtWeightUnit = nullptr, *TxtSpecWt = nullptr;
    QPushButton *CmdOk = nullptr, *CmdCancel = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void Option1Clicked(int index);
    void Option2Clicked(int index);
    void TabClicked(int tab);
    void Ok();
    void RefuseSpecWt(const QString &text);
    FormHost &form_;
    bool firstActivation_ = true;
};

// Factor of a change of length unit: "ft to m" and the like; 1 for any
// pair outside the table.
float LengthFactor(const std::string &oldUnit, const std::string &newUnit);

// ---- Critical points -------------------------------------------------------------

class CriticalPointsDialog : public FixedDialog {
public:
    explicit CriticalPointsDialog(FormHost &form);
    void Fill();
    int CurrentRow() const { return row_; }

    std::array<ColorSwatch *, 6> PicColor{};
    std::array<DialogBox *, 6> TxtName{}, TxtXPos{}, TxtYPos{}, TxtZPos{};
    QPushButton *CmdChangeColor = nullptr, *CmdDelete = nullptr, *CmdOk = nullptr, *CmdCancel = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void ChangeColor(int row);
    void Ok();
    FormHost &form_;
    int row_ = 0;
};

// ---- Orientation ---------------------------------------------------------------------

class OrientationDialog : public FixedDialog {
public:
    explicit OrientationDialog(FormHost &form);
    // Presses the button of the hull's orientation.
    void Fill();

    QToolButton *SSRibbon1 = nullptr, *SSRibbon2 = nullptr;
    QPushButton *CmdOk = nullptr, *CmdCancel = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void Ok();
    FormHost &form_;
    bool atOpening_ = true;
};

// ---- About ----------------------------------------------------------------------------------

class AboutDialog : public FixedDialog {
public:
    explicit AboutDialog(QWidget *parent);
    QLabel *Label1 = nullptr, *Label2 = nullptr;
    QPushButton *CmdOk = nullptr;
};

// The program's version: major, minor and revision (0.0.0 when the
// declared text is not three numbers).
struct ProgramVersion {
    int major = 0, minor = 0, revision = 0;
};
ProgramVersion FlotanVersion();

// ---- Preferences ----------------------------------------------------------------------------

class PreferencesDialog : public FixedDialog {
public:
    explicit PreferencesDialog(FormHost &form);
    void Fill();

    ColorSwatch *PicStarbdColor = nullptr, *PicPortColor = nullptr, *PicCGColor = nullptr,
                *PicCBColor = nullptr;
    std::array<ColorSwatch *, 6> PicCPColor{};
    QPushButton *CmdChangeStarbd = nullptr, *CmdChangPort = nullptr, *CmdChangeCG = nullptr,
                *CmdChangeCB = nullptr;
    std::array<QPushButton *, 6> CmdChangeCPColor{};
    std::array<QLabel *, 6> LblCritPt{};
    QCheckBox *Chk_DispStaOnly = nullptr;
    DialogBox *TxtLightWidth = nullptr, *TxtMediumWidth = nullptr, *TxtHeavyWidth = nullptr;
    QPushButton *CmdOk = nullptr, *CmdCancel = nullptr;

private:
    void CheckWidth(DialogBox *box);
    void Ok();
    FormHost &form_;
    bool checking_ = false;
};

// ---- Accept data ---------------------------------------------------------------------------------

class AcceptDataDialog : public FixedDialog {
public:
    explicit AcceptDataDialog(QWidget *parent);
    // Shows the question modally; true when the user answered Yes.
    bool Ask(const QString &caption, const QString &prompt, const QString &values);

    QLabel *Label1 = nullptr, *Label2 = nullptr;
    QPushButton *CmdYes = nullptr, *CmdNo = nullptr;
    QString Tag;
};

// ---- ZCG from RMPD ---------------------------------------------------------------------------------

class RmpdDialog : public FixedDialog {
public:
    RmpdDialog(FormHost &form, AcceptDataDialog &accept);
    QLabel *Label1 = nullptr;
    DialogBox *Text1 = nullptr;
    QPushButton *CmdOk = nullptr, *CmdCancel = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void Ok();
    FormHost &form_;
    AcceptDataDialog &accept_;
};

// ---- Drafts and freeboards --------------------------------------------------------------------------

class DraftsFreeboardsDialog : public FixedDialog {
public:
    DraftsFreeboardsDialog(FormHost &form, AcceptDataDialog &accept);
    // Caption and labels of draft mode or freeboard mode.
    void SetMode(bool drafts);
    bool DraftMode() const;

    QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
    DialogBox *TxtX1 = nullptr, *TxtFB1 = nullptr, *TxtX2 = nullptr, *TxtFB2 = nullptr;
    std::array<QLabel *, 4> UnitLabels{}; // LblX1Units, LblFB1Units, LblX2Units, LblFB2Units
    QPushButton *CmdOk = nullptr, *CmdCancel = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void Ok();
    FormHost &form_;
    AcceptDataDialog &accept_;
};

// ---- Add weight -------------------------------------------------------------------------------------------

class AddWeightDialog : public FixedDialog {
public:
    explicit AddWeightDialog(FormHost &form);
    DialogBox *TxtWt = nullptr, *TxtXPos = nullptr, *TxtYPos = nullptr, *TxtZPos = nullptr;
    QLabel *LblWtUnits = nullptr, *LblXUnits = nullptr, *LblYUnits = nullptr, *LblZUnits = nullptr;
    QPushButton *CmdOk = nullptr, *CmdCancel = nullptr;

protected:
    void showEvent(QShowEvent *e) override;

private:
    void Ok();
    FormHost &form_;
};

} // namespace flotan
