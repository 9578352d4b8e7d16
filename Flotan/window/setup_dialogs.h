// Set-up dialogs of the result series: the curves of form (trim and sink
// series) and the stability curve (displacement, centre of gravity, heel
// series, trim free or fixed). The caller fills them from the hull, shows
// them modally and runs the series when Tag() reads "Ok".
#pragma once

#include <QDialog>
#include <QLineEdit>

#include <initializer_list>
#include <utility>

class QCheckBox;
class QLabel;
class QPushButton;

namespace flotan {

struct Hull;

// A number box of a dialog: digits, the decimal separator, Backspace and
// (when allowed) "-" pass; every other key is dropped. A box entered from
// the keyboard selects its whole text.
class DialogNumberBox : public QLineEdit {
public:
    DialogNumberBox(const char *name, bool allowMinus, bool filterKeys, const std::string &decimalSeparator);

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void focusInEvent(QFocusEvent *e) override;

private:
    bool allowMinus_;
    bool filterKeys_;
    QChar separator_;
};

class SetupDialog : public QDialog {
public:
    SetupDialog(Hull &hull, const char *name, const QString &caption);
    // "Ok" after a valid OK, empty otherwise.
    const QString &Tag() const { return tag_; }
    void ClearTag() { tag_.clear(); }
    QPushButton *CmdOk = nullptr;
    QPushButton *CmdCancel = nullptr;

protected:
    void showEvent(QShowEvent *e) override;
    void reject() override;
    // A refusal: the message, then the focus back to the box.
    void Refuse(const QString &text, QLineEdit *box);
    double Value(const QLineEdit *box) const;
    void Confirm();
    // Refuses the first box that holds no number, or one beyond single
    // precision, naming what it holds; true when one was refused.
    bool RefusedTooLarge(std::initializer_list<std::pair<QLineEdit *, const char *>> boxes);
    Hull &hull_;
    QString tag_;
};

class FormCurvesDlg : public SetupDialog {
public:
    // sep: the decimal separator the boxes let through.
    FormCurvesDlg(Hull &hull, const std::string &sep);
    // Fills the boxes from the hull's sink series and units.
    void FillFromHull();
    void Ok();
    DialogNumberBox *TxtTrim, *TxtFirstSink, *TxtLastSink, *TxtIncrement;
    QLabel *Label4, *Label6, *Label8;
};

class StabCurveDlg : public SetupDialog {
public:
    StabCurveDlg(Hull &hull, const std::string &sep);
    void FillFromHull();
    void Ok();
    DialogNumberBox *TxtDispl, *TxtXCG, *TxtYCG, *TxtZCG, *TxtFirstHeel, *TxtLastHeel, *TxtIncrement;
    QLabel *Label2, *Label4, *Label13, *Label6;
    QCheckBox *ChkTrimFree;
};

namespace setup_texts {
inline constexpr const char *SinkIncrementTooLarge =
    "Increment is higher than difference between first and last waterline heights.";
inline constexpr const char *HeelRange = "Heel angles must be between -180 and 180 degrees.";
inline constexpr const char *HeelIncrementTooLarge =
    "Increment is higher than difference between first and last heel angles.";
inline constexpr const char *HeelOrder = "Last heel angle must be higher than first heel angle.";
inline constexpr const char *DisplacementNotPositive =
    "The displacement must be greater than 0 to compute a stability curve.";
} // namespace setup_texts

} // namespace flotan
